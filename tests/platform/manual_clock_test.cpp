// The test clock and its timers: time moves only on request, ticks fire in deadline order at their deadlines.
#include "platform/headless/manual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Record reaches this struct through its `ctx` pointer, and every timer in a test shares the same
// log.
struct ManualTickLog {
  plat::ManualClock* clock;
  plat::ManualTimers* timers;
  std::vector<std::pair<uint32_t, uint32_t>> ticks = {};  // (id, NowMs during the tick)
  uint32_t stopAfter = 0;                                 // stop itself from inside once this many ticks ran
};

// Record appends the timer's id and the clock time at that moment; once the log reaches
// `stopAfter` entries it stops its own timer, and a `stopAfter` of 0 never stops it.
void Record(uint32_t id, void* ctx) {
  auto* log = static_cast<ManualTickLog*>(ctx);
  log->ticks.emplace_back(id, log->clock->NowMs());
  if (log->stopAfter != 0 && log->ticks.size() == log->stopAfter) log->timers->Stop(id);
}

TEST(ManualClock, MovesOnlyWhenAskedAndWraps) {
  // The clock starts near the top of 32 bits, so 0xFFFFFF00 + 0x200 wraps round to 0x100.
  plat::ManualClock clock(0xFFFFFF00u);
  EXPECT_EQ(clock.NowMs(), 0xFFFFFF00u);
  EXPECT_EQ(clock.NowMs(), 0xFFFFFF00u);
  clock.Advance(0x200);
  EXPECT_EQ(clock.NowMs(), 0x100u);
  // SleepMs moves the clock forward and also adds to TotalSleptMs.
  clock.SleepMs(5);
  EXPECT_EQ(clock.NowMs(), 0x105u);
  EXPECT_EQ(clock.TotalSleptMs(), 5u);
  clock.Set(42);
  EXPECT_EQ(clock.NowMs(), 42u);
  // From now on each read returns the current time and then advances it by 3, so the reads give 42
  // and then 45.
  clock.SetStepPerRead(3);
  EXPECT_EQ(clock.NowMs(), 42u);
  EXPECT_EQ(clock.NowMs(), 45u);
}

TEST(ManualTimers, FadeOfOneSecondGivesHundredTicksAtTheirDeadlines) {
  plat::ManualClock clock(1000);
  plat::ManualTimers timers(clock);
  ManualTickLog log{&clock, &timers};
  uint32_t id = timers.StartPeriodic(10, Record, &log);
  ASSERT_NE(id, 0u);
  // The clock is 1 ms short of the first deadline at 1010, so no tick has run yet.
  clock.Advance(9);
  EXPECT_TRUE(log.ticks.empty());
  // This one advance passes the deadlines 1010, 1020, … 2000, which is 100 ticks, and each tick
  // sees the clock at its own deadline rather than at 2000.
  clock.Advance(991);
  ASSERT_EQ(log.ticks.size(), 100u);
  for (size_t i = 0; i < log.ticks.size(); ++i) EXPECT_EQ(log.ticks[i].second, 1010 + 10 * i) << i;
  EXPECT_EQ(clock.NowMs(), 2000u);
  timers.Stop(id);
  clock.Advance(100);
  EXPECT_EQ(log.ticks.size(), 100u);
  EXPECT_EQ(timers.ActiveCount(), 0u);
}

TEST(ManualTimers, TicksOfSeveralTimersRunInDeadlineOrder) {
  plat::ManualClock clock;
  plat::ManualTimers timers(clock);
  ManualTickLog log{&clock, &timers};
  uint32_t a = timers.StartPeriodic(30, Record, &log);
  uint32_t b = timers.StartPeriodic(20, Record, &log);
  clock.SleepMs(60);
  // At 60 both timers are due, and a, started first, runs before b.
  std::vector<std::pair<uint32_t, uint32_t>> want{{b, 20}, {a, 30}, {b, 40}, {a, 60}, {b, 60}};
  EXPECT_EQ(log.ticks, want);
}

TEST(ManualTimers, StopInsideItsOwnTickEndsTheTimerAndPeriodZeroIsRefused) {
  plat::ManualClock clock;
  plat::ManualTimers timers(clock);
  ManualTickLog log{&clock, &timers};
  log.stopAfter = 3;
  // A period of 0 returns id 0 and starts no timer.
  EXPECT_EQ(timers.StartPeriodic(0, Record, &log), 0u);
  timers.StartPeriodic(5, Record, &log);
  // A 5 ms period would tick 20 times in 100 ms, but the third tick, at 15, stops the timer.
  clock.Advance(100);
  EXPECT_EQ(log.ticks.size(), 3u);
  EXPECT_EQ(timers.ActiveCount(), 0u);
}

}  // namespace
