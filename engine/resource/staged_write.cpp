/*
 * Runs each staged file write as one pool task, guarded by a mutex and condition variable, and
 * counts folder flushes and handed-on takes so WaitLandings can wait for them. Start and Stage set
 * pending_ and running_ under the lock before posting. The task clears running_ and notifies
 * finished_, on which Start and Take wait. A Stage during a write only records next_, which the
 * same task writes in turn, so one StagedWrite never has two tasks writing its temporary file.
 */
#include "engine/resource/staged_write.h"

#include <algorithm>
#include <utility>

#include "engine/resource/worker_pool.h"
#include "platform/files.h"

namespace res {

namespace {

// pending counts both FlushFolderLater tasks and TakeLater continuations not yet run; done is
// notified on each decrement.
struct FolderFlushes {
  std::mutex mutex;
  std::condition_variable done;
  int pending = 0;
};

FolderFlushes& Flushes() {
  static FolderFlushes flushes;
  return flushes;
}

// One thing WaitLandings waits for has ended.
void Landed() {
  FolderFlushes& f = Flushes();
  std::lock_guard lock(f.mutex);
  --f.pending;
  f.done.notify_all();
}

}  // namespace

void StagedWrite::Start(plat::Files* files, std::string winPath, std::vector<uint8_t> key,
                        std::span<const uint8_t> bytes) {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return !running_; });
    pending_ = running_ = true;
    written_ = false;
    key_ = std::move(key);
  }
  // The span is captured, not copied: the caller's bytes must outlive the task, until the write is
  // taken.
  WorkerPool::Shared().Post([this, files, path = std::move(winPath), bytes] {
    bool written = false;
    RunCatchingAll([&] { written = files->WriteStaged(path, bytes); });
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
      // Compared with the key that will be written next: restaging that key changes nothing, while
      // a different one replaces any earlier next_, so only the newest is written.
      if (!std::ranges::equal(next_ ? *next_ : key_, key)) next_ = std::move(key);
      return;
    }
    // A finished, untaken write of this very key still holds the right bytes, so none is started.
    if (pending_ && written_ && std::ranges::equal(key_, key)) return;
    pending_ = running_ = true;
    written_ = false;
    key_ = std::move(key);
  }
  WorkerPool::Shared().Post([this, files, path = std::move(winPath)] {
    for (;;) {
      // key_ stays put while running: only this task changes it then, under the lock.
      bool written = false;
      RunCatchingAll([&] { written = files->WriteStaged(path, key_); });
      std::unique_lock lock(mutex_);
      written_ = written;
      // E.g. A running, TakeLater(B), then Stage(B) sets next_ = B: then_ is skipped after A and
      // runs after B, told true if B was written.
      if (then_ && (!next_ || std::ranges::equal(key_, thenKey_))) {
        // Taken while it ran: what follows it runs here, ahead of any write staged meanwhile.
        const std::function<void(bool)> then = std::move(then_);
        then_ = nullptr;
        const bool taken = written_ && std::ranges::equal(key_, thenKey_);
        pending_ = false;
        lock.unlock();
        RunCatchingAll([&] { then(taken); });
        Landed();
        lock.lock();
      }
      if (next_) {
        key_ = std::move(*next_);
        next_.reset();
        pending_ = true;
        written_ = false;
        continue;
      }
      running_ = false;
      finished_.notify_all();
      return;
    }
  });
}

bool StagedWrite::TakeLater(std::span<const uint8_t> key, std::function<void(bool)> then) {
  {
    std::lock_guard lock(mutex_);
    // then_ holds one continuation only, so a second TakeLater is refused.
    if (!pending_ || !running_ || then_) return false;
    pending_ = false;
    thenKey_.assign(key.begin(), key.end());
    then_ = std::move(then);
  }
  FolderFlushes& f = Flushes();
  std::lock_guard lock(f.mutex);
  ++f.pending;
  return true;
}

bool StagedWrite::Take(std::span<const uint8_t> key) {
  std::unique_lock lock(mutex_);
  // What TakeLater handed on writes the same file: whatever the caller writes next lands after it.
  finished_.wait(lock, [&] { return !running_ || pending_; });
  if (!pending_) return false;
  finished_.wait(lock, [&] { return !running_; });
  pending_ = false;
  return written_ && std::ranges::equal(key_, key);
}

void FlushFolderLater(plat::Files* files, std::string winPath) {
  FolderFlushes& f = Flushes();
  {
    std::lock_guard lock(f.mutex);
    // Counted before posting, so a WaitLandings called right after cannot return before this flush
    // ends.
    ++f.pending;
  }
  WorkerPool::Shared().Post([files, path = std::move(winPath)] {
    RunCatchingAll([&] { files->FlushFolderOf(path); });
    Landed();
  });
}

void WaitLandings() {
  FolderFlushes& f = Flushes();
  std::unique_lock lock(f.mutex);
  f.done.wait(lock, [&] { return f.pending == 0; });
}

}  // namespace res
