// Sounds opened and their first seconds decoded on the worker pool before they are started.
//
// A screen that knows which sound it will start next names it; the pool opens it and decodes what a buffer's Play
// fills ahead, and the channel that opens that file takes the decoder standing there instead of opening the file
// itself. It is taken only while the file is the one decoded (the same ResourceStamp); a missing, refused or changed
// file is opened by the channel as without this, so its box comes from the channel, never from the pool. The
// sound heard is the same byte for byte: the decoder serves the held bytes, then goes on from where they ended.
//
// Threads: the public methods are for the main thread; the pool's tasks share only the core, under its mutex.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/resource/worker_pool.h"

class OggDecoder;

class SoundAhead {
 public:
  // The oldest prediction beyond these is dropped: room for the interface sounds kept ready, a saved game's music
  // and loop, and the script's next voices.
  static constexpr size_t kHeld = 8;

  static SoundAhead& Shared();

  explicit SoundAhead(res::WorkerPool& pool);
  ~SoundAhead();  // drops everything and waits for the decodes under way
  SoundAhead(const SoundAhead&) = delete;
  SoundAhead& operator=(const SoundAhead&) = delete;

  // A sound about to start (a path as OggDecoder::Open takes it). One already held or under way is not decoded again:
  // it only becomes the newest, the last to give way.
  void Predict(std::string_view path);

  // The decoder of the path, open and positioned as a Play's fill expects, when one is held for the file as it is
  // now; null otherwise (the caller opens it). A decode under way is waited for; one not yet begun is dropped.
  std::unique_ptr<OggDecoder> Take(std::string_view path);

  void Clear();     // drops everything and waits for the decodes under way
  void WaitIdle();  // waits until no decode is queued or running
  size_t Entries() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};
