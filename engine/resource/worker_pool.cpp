#include "engine/resource/worker_pool.h"

#include <algorithm>
#include <atomic>

namespace res {

WorkerPool& WorkerPool::Shared() {
  // The cores this process may run on (a container or taskset may allow fewer than the machine has), one left to the
  // caller.
  static WorkerPool pool(std::max(1, plat::UsableCores() - 1));
  return pool;
}

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) {
    if (auto t = plat::Thread::Start([this] { Work(); })) threads_.push_back(std::move(t));
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t->Join();
}

void WorkerPool::Post(std::function<void()> task) {
  if (threads_.empty()) {
    task();  // no thread could be started: run it here
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

namespace {
thread_local bool onWorker = false;
}  // namespace

bool WorkerPool::OnWorker() { return onWorker; }

void WorkerPool::Work() {
  onWorker = true;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    --running_;
    if (running_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

void WorkerPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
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
  };
  // One taker of pieces; `body` is read only for a piece claimed, and the caller waits for every claimed piece.
  struct Taker {
    std::shared_ptr<Shared> state;
    size_t total, count;
    const std::function<void(size_t, size_t)>* body;

    void operator()() const {
      for (;;) {
        size_t i = state->next.fetch_add(1);
        if (i >= total) return;
        (*body)(count * i / total, count * (i + 1) / total);
        if (state->done.fetch_add(1) + 1 == total) {
          std::lock_guard lock(state->mutex);
          state->finished.notify_all();
        }
      }
    }
  };
  auto state = std::make_shared<Shared>();
  const Taker taker{state, pieces, count, &body};
  // Every helper is queued at once and woken by one call: woken one by one, or each by the one before, the last
  // helpers started when the caller had done most of the pieces alone.
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < helpers; ++i) queue_.push_back(taker);
  }
  if (helpers > 1) {
    wake_.notify_all();
  } else {
    wake_.notify_one();
  }
  taker();
  std::unique_lock lock(state->mutex);
  state->finished.wait(lock, [&] { return state->done.load() == pieces; });
}

}  // namespace res
