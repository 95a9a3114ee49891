#include "engine/resource/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace res {

namespace {

thread_local bool onWorker = false;

// How long a worker that has just finished a task looks for the next one before it sleeps, and how long the caller
// of ParallelFor looks for its last pieces before it sleeps. Waking a sleeping thread costs tens to hundreds of
// microseconds on a loaded or virtual machine, more than a frame's pieces of work; the looks are bounded, and a pool
// with nothing to do sleeps.
constexpr auto kWorkerLook = std::chrono::microseconds(50);
constexpr auto kCallerLook = std::chrono::microseconds(100);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Calls ready() until it is true or `span` has passed; true when it became true.
template <typename Ready>
bool LookFor(std::chrono::microseconds span, const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + span;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

}  // namespace

WorkerPool& WorkerPool::Shared() {
  // The cores this process may run on (a container or taskset may allow fewer than the machine has), one left to the
  // caller.
  static WorkerPool pool(std::max(1, plat::UsableCores() - 1));
  return pool;
}

WorkerPool::WorkerPool(int threads) {
  look_ = std::max(1, threads) < plat::UsableCores();
  try {
    for (int i = 0; i < std::max(1, threads); ++i) {
      if (auto t = plat::Thread::Start([this] { Work(); })) threads_.push_back(std::move(t));
    }
  } catch (...) {
    // A thread refused for want of memory: the pool is not made, and the workers started must not outlive it.
    Stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queue_.clear();
    queued_.store(0, std::memory_order_relaxed);
  }
  Wake(true);
  for (auto& t : threads_) t->Join();
}

void WorkerPool::Post(std::function<void()> task) {
  if (threads_.empty()) {
    task();  // no thread could be started: run it here
    return;
  }
  bool more = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    queued_.store(queue_.size(), std::memory_order_relaxed);
    more = queue_.size() > 1;
    unwoken_ = 0;  // the woken worker drains the queue
  }
  // Tasks queued unwoken before this one: one thread would run them all before reaching it.
  Wake(more);
}

void WorkerPool::Wake(bool all) {
  wakes_.fetch_add(1);
  if (all) {
    wakes_.notify_all();
  } else {
    wakes_.notify_one();
  }
}

void WorkerPool::PostUnwoken(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  queued_.store(queue_.size(), std::memory_order_relaxed);
  ++unwoken_;
}

bool WorkerPool::OnWorker() { return onWorker; }

void WorkerPool::Work() {
  onWorker = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!quit_ && queue_.empty()) {
      // Read under the lock: a task queued after it bumps the count, and the wait returns at once.
      const uint32_t seen = wakes_.load();
      lock.unlock();
      wakes_.wait(seen);
      lock.lock();
    }
    if (quit_) {
      onWorker = false;  // the system thread may run other bodies after this one
      return;
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    queued_.store(queue_.size(), std::memory_order_relaxed);
    unwoken_ = 0;  // this worker goes on to the rest of the queue
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (const std::bad_alloc&) {
      // The frame's thread ends the program; the worker stays, for the tasks that waiters on that thread wait for.
      plat::LeaveOutOfMemoryToFrameThread();
    }
    task = nullptr;
    lock.lock();
    --running_;
    if (running_ == 0 && queue_.empty()) idle_.notify_all();
    if (!queue_.empty() || quit_ || !look_) continue;
    // The next split of a frame's pixel work often follows within microseconds: look for it before sleeping.
    lock.unlock();
    LookFor(kWorkerLook, [this] { return queued_.load(std::memory_order_relaxed) != 0; });
    lock.lock();
  }
}

void WorkerPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  if (!queue_.empty()) {
    unwoken_ = 0;
    Wake(true);
  }
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

bool WorkerPool::WaitIdleUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadline, [this] { return running_ == 0 && queue_.size() == unwoken_; });
}

void WorkerPool::ParallelFor(size_t count, size_t pieces, const std::function<void(size_t, size_t)>& body) {
  pieces = std::min(pieces, count);
  if (pieces <= 1) {
    if (count) body(0, count);
    return;
  }
  const size_t helpers = std::min(pieces - 1, threads_.size());
  // Pieces are claimed from a shared counter, so a busy pool (a picture being decoded ahead) never holds the caller
  // up: whatever the workers have not started, the caller runs itself.
  struct Shared {
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr failure;  // the first a piece threw, under the mutex
    std::atomic<bool> failed{false};
  };
  // One taker of pieces; `body` is read only for a piece claimed, and the caller waits for every claimed piece.
  // A claim takes a share of what is left, several pieces early and one at the end: few claims, and the takers
  // finish within about one piece of each other, however late one of them started.
  struct Taker {
    std::shared_ptr<Shared> state;
    size_t total, count, takers;
    const std::function<void(size_t, size_t)>* body;

    void operator()() const {
      size_t first = state->next.load(std::memory_order_relaxed);
      for (;;) {
        size_t take = 0;
        do {
          if (first >= total) return;
          take = std::max<size_t>(1, (total - first) / (2 * takers));
        } while (!state->next.compare_exchange_weak(first, first + take));
        try {
          (*body)(count * first / total, count * (first + take) / total);
        } catch (...) {
          // Counted as done all the same: the caller waits for every piece, and thrown out of here a helper's would
          // never be.
          std::lock_guard lock(state->mutex);
          if (!state->failure) state->failure = std::current_exception();
          state->failed.store(true);
        }
        if (state->done.fetch_add(take) + take == total) {
          std::lock_guard lock(state->mutex);
          state->finished.notify_all();
        }
        first = state->next.load(std::memory_order_relaxed);
      }
    }
  };
  auto state = std::make_shared<Shared>();
  const Taker taker{state, pieces, count, helpers + 1, &body};
  // Every helper is queued at once and woken by one call: woken one by one, or each by the one before, the last
  // helpers started when the caller had done most of the pieces alone. They go ahead of what is queued: the caller
  // waits for them, and a decode or a refill of the pixel blocks queued before would hold a worker through the split.
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < helpers; ++i) queue_.push_front(taker);
    queued_.store(queue_.size(), std::memory_order_relaxed);
    unwoken_ = 0;
  }
  Wake(helpers > 1);
  taker();
  // The pieces still running are short: wait for them awake, and sleep only if one was put aside by the system.
  if (!look_ || !LookFor(kCallerLook, [&] { return state->done.load() == pieces; })) {
    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done.load() == pieces; });
  }
  if (state->failed.load()) {
    std::lock_guard lock(state->mutex);
    std::rethrow_exception(state->failure);
  }
}

}  // namespace res
