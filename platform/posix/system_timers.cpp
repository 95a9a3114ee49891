// The real periodic timers: a thread of our own that runs each due tick in deadline order.
#include "platform/posix/system_timers.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/threads.h"

namespace plat {
namespace {

using SteadyClock = std::chrono::steady_clock;

class SystemTimers final : public Timers {
 public:
  // A thread refused for want of memory throws std::bad_alloc (StartSystemThread).
  SystemTimers() : thread_(StartSystemThread([this] { Run(); })) {}

  ~SystemTimers() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  uint32_t StartPeriodic(uint32_t periodMs, TimerProc proc, void* ctx) override {
    if (periodMs == 0 || proc == nullptr) return 0;
    uint32_t id;
    {
      std::lock_guard lock(mutex_);
      if (++nextId_ == 0) ++nextId_;  // 0 means "no timer"
      id = nextId_;
      const auto period = std::chrono::milliseconds(periodMs);
      entries_[id] = Entry{period, SteadyClock::now() + period, proc, ctx};
    }
    wake_.notify_all();
    return id;
  }

  void Stop(uint32_t id) override {
    std::unique_lock lock(mutex_);
    entries_.erase(id);
    // From inside its own tick the entry is only dropped: waiting here would wait for ourselves.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    tickDone_.wait(lock, [&] { return running_ != id; });
  }

 private:
  struct Entry {
    SteadyClock::duration period;
    SteadyClock::time_point deadline;
    TimerProc proc;
    void* ctx;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      auto due = entries_.end();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (due == entries_.end() || it->second.deadline < due->second.deadline) due = it;
      }
      if (due == entries_.end()) {
        wake_.wait(lock);
        continue;
      }
      if (const auto deadline = due->second.deadline; SteadyClock::now() < deadline) {
        wake_.wait_until(lock, deadline);
        continue;  // the table may have changed meanwhile
      }
      const uint32_t id = due->first;
      const Entry entry = due->second;
      due->second.deadline += entry.period;
      running_ = id;
      lock.unlock();
      entry.proc(id, entry.ctx);
      lock.lock();
      running_ = 0;
      tickDone_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable tickDone_;
  std::map<uint32_t, Entry> entries_;
  uint32_t nextId_ = 0;
  uint32_t running_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: starts after every member above exists
};

}  // namespace

std::unique_ptr<Timers> MakeSystemTimers() { return std::make_unique<SystemTimers>(); }

}  // namespace plat
