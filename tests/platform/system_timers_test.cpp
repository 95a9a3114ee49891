// The real timer thread: ticks carry their id and context, Stop waits for a running tick, a tick may stop itself.
#include "platform/posix/system_timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threads.h"

namespace {

struct TickLog {
  plat::Notifier ticked;
  std::atomic<int> count = 0;
  std::atomic<uint32_t> lastId = 0;
  std::atomic<int> stopAt = -1;  // the tick that stops its own timer
  plat::Timers* timers = nullptr;
};

// Runs on the timer thread. The count goes up first, so the first tick sees n as 1. A tick whose n
// equals stopAt stops its own timer before posting, so the test's waiter wakes only after that
// Stop has returned. The default stopAt of -1 never matches.
void LogTick(uint32_t id, void* ctx) {
  auto* log = static_cast<TickLog*>(ctx);
  const int n = ++log->count;
  log->lastId = id;
  if (n == log->stopAt) log->timers->Stop(id);
  log->ticked.Post();
}

TEST(TimerTest, TicksCarryIdAndContextUntilStopped) {
  TickLog log;  // outlives the timer thread
  auto timers = plat::MakeSystemTimers();
  log.timers = timers.get();
  const uint32_t id = timers->StartPeriodic(1, &LogTick, &log);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 5; ++i) log.ticked.Wait();
  timers->Stop(id);
  const int after = log.count.load();
  EXPECT_GE(after, 5);
  EXPECT_EQ(log.lastId.load(), id);
  // Stop has returned, so thirty 1 ms periods without a change in count show that no tick ran
  // after Stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.count.load(), after);
}

TEST(TimerTest, TickThatStopsItselfIsTheLast) {
  TickLog log;  // outlives the timer thread
  auto timers = plat::MakeSystemTimers();
  log.timers = timers.get();
  log.stopAt = 3;
  ASSERT_NE(timers->StartPeriodic(1, &LogTick, &log), 0u);
  // The third tick stopped itself before its post. Any fourth tick would raise count past 3 within
  // the 30 ms sleep below.
  for (int i = 0; i < 3; ++i) log.ticked.Wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.count.load(), 3);
}

TEST(TimerTest, PeriodZeroIsRefusedAndIdsAreNeverReused) {
  TickLog log;  // outlives the timer thread
  auto timers = plat::MakeSystemTimers();
  // A period of 0 is refused with id 0, so 0 never names a timer. The loop in
  // ManyTimersStartAndStopWhileTicking relies on this.
  EXPECT_EQ(timers->StartPeriodic(0, &LogTick, &log), 0u);
  uint32_t previous = 0;
  for (int i = 0; i < 20; ++i) {
    const uint32_t id = timers->StartPeriodic(1000, &LogTick, &log);
    EXPECT_GT(id, previous);
    timers->Stop(id);
    previous = id;
  }
  timers->Stop(previous);  // stopping a stopped id is harmless
}

struct BlockingTick {
  plat::Notifier entered, release;
  std::atomic<bool> finished = false;
};

// Only the first tick blocks. Later ticks see finished and return at once, so ticks that come
// after the released one cannot block Stop again.
void BlockOnce(uint32_t, void* ctx) {
  auto* b = static_cast<BlockingTick*>(ctx);
  if (b->finished) return;
  b->entered.Post();
  b->release.Wait();
  b->finished = true;
}

TEST(TimerTest, StopWaitsForARunningTick) {
  BlockingTick b;
  auto timers = plat::MakeSystemTimers();
  const uint32_t id = timers->StartPeriodic(1, &BlockOnce, &b);
  b.entered.Wait();
  std::atomic<bool> stopped = false, sawFinished = false;
  auto stopper = plat::Thread::Start([&] {
    timers->Stop(id);
    sawFinished = b.finished.load();
    stopped = true;
  });
  // Twenty milliseconds later the stopper must still be inside Stop, held by the blocked tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(stopped.load());
  b.release.Post();
  stopper->Join();
  // finished was read right after Stop returned, so the running tick had ended before Stop did.
  EXPECT_TRUE(sawFinished.load());
}

TEST(TimerTest, ManyTimersStartAndStopWhileTicking) {
  TickLog logs[4];
  auto timers = plat::MakeSystemTimers();
  uint32_t ids[4] = {};
  // Fifty rounds over four slots restart each slot 12 or 13 times, with periods of 1 to 4 ms by
  // slot.
  for (int round = 0; round < 50; ++round) {
    const int k = round % 4;
    if (ids[k] != 0) timers->Stop(ids[k]);
    ids[k] = timers->StartPeriodic(1 + k, &LogTick, &logs[k]);
    ASSERT_NE(ids[k], 0u);
  }
  for (auto& log : logs) log.ticked.Wait();
  for (uint32_t id : ids) timers->Stop(id);
}

}  // namespace
