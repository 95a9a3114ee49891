// Test clock and timers: time moves only when the test says so, and due timer ticks run on the test's thread.
//
// ManualClock: NowMs() returns the same value until Set/Advance (or SleepMs, which advances), optionally moving by a
// fixed step per read. A time may start near 0xFFFFF000 to exercise the wrap. LocalNow() returns the date set.
// ManualTimers: bound to one ManualClock. Advance/SleepMs of that clock run every due tick in deadline order (ties in
// start order) on the calling thread, with the clock set to each tick's deadline while it runs; the first tick comes
// one period after StartPeriodic, later ones a period after the previous deadline. Stop from inside a tick only marks
// that timer; Stop from another thread waits for a running tick.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/timers.h"

namespace plat {

class ManualTimers;

class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t startMs = 0) : offset_(startMs) {}

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override {
    slept_ += ms;
    Advance(ms);
  }
  LocalTime LocalNow() override { return local_; }

  void Set(uint32_t ms);                                   // NowMs() := ms; fires no timers
  void Advance(uint32_t ms);                               // moves on by ms, firing the bound timers that come due
  void SetStepPerRead(uint32_t ms) { stepPerRead_ = ms; }  // imitates a clock that moves within a frame
  void SetLocalTime(const LocalTime& t) { local_ = t; }
  uint64_t TotalSleptMs() const { return slept_; }  // sum of SleepMs calls (Advance calls not counted)

 private:
  friend class ManualTimers;
  std::atomic<uint64_t> elapsed_{0};  // ms advanced since construction (timer deadlines use it)
  std::atomic<uint32_t> offset_;      // NowMs = offset + elapsed (mod 2^32)
  std::atomic<uint32_t> stepPerRead_{0};
  LocalTime local_{2026, 1, 1, 12, 0};
  uint64_t slept_ = 0;
  ManualTimers* timers_ = nullptr;
};

class ManualTimers : public Timers {
 public:
  explicit ManualTimers(ManualClock& clock);
  ~ManualTimers() override;

  uint32_t StartPeriodic(uint32_t periodMs, TimerProc proc, void* ctx) override;
  void Stop(uint32_t id) override;

  size_t ActiveCount() const;  // timers started and not stopped
  uint64_t TicksFired() const { return fired_; }

 private:
  friend class ManualClock;
  void RunUntil(uint64_t target);  // called by the clock's Advance

  struct Entry {
    uint32_t period;
    TimerProc proc;
    void* ctx;
    uint64_t deadline;
    bool stopped = false;
  };
  ManualClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::map<uint32_t, Entry> table_;
  uint32_t nextId_ = 1;
  uint32_t running_ = 0;  // id of the tick running now, 0 when none
  std::thread::id runningThread_;
  uint64_t fired_ = 0;
};

}  // namespace plat
