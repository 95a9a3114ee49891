// A small pool of worker threads shared by the engine: row-split pixel work and pictures decoded ahead.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ending.h"
#include "platform/threads.h"

namespace res {

// Runs `work`, a pool task's own part, and catches what it throws, so that the task goes on to tell its waiter that it
// ended: true when `work` returned. A std::bad_alloc is left to the frame's thread, which ends the program; the waiter
// on the frame's thread sees a failure, as for a missing or damaged file, unless plat::OutOfMemoryPending says why.
template <typename Work>
bool RunCatchingAll(Work&& work) {
  try {
    work();
    return true;
  } catch (const std::bad_alloc&) {
    plat::LeaveOutOfMemoryToFrameThread();
  } catch (...) {
  }
  return false;
}

class WorkerPool {
 public:
  // The engine's pool: one thread a core less the caller's, at least one.
  static WorkerPool& Shared();

  // Throws std::bad_alloc when a worker's thread is refused for want of memory (plat::Thread::Start), and so does
  // Shared() then: memory has run out, and the program ends as for any other failed allocation.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(threads_.size()); }

  // True on a thread of a pool (its work may wait; the caller's thread is the one that draws the frames).
  static bool OnWorker();

  // Runs `task` on a worker some time later (in the order posted). Tasks still queued when the pool ends are dropped.
  // A task that throws std::bad_alloc ends as if it had returned, the failure left to the frame's thread
  // (plat::LeaveOutOfMemoryToFrameThread); a task that something waits for catches what it throws itself
  // (res::RunCatchingAll), so that its waiter hears of its end.
  void Post(std::function<void()> task);

  // Queues `task` as Post does but wakes no thread for it: it runs when a worker next wakes or looks for work (another
  // Post, a ParallelFor, WaitIdle). For work that may wait, in a frame that should not pay a thread's wake-up.
  void PostUnwoken(std::function<void()> task);

  // Calls body(begin, end) over [0, count) in at most `pieces` ranges of consecutive indices, taken in turn by the
  // caller and by up to Threads() workers, and returns when all have run. The workers take their share ahead of the
  // tasks already queued. A piece that throws counts as run; once all have, the first exception thrown is thrown on
  // to the caller.
  void ParallelFor(size_t count, size_t pieces, const std::function<void(size_t, size_t)>& body);

  // Blocks until no task is queued or running (tests); wakes the workers for what is queued.
  void WaitIdle();
  // Blocks until no task is running and none is queued but those no worker was woken for (they would wait as long
  // for the pool's next wake), or until `deadline`; false at the deadline. Wakes nobody: the time a frame leaves the
  // pool before the next one begins (benchmarks).
  bool WaitIdleUntil(std::chrono::steady_clock::time_point deadline);

 private:
  void Work();
  void Stop();  // ends and joins the workers

  // Wakes the workers: bumped and notified for new work, slept on by a worker that finds none. A condition variable's
  // notify can block its caller until threads woken before have run, and the caller here is the frame's thread.
  void Wake(bool all);

  std::mutex mutex_;
  std::atomic<uint32_t> wakes_{0};
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  // queue_.size(), read without the lock by a worker that waits a moment for more work before it sleeps.
  std::atomic<size_t> queued_{0};
  int running_ = 0;
  // Tasks at the queue's end that PostUnwoken queued after the last wake-up and no worker has looked at since.
  size_t unwoken_ = 0;
  bool quit_ = false;
  // Whether the threads looking for work have cores of their own: on fewer cores a look only holds up the thread
  // it waits for.
  bool look_ = false;
  std::vector<std::unique_ptr<plat::Thread>> threads_;
};

}  // namespace res
