// Threads and the counting notifier that wakes the sound feeders.
#include "platform/threads.h"

#include <sched.h>

#include <algorithm>

namespace plat {

std::unique_ptr<Thread> Thread::Start(std::function<void()> body) {
  auto t = std::unique_ptr<Thread>(new Thread);
  try {
    t->thread_ = std::thread(std::move(body));
  } catch (const std::system_error&) {
    return nullptr;
  }
  return t;
}

void Thread::Join() {
  if (thread_.joinable() && !IsCurrent()) thread_.join();
}

void Thread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

bool Thread::IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

Thread::~Thread() {
  if (!thread_.joinable()) return;
  // A thread that deletes its own handle cannot wait for itself.
  if (IsCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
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
