// Where SplitRows runs its bands: over the pool for a screen's worth of rows, on the caller alone inside a
// KeepOnCaller scope (nested scopes included), and over the pool again once the scopes end.
#include "engine/graphics/row_split.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "engine/resource/worker_pool.h"

namespace {

struct Calls {
  int bands = 0;
  int64_t rows = 0;
  bool offCaller = false;
};

// One split of a screen's rows; every row must be covered once whoever runs it.
Calls SplitScreen() {
  Calls calls;
  std::mutex mutex;
  const auto caller = std::this_thread::get_id();
  gfx::SplitRows(0, 600, 800, [&](int64_t first, int64_t last) {
    // Long enough bands that a woken helper takes one before the caller has done them all.
    volatile int64_t sink = 0;
    for (int64_t i = 0; i < (last - first) * 20000; ++i) sink = sink + i;
    std::lock_guard lock(mutex);
    ++calls.bands;
    calls.rows += last - first;
    calls.offCaller = calls.offCaller || std::this_thread::get_id() != caller;
  });
  return calls;
}

TEST(RowSplit, KeepOnCallerRunsOneBandOnTheCallerForItsScope) {
  if (res::WorkerPool::Shared().Threads() < 1) GTEST_SKIP() << "no worker thread";
  {
    const gfx::KeepOnCaller outer;
    {
      const gfx::KeepOnCaller inner;
      const Calls nested = SplitScreen();
      EXPECT_EQ(nested.bands, 1);
      EXPECT_FALSE(nested.offCaller);
    }
    EXPECT_FALSE(gfx::WorthSplitting(600, 800));
    const Calls kept = SplitScreen();
    EXPECT_EQ(kept.bands, 1);
    EXPECT_EQ(kept.rows, 600);
    EXPECT_FALSE(kept.offCaller);
    // The scope is the calling thread's only: another thread's split still goes to the pool meanwhile.
    bool elsewhere = false;
    std::thread([&] { elsewhere = gfx::WorthSplitting(600, 800); }).join();
    EXPECT_TRUE(elsewhere);
  }
  EXPECT_TRUE(gfx::WorthSplitting(600, 800));
  const Calls split = SplitScreen();
  EXPECT_GT(split.bands, 1);
  EXPECT_EQ(split.rows, 600);
}

}  // namespace
