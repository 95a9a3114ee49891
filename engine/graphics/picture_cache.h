// Pictures decoded ahead of their loads on the worker pool, held up to a byte bound, least recently used out.
//
// Readers (the interpreter over the commands ahead, the screens for their own pictures) name the pictures they expect
// to load; the pool decodes them, nearest first, a few at a time. Image::Load then takes a held decode instead of
// reading the file, but only while the file is still the one that was decoded (the same ResourceStamp: file identity,
// size, change time and archive entry). A file that is missing, refused or changed is read by the load itself, as
// without the cache, so every failure and its box come from the load, never from the pool.
//
// Threads: the public methods are for the main thread. The pool's tasks share only the cache's core, under its mutex.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resource/worker_pool.h"

class Image;

class PictureCache {
 public:
  static constexpr size_t kDefaultBound = size_t(128) << 20;
  static constexpr int kDecodesAtOnce = 2;

  // Who names predictions; each reader's set replaces its own earlier one only.
  enum class Reader : uint8_t { Script, Screens, SaveLoad };

  // The program's cache, on the shared pool.
  static PictureCache& Shared();

  PictureCache(size_t byteBound, res::WorkerPool& pool);
  ~PictureCache();  // drops everything and waits for the decodes under way
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The pictures `reader` expects to load next, nearest first (paths as Image::Load takes them). Those neither held nor
  // under way are queued for the pool; the reader's earlier predictions that no load has taken and that this set does
  // not name again are dropped.
  void Predict(Reader reader, std::span<const std::string> paths);

  // Fills `image` exactly as Image::Load(path) would from the held decode of that file; false when nothing is held
  // for the file as it is now (the caller then reads it itself). A decode under way for it is waited for.
  bool Take(std::string_view path, Image& image);

  // Drops everything and waits for the decodes under way (the window's end, tests).
  void Clear();
  // Waits until no decode is queued or running.
  void WaitIdle();
  // The same, giving up at `deadline`; false when decodes were still under way then.
  bool WaitIdleUntil(std::chrono::steady_clock::time_point deadline);

  // What the loads met since the last call (the benchmarks' look at where frames wait): taken at once, taken after
  // waiting for the decode under way (and how long), read by the load itself (with the first names).
  struct Tally {
    uint64_t taken = 0, waited = 0, read = 0;
    std::chrono::nanoseconds waitedFor{0};
    std::vector<std::string> readNames;
  };
  Tally TakeTally();

  size_t HeldBytes() const;  // pixels of the decodes held
  size_t ByteBound() const;
  bool Holds(std::string_view path) const;  // a finished decode of the path is held (not checked against the file)
  size_t Entries() const;                   // held, queued or running, failures included

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};
