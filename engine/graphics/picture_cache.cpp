// The picture cache: predictions queued nearest first, decoded a few at a time on the pool, handed to loads whose file
// is unchanged, dropped when their reader stops naming them or when the byte bound needs the room.
#include "engine/graphics/picture_cache.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "platform/host.h"

namespace {

enum class State : uint8_t { Queued, Decoding, Ready, Failed };

struct Entry {
  State state = State::Queued;
  PictureCache::Reader reader = PictureCache::Reader::Script;
  bool taken = false;  // a load used it: from then on only the byte bound drops it
  size_t rank = 0;     // place in its reader's last set: the farther, the sooner it gives way
  uint64_t lastUse = 0;
  uint64_t serial = 0;  // tells a decode of this entry from one of an entry of the same name dropped before
  std::shared_ptr<const Image> image;
  ResourceStamp stamp;
  size_t bytes = 0;
};

// The key of a path: the file Image::Load would open, as the resource layer compares names. Only drive paths are
// predicted, so that a worker never needs the main thread's base directory.
std::optional<std::string> KeyOf(std::string_view path) {
  if (plat::host().files == nullptr) return std::nullopt;
  std::string key = MakeFullPath(BitmapFilePath(path));
  if (key.size() < 2 || key[1] != ':') return std::nullopt;
  return key;
}

}  // namespace

struct PictureCache::Core {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<std::string, Entry> entries;
  std::deque<std::pair<std::string, uint64_t>> queue;  // key and serial, nearest first
  size_t bound = 0, held = 0;
  uint64_t tick = 0, serial = 0;
  int running = 0;  // drain tasks posted and not finished
  res::WorkerPool* pool = nullptr;
  PictureCache::Tally tally;

  void CountRead(const std::string& key) {
    ++tally.read;
    if (tally.readNames.size() < 8) tally.readNames.push_back(key);
  }

  void Drop(std::unordered_map<std::string, Entry>::iterator it) {
    if (it->second.state == State::Ready) held -= it->second.bytes;
    entries.erase(it);
  }

  // Makes room for `bytes` more: used pictures first, least recently used first; then the farthest predictions. An
  // entry that would have to give way to a farther one is refused instead (false).
  bool MakeRoom(size_t bytes, size_t rank) {
    while (held + bytes > bound) {
      auto victim = entries.end();
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        const Entry& e = it->second;
        if (e.state != State::Ready) continue;
        if (victim == entries.end()) {
          victim = it;
          continue;
        }
        const Entry& v = victim->second;
        if (e.taken != v.taken ? e.taken : e.taken ? e.lastUse < v.lastUse : e.rank > v.rank) victim = it;
      }
      if (victim == entries.end()) return false;
      if (!victim->second.taken && victim->second.rank <= rank) return false;
      Drop(victim);
    }
    return true;
  }

  void Finish(const std::string& key, uint64_t id, std::unique_ptr<Image> image, std::optional<ResourceStamp> stamp) {
    auto it = entries.find(key);
    if (it == entries.end() || it->second.serial != id) return;  // dropped while it was decoded
    Entry& e = it->second;
    if (!image || !stamp) {
      e.state = State::Failed;
      return;
    }
    const size_t bytes = size_t(image->Width()) * size_t(image->Height()) * 4;
    if (!MakeRoom(bytes, e.rank)) {
      entries.erase(it);
      return;
    }
    e.state = State::Ready;
    e.bytes = bytes;
    e.stamp = *stamp;
    e.image = std::move(image);
    held += bytes;
  }

  // One pool task: decodes queued entries one after another until the queue is empty.
  static void Drain(const std::shared_ptr<Core>& core) {
    std::unique_lock lock(core->mutex);
    for (;;) {
      std::string key;
      uint64_t id = 0;
      // Once memory has run out the program is ending: what is still queued waits for the loads, which read it
      // themselves.
      while (!core->queue.empty() && key.empty() && !plat::OutOfMemoryPending()) {
        auto [k, s] = std::move(core->queue.front());
        core->queue.pop_front();
        auto it = core->entries.find(k);
        if (it != core->entries.end() && it->second.serial == s && it->second.state == State::Queued) {
          it->second.state = State::Decoding;
          key = std::move(k);
          id = s;
        }
      }
      if (key.empty()) break;
      lock.unlock();
      // The same steps as Image::Load, into an image of the pool's own.
      std::unique_ptr<Image> image;
      std::optional<ResourceStamp> stamp;
      // One file per worker for its whole life, as for the loads themselves: each picture is read into the memory of
      // the one before, not into fresh pages (a page fault each, several hundred a background).
      thread_local ResourceFile file;
      const bool ran = res::RunCatchingAll([&] {
        image = std::make_unique<PlainImage>();
        if (file.Load(key)) {
          stamp = file.GetStamp();
          if (!image->DecodeBitmapBytes(std::span<const uint8_t>(file.GetData(), file.GetSize()))) image.reset();
        } else {
          image.reset();
        }
        file.Close();
        // The load that takes the picture copies it into a block of its size, and a picture made over it (a window's
        // composite over its skin) often has the size too: both ready here, not fresh pages faulted in by the frame.
        if (image) KeepPixelBlocks(image->Width(), image->Height(), 2);
      });
      if (!ran) {
        file.Close();
        image.reset();
      }
      lock.lock();
      core->Finish(key, id, std::move(image), stamp);
      core->changed.notify_all();
    }
    --core->running;
    core->changed.notify_all();
  }

  // Starts drain tasks up to the limit; the caller holds the mutex.
  static void Start(const std::shared_ptr<Core>& core) {
    const int limit = std::max(1, std::min(kDecodesAtOnce, core->pool->Threads()));
    while (core->running < limit && core->running < static_cast<int>(core->queue.size())) {
      ++core->running;
      core->pool->Post([core] { Drain(core); });
    }
  }
};

PictureCache& PictureCache::Shared() {
  // The pool is made first, so it outlives the cache at the program's end.
  static PictureCache cache(kDefaultBound, res::WorkerPool::Shared());
  return cache;
}

PictureCache::PictureCache(size_t byteBound, res::WorkerPool& pool) : core_(std::make_shared<Core>()) {
  core_->bound = byteBound;
  core_->pool = &pool;
}

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Predict(Reader reader, std::span<const std::string> paths) {
  if (plat::OutOfMemoryPending()) return;
  std::vector<std::string> keys;
  keys.reserve(paths.size());
  for (const std::string& path : paths) {
    if (auto key = KeyOf(path)) keys.push_back(std::move(*key));
  }
  std::unique_lock lock(core_->mutex);
  Core& c = *core_;
  const std::unordered_set<std::string> named(keys.begin(), keys.end());
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    const Entry& e = it->second;
    auto next = std::next(it);
    if (e.reader == reader && !e.taken && !named.contains(it->first)) c.Drop(it);
    it = next;
  }
  for (size_t rank = 0; rank < keys.size(); ++rank) {
    auto [it, added] = c.entries.try_emplace(keys[rank]);
    Entry& e = it->second;
    if (!added) {
      if (!e.taken) e.reader = reader, e.rank = rank;
      continue;
    }
    e.reader = reader;
    e.rank = rank;
    e.serial = ++c.serial;
    c.queue.emplace_back(keys[rank], e.serial);
  }
  // Stale queue places (dropped entries) are skipped by the drain; the queue is rebuilt in this set's order.
  std::deque<std::pair<std::string, uint64_t>> ordered;
  for (const std::string& key : keys) {
    auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.state == State::Queued) ordered.emplace_back(key, it->second.serial);
  }
  for (auto& [key, id] : c.queue) {
    auto it = c.entries.find(key);
    if (it != c.entries.end() && it->second.serial == id && it->second.state == State::Queued && !named.contains(key)) {
      ordered.emplace_back(key, id);
    }
  }
  c.queue = std::move(ordered);
  Core::Start(core_);
}

bool PictureCache::Take(std::string_view path, Image& image) {
  const std::optional<std::string> key = KeyOf(path);
  if (!key) return false;
  const auto began = std::chrono::steady_clock::now();
  bool waited = false;
  std::shared_ptr<const Image> held;
  ResourceStamp stamp;
  uint64_t id = 0;
  {
    std::unique_lock lock(core_->mutex);
    Core& c = *core_;
    auto it = c.entries.find(*key);
    if (it == c.entries.end()) {
      c.CountRead(*key);
      return false;
    }
    id = it->second.serial;
    // Queued: the load reads the file itself sooner than it would wait for the pool.
    if (it->second.state == State::Queued) {
      c.CountRead(*key);
      c.Drop(it);
      return false;
    }
    waited = it->second.state == State::Decoding;
    c.changed.wait(lock, [&] {
      it = c.entries.find(*key);
      return it == c.entries.end() || it->second.serial != id || it->second.state != State::Decoding;
    });
    if (it == c.entries.end() || it->second.serial != id) {
      c.CountRead(*key);
      return false;
    }
    if (it->second.state != State::Ready) {
      c.CountRead(*key);
      c.Drop(it);  // the load meets the failure itself
      lock.unlock();
      if (plat::OutOfMemoryPending()) throw std::bad_alloc();
      return false;
    }
    held = it->second.image;
    stamp = it->second.stamp;
  }
  const std::optional<ResourceStamp> now = StampResource(*key);
  if (!now || *now != stamp) {
    std::lock_guard lock(core_->mutex);
    auto it = core_->entries.find(*key);
    if (it != core_->entries.end() && it->second.serial == id) core_->Drop(it);
    core_->CountRead(*key);
    return false;
  }
  const int w = held->Width(), h = held->Height();
  if (w != image.bounds.right || h != image.bounds.bottom) image.Allocate(w, h, false);  // wholly copied below
  if (w != 0 && h != 0) {
    if (image.pixels == nullptr) return false;  // the load tries itself, and fails as it always did
    // A screen opening on several full-screen pictures copies megabytes: in bands over the pool when large.
    const uint32_t* from = held->pixels;
    uint32_t* to = image.pixels;
    gfx::SplitRows(0, h, w, [&](int64_t top, int64_t bottom) {
      std::memcpy(to + size_t(top) * size_t(w), from + size_t(top) * size_t(w), size_t(bottom - top) * size_t(w) * 4);
    });
  }
  image.bitDepth = held->bitDepth;
  std::lock_guard lock(core_->mutex);
  auto it = core_->entries.find(*key);
  if (it != core_->entries.end() && it->second.serial == id) {
    it->second.taken = true;
    it->second.lastUse = ++core_->tick;
  }
  if (waited) {
    ++core_->tally.waited;
    core_->tally.waitedFor += std::chrono::steady_clock::now() - began;
  } else {
    ++core_->tally.taken;
  }
  return true;
}

void PictureCache::Clear() {
  std::unique_lock lock(core_->mutex);
  core_->queue.clear();
  core_->entries.clear();
  core_->held = 0;
  core_->changed.wait(lock, [this] { return core_->running == 0; });
}

void PictureCache::WaitIdle() {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait(lock, [this] { return core_->running == 0; });
}

bool PictureCache::WaitIdleUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(core_->mutex);
  return core_->changed.wait_until(lock, deadline, [this] { return core_->running == 0; });
}

PictureCache::Tally PictureCache::TakeTally() {
  std::lock_guard lock(core_->mutex);
  return std::exchange(core_->tally, {});
}

size_t PictureCache::HeldBytes() const {
  std::lock_guard lock(core_->mutex);
  return core_->held;
}

size_t PictureCache::ByteBound() const { return core_->bound; }

bool PictureCache::Holds(std::string_view path) const {
  const std::optional<std::string> key = KeyOf(path);
  if (!key) return false;
  std::lock_guard lock(core_->mutex);
  auto it = core_->entries.find(*key);
  return it != core_->entries.end() && it->second.state == State::Ready;
}

size_t PictureCache::Entries() const {
  std::lock_guard lock(core_->mutex);
  return core_->entries.size();
}
