#include "engine/resource/staged_write.h"

#include <algorithm>
#include <utility>

#include "engine/resource/worker_pool.h"
#include "platform/files.h"

namespace res {

void StagedWrite::Start(plat::Files* files, std::string winPath, std::vector<uint8_t> key,
                        std::span<const uint8_t> bytes) {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return !running_; });
    pending_ = running_ = true;
    written_ = false;
    key_ = std::move(key);
  }
  WorkerPool::Shared().Post([this, files, path = std::move(winPath), bytes] {
    const bool written = files->WriteStaged(path, bytes);
    std::lock_guard lock(mutex_);
    written_ = written;
    running_ = false;
    finished_.notify_all();
  });
}

void StagedWrite::Stage(plat::Files* files, std::string winPath, std::vector<uint8_t> key) {
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      if (!std::ranges::equal(next_ ? *next_ : key_, key)) next_ = std::move(key);
      return;
    }
    if (pending_ && written_ && std::ranges::equal(key_, key)) return;
    pending_ = running_ = true;
    written_ = false;
    key_ = std::move(key);
  }
  WorkerPool::Shared().Post([this, files, path = std::move(winPath)] {
    for (;;) {
      // key_ stays put while running: only this task changes it then, under the lock.
      const bool written = files->WriteStaged(path, key_);
      std::lock_guard lock(mutex_);
      written_ = written;
      if (next_) {
        key_ = std::move(*next_);
        next_.reset();
        written_ = false;
        continue;
      }
      running_ = false;
      finished_.notify_all();
      return;
    }
  });
}

bool StagedWrite::Take(std::span<const uint8_t> key) {
  std::unique_lock lock(mutex_);
  if (!pending_) return false;
  finished_.wait(lock, [&] { return !running_; });
  pending_ = false;
  return written_ && std::ranges::equal(key_, key);
}

namespace {

struct FolderFlushes {
  std::mutex mutex;
  std::condition_variable done;
  int pending = 0;
};

FolderFlushes& Flushes() {
  static FolderFlushes flushes;
  return flushes;
}

}  // namespace

void FlushFolderLater(plat::Files* files, std::string winPath) {
  FolderFlushes& f = Flushes();
  {
    std::lock_guard lock(f.mutex);
    ++f.pending;
  }
  WorkerPool::Shared().Post([files, path = std::move(winPath)] {
    files->FlushFolderOf(path);
    FolderFlushes& flushes = Flushes();
    std::lock_guard lock(flushes.mutex);
    --flushes.pending;
    flushes.done.notify_all();
  });
}

void WaitFolderFlushes() {
  FolderFlushes& f = Flushes();
  std::unique_lock lock(f.mutex);
  f.done.wait(lock, [&] { return f.pending == 0; });
}

}  // namespace res
