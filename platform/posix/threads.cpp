// Threads and the counting notifier that wakes the sound feeders.
#include "platform/threads.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

struct Thread::Run {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable finished;
  std::thread::id id;  // the system thread running the body
  bool done = false;
};

namespace {

// A system thread that runs bodies one after another, parked between them.
struct Runner {
  std::thread::id id;
  std::mutex mutex;
  std::condition_variable wake;
  std::shared_ptr<Thread::Run> run;
};

// Parked runners, at most kParked of them (a runner beyond that ends with its body). Never destroyed: parked
// runners wait on it until the process ends.
constexpr size_t kParked = 16;
struct Park {
  std::mutex mutex;
  std::vector<Runner*> idle;
};
Park& ThePark() {
  static Park* park = new Park;
  return *park;
}

void RunnerLoop(Runner* runner) {
  for (;;) {
    std::shared_ptr<Thread::Run> run;
    {
      std::unique_lock lock(runner->mutex);
      runner->wake.wait(lock, [runner] { return runner->run != nullptr; });
      run = std::move(runner->run);
    }
    run->body();
    run->body = nullptr;  // what the body holds goes before a Join returns, as when its thread ends
    bool parked = false;
    {
      Park& park = ThePark();
      std::lock_guard lock(park.mutex);
      if (park.idle.size() < kParked) {
        park.idle.push_back(runner);
        parked = true;
      }
    }
    {
      std::lock_guard lock(run->mutex);
      run->done = true;
      run->finished.notify_all();
    }
    if (!parked) {
      delete runner;
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Thread> Thread::Start(std::function<void()> body) {
  // The handle gets its run only once a runner has it: a handle whose body never ran would wait for it at its end.
  auto run = std::make_shared<Run>();
  run->body = std::move(body);
  auto t = std::unique_ptr<Thread>(new Thread);
  Runner* runner = nullptr;
  {
    Park& park = ThePark();
    std::lock_guard lock(park.mutex);
    if (!park.idle.empty()) {
      runner = park.idle.back();
      park.idle.pop_back();
    }
  }
  if (runner == nullptr) {
    auto made = std::make_unique<Runner>();
    try {
      std::thread thread = StartSystemThread([r = made.get()] { RunnerLoop(r); });
      made->id = thread.get_id();
      thread.detach();
    } catch (const std::system_error&) {
      return nullptr;  // a refusal for want of memory came as std::bad_alloc
    }
    runner = made.release();
  }
  run->id = runner->id;
  t->run_ = run;
  {
    std::lock_guard lock(runner->mutex);
    runner->run = std::move(run);
    runner->wake.notify_one();
  }
  return t;
}

void RunAlongside(size_t helpers, const std::function<void()>& work) {
  std::mutex mutex;
  std::exception_ptr first;
  auto guarded = [&] {
    try {
      work();
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!first) first = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  bool refused = false;
  try {
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) threads.push_back(StartSystemThread(guarded));
  } catch (...) {
    refused = true;
    std::lock_guard lock(mutex);
    if (!first) first = std::current_exception();
  }
  if (!refused) guarded();
  for (std::thread& t : threads) t.join();
  if (first) std::rethrow_exception(first);
}

void Thread::Join() {
  if (!run_ || IsCurrent()) return;
  std::unique_lock lock(run_->mutex);
  run_->finished.wait(lock, [this] { return run_->done; });
}

void Thread::Detach() { run_.reset(); }

bool Thread::IsCurrent() const {
  if (!run_) return false;
  std::lock_guard lock(run_->mutex);
  return !run_->done && run_->id == std::this_thread::get_id();
}

Thread::~Thread() {
  // A thread that deletes its own handle cannot wait for itself.
  Join();
}

void Notifier::Post(uint32_t n) {
  if (n == 0) return;
  // Notified under the lock, so that a waiter that wakes may delete the notifier at once.
  std::lock_guard lock(mutex_);
  count_ += n;
  cv_.notify_all();
}

void Notifier::PostQuit() {
  std::lock_guard lock(mutex_);
  quit_ = true;
  cv_.notify_all();
  idle_.notify_all();
}

void Notifier::Clear() {
  std::lock_guard lock(mutex_);
  count_ = 0;
  ++epoch_;
  idle_.notify_all();
}

Notifier::Wake Notifier::Wait() {
  uint64_t epoch;
  return Wait(epoch);
}

uint64_t Notifier::Epoch() {
  std::lock_guard lock(mutex_);
  return epoch_;
}

Notifier::Wake Notifier::Wait(uint64_t& epoch) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  idle_.notify_all();
  cv_.wait(lock, [this] { return quit_ || count_ > 0; });
  --waiting_;
  epoch = epoch_;
  if (quit_) return Wake::Quit;
  --count_;
  return Wake::Notify;
}

void Notifier::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return quit_ || (count_ == 0 && waiting_ > 0); });
}

int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace plat
