#include "engine/resource/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, ParallelForCoversEveryIndexOnce) {
  res::WorkerPool pool(3);
  struct Case {
    size_t count, pieces;
  };
  for (Case c : {Case{0, 4}, Case{1, 4}, Case{5, 1}, Case{7, 3}, Case{600, 8}, Case{600, 600}, Case{3, 100}}) {
    std::vector<std::atomic<int>> hits(c.count);
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.ParallelFor(c.count, c.pieces, [&](size_t b, size_t e) {
      ++calls;
      EXPECT_LT(b, e);
      for (size_t i = b; i < e; ++i) ++hits[i];
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(hits[i].load(), 1) << c.count << "/" << c.pieces << " at " << i;
    // At most the pieces asked for, and no more threads than the caller and the pool's three.
    EXPECT_LE(calls.load(), static_cast<int>(std::min(c.pieces, c.count)));
    EXPECT_LE(threads.size(), 4u);
  }
}

TEST(WorkerPool, PostedTasksRunAndNestedWorkFinishes) {
  res::WorkerPool pool(2);
  std::atomic<int> sum{0};
  for (int i = 0; i < 50; ++i) {
    // Every worker busy with a task that splits work of its own: the callers take the pieces nobody started.
    pool.Post([&] { pool.ParallelFor(10, 4, [&](size_t b, size_t e) { sum += static_cast<int>(e - b); }); });
  }
  pool.WaitIdle();
  EXPECT_EQ(sum.load(), 500);
}

}  // namespace
