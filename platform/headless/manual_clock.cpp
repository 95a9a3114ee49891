// Test clock and timers driven by the test's own Advance calls.
#include "platform/headless/manual_clock.h"

#include <vector>

namespace plat {

// The value returned is the one before the step: with a step of 5 from 0, reads give 0, 5, 10, as
// elapsed_ moves after each read. The sum wraps modulo 2^32.
uint32_t ManualClock::NowMs() {
  uint32_t now = offset_.load() + uint32_t(elapsed_.load());
  uint32_t step = stepPerRead_.load();
  if (step != 0) elapsed_ += step;
  return now;
}

// elapsed_ stays put so timer deadlines do not move; only offset_ changes. With elapsed 300,
// Set(100) makes offset_ wrap to 2^32 - 200, and NowMs() reads 100.
void ManualClock::Set(uint32_t ms) { offset_ = ms - uint32_t(elapsed_.load()); }

void ManualClock::Advance(uint32_t ms) {
  // The target is taken before the ticks run, because RunUntil moves elapsed_ to each tick's
  // deadline; after the loop the clock lands on the target.
  uint64_t target = elapsed_.load() + ms;
  if (timers_ != nullptr) timers_->RunUntil(target);
  elapsed_ = target;
}

ManualTimers::ManualTimers(ManualClock& clock) : clock_(clock) { clock_.timers_ = this; }

ManualTimers::~ManualTimers() {
  if (clock_.timers_ == this) clock_.timers_ = nullptr;
}

uint32_t ManualTimers::StartPeriodic(uint32_t periodMs, TimerProc proc, void* ctx) {
  // 0 is never a timer id, since nextId_ skips it on wrap, so callers can read a 0 return as
  // refused.
  if (periodMs == 0 || proc == nullptr) return 0;
  std::lock_guard lock(mutex_);
  uint32_t id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  table_[id] = Entry{periodMs, proc, ctx, clock_.elapsed_.load() + periodMs};
  return id;
}

void ManualTimers::Stop(uint32_t id) {
  std::unique_lock lock(mutex_);
  auto it = table_.find(id);
  if (it == table_.end()) return;
  // A Stop from inside the running tick only marks the entry; a Stop from another thread waits on
  // idle_ and looks the id up again, since the map may change while the lock is released.
  if (running_ == id) {
    if (runningThread_ == std::this_thread::get_id()) {
      it->second.stopped = true;  // removed when the tick returns
      return;
    }
    idle_.wait(lock, [&] { return running_ != id; });
    it = table_.find(id);
    if (it == table_.end()) return;
  }
  table_.erase(it);
}

size_t ManualTimers::ActiveCount() const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (auto& [id, e] : table_) n += e.stopped ? 0 : 1;
  return n;
}

void ManualTimers::RunUntil(uint64_t target) {
  for (;;) {
    uint32_t id = 0;
    Entry entry{};
    {
      std::lock_guard lock(mutex_);
      for (auto& [tid, e] : table_) {
        // The map iterates by ascending id and the test is strict, so on equal deadlines the
        // earlier-started timer fires first.
        if (e.stopped || e.deadline > target) continue;
        if (id == 0 || e.deadline < entry.deadline) {
          id = tid;
          entry = e;
        }
      }
      if (id == 0) return;
      // The deadline moves on before the call, so each period counts from the last deadline:
      // period 10 started at 0, then Advance(35), fires at 10, 20 and 30.
      table_[id].deadline += entry.period;
      running_ = id;
      runningThread_ = std::this_thread::get_id();
    }
    // The proc runs without the lock, so it may call Stop or StartPeriodic itself.
    clock_.elapsed_ = entry.deadline;
    entry.proc(id, entry.ctx);
    {
      std::lock_guard lock(mutex_);
      ++fired_;
      running_ = 0;
      auto it = table_.find(id);
      if (it != table_.end() && it->second.stopped) table_.erase(it);
    }
    idle_.notify_all();
  }
}

}  // namespace plat
