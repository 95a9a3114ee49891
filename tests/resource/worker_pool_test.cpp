#include "engine/resource/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ending.h"
#include "platform/threads.h"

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

TEST(WorkerPool, ParallelForClaimsShrinkToOnePieceAtTheEnd) {
  // Wide claims while much is left, one piece at the end: takers finish close together, with few claims.
  struct Case {
    int threads;
    size_t count, pieces, firstWidth;
  };
  for (Case c : {Case{3, 1200, 120, 150}, Case{1, 1000, 100, 250}, Case{3, 7, 7, 1}}) {
    res::WorkerPool pool(c.threads);
    for (int round = 0; round < 20; ++round) {
      std::mutex mutex;
      std::vector<std::pair<size_t, size_t>> ranges;
      pool.ParallelFor(c.count, c.pieces, [&](size_t b, size_t e) {
        std::lock_guard lock(mutex);
        ranges.emplace_back(b, e);
      });
      std::sort(ranges.begin(), ranges.end());
      ASSERT_FALSE(ranges.empty());
      EXPECT_EQ(ranges.front().second - ranges.front().first, c.firstWidth) << c.count << "/" << c.pieces;
      EXPECT_EQ(ranges.back().second - ranges.back().first, c.count / c.pieces) << c.count << "/" << c.pieces;
      if (c.pieces >= 100) {
        EXPECT_LT(ranges.size(), c.pieces / 2) << c.count << "/" << c.pieces;
      }
    }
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

// Tasks queued without a wake-up run once the pool next wakes: for a Post after them, on every worker and not one
// after the other (the first of them holds its worker until the Post's task has run), or for WaitIdle alone.
TEST(WorkerPool, TasksQueuedUnwokenRunWhenThePoolNextWakes) {
  using namespace std::chrono_literals;
  for (bool post : {true, false}) {
    res::WorkerPool pool(3);
    std::atomic<int> ran{0};
    std::atomic<bool> released{false}, heldTooLong{false};
    // The workers asleep first: past their start, and past the moment they look for more work before sleeping.
    pool.ParallelFor(64, 8, [](size_t, size_t) {});
    std::this_thread::sleep_for(50ms);
    if (post) {
      pool.PostUnwoken([&] {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!released.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        heldTooLong = !released.load();
        ++ran;
      });
    }
    for (int i = 0; i < 4; ++i) pool.PostUnwoken([&] { ++ran; });
    if (post) {
      pool.Post([&] {
        ++ran;
        released = true;
      });
      // Before any WaitIdle, which would wake every worker itself.
      const auto until = std::chrono::steady_clock::now() + 10s;
      while (ran.load() < 6 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      EXPECT_EQ(ran.load(), 6) << "every task run after the Post";
    }
    auto waited = std::async(std::launch::async, [&] { pool.WaitIdle(); });
    const bool idle = waited.wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(idle) << "post " << post;
    if (!idle) pool.Post([] {});  // wakes a worker, so that the wait ends before the pool does
    waited.wait();
    EXPECT_FALSE(heldTooLong.load()) << "post " << post;
    EXPECT_EQ(ran.load(), post ? 6 : 4) << "post " << post;
  }
}

// A split's helpers go ahead of tasks queued before it: a worker holding a long decode or a refill of pixel blocks
// would leave the caller the split alone. With one worker and such a task queued, a piece still runs on the worker
// (the caller's first piece waits until it does), for a task queued with a wake-up or without one.
TEST(WorkerPool, ASplitsHelpersGoAheadOfTasksQueuedBefore) {
  using namespace std::chrono_literals;
  for (bool woken : {false, true}) {
    res::WorkerPool pool(1);
    std::atomic<bool> splitDone{false}, taskRan{false}, workerTookAPiece{false};
    // The worker held by a task of its own first, so that what follows is queued behind it.
    std::atomic<bool> holdReleased{false};
    pool.Post([&] {
      while (!holdReleased.load()) std::this_thread::yield();
    });
    auto queued = [&] {
      // Like a decode, it holds its worker: here until the split has returned.
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (!splitDone.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      taskRan = true;
    };
    if (woken) {
      pool.Post(queued);
    } else {
      pool.PostUnwoken(queued);
    }
    const std::thread::id caller = std::this_thread::get_id();
    std::thread release([&] {
      std::this_thread::sleep_for(20ms);
      holdReleased = true;
    });
    pool.ParallelFor(4, 4, [&](size_t b, size_t) {
      if (std::this_thread::get_id() != caller) {
        workerTookAPiece = true;
        return;
      }
      if (b != 0) return;
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (!workerTookAPiece.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    splitDone = true;
    release.join();
    pool.WaitIdle();
    EXPECT_TRUE(workerTookAPiece.load()) << "woken " << woken;
    EXPECT_TRUE(taskRan.load()) << "woken " << woken;
  }
}

}  // namespace

// The wait of a frame's end: it gives a task under way its time up to the deadline, returns once the pool has nothing
// it would run, and wakes nobody for tasks queued unwoken (they run at the pool's next wake, as without the wait).
TEST(WorkerPool, WaitIdleUntilWaitsForWorkThatRunsAndNotForWorkQueuedUnwoken) {
  using namespace std::chrono_literals;
  res::WorkerPool pool(2);
  std::atomic<bool> release{false};
  std::atomic<int> ran{0};
  pool.Post([&] {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ++ran;
  });
  EXPECT_FALSE(pool.WaitIdleUntil(std::chrono::steady_clock::now() + 20ms)) << "a task still running";
  release = true;
  EXPECT_TRUE(pool.WaitIdleUntil(std::chrono::steady_clock::now() + 10s));
  EXPECT_EQ(ran.load(), 1);

  // The workers asleep: past the moment they look for more work before sleeping (microseconds; the wait is long
  // enough for a worker put aside on a busy machine to have gone on and slept).
  std::this_thread::sleep_for(500ms);
  pool.PostUnwoken([&] { ++ran; });
  const auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(pool.WaitIdleUntil(began + 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s) << "waited for a task nobody was woken for";
  EXPECT_EQ(ran.load(), 1) << "the wait woke a worker";
  pool.Post([&] { ++ran; });
  EXPECT_TRUE(pool.WaitIdleUntil(std::chrono::steady_clock::now() + 10s));
  EXPECT_EQ(ran.load(), 3) << "the unwoken task runs with the next wake";
}

namespace {

// A piece that throws counts as run, and what it threw reaches the caller once every piece has run, whether it ran
// on a worker (where nothing else would see it, and the caller would wait for it for ever) or on the caller. Each
// piece waits for the other kind of thread to have started one, so that the caller and the worker take one each.
TEST(WorkerPool, ASplitsPieceThatThrowsReachesTheCallerAfterEveryPiece) {
  using namespace std::chrono_literals;
  res::WorkerPool pool(1);
  for (bool workerThrows : {true, false}) {
    std::atomic<bool> callerStarted{false}, workerStarted{false};
    std::atomic<int> ran{0};
    auto body = [&](size_t b, size_t e) {
      const bool worker = res::WorkerPool::OnWorker();
      (worker ? workerStarted : callerStarted) = true;
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (!(worker ? callerStarted : workerStarted).load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      ran += static_cast<int>(e - b);
      if (worker == workerThrows) throw std::bad_alloc();
    };
    EXPECT_THROW(pool.ParallelFor(2, 2, body), std::bad_alloc) << "worker throws " << workerThrows;
    EXPECT_EQ(ran.load(), 2) << "worker throws " << workerThrows;
    EXPECT_TRUE(workerStarted.load() && callerStarted.load()) << "worker throws " << workerThrows;
    // The pool runs on.
    std::atomic<int> after{0};
    pool.ParallelFor(100, 4, [&](size_t b, size_t e) { after += static_cast<int>(e - b); });
    EXPECT_EQ(after.load(), 100);
  }
}

// Memory that runs out ends the program one way wherever it runs out: exit status 4 and one line on standard error,
// no abort. A pool task that throws lets its waiter return (the waiter then ends the program as the frame's thread
// does) and leaves the pool running the next tasks; a task whose failure nobody waits for is found by the frame's
// look; a thread of the program's own and a failure nothing catches end it at once.
TEST(WorkerPoolDeathTest, RunningOutOfMemoryEndsTheProgramWithOneLineAndItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto waiterReturns = [] {
    res::WorkerPool pool(2);
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false, whole = true;
    pool.Post([&] {
      const bool ran = res::RunCatchingAll([] { throw std::bad_alloc(); });
      std::lock_guard lock(mutex);
      ended = true;
      whole = ran;
      changed.notify_all();
    });
    {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return ended; })) std::exit(10);
    }
    if (whole) std::exit(11);
    if (plat::OutOfMemoryPending()) throw std::bad_alloc();  // the waiter's check: ends the program below
    std::exit(12);
  };
  auto nobodyWaits = [] {
    res::WorkerPool pool(1);
    std::atomic<bool> next{false};
    pool.Post([] { throw std::bad_alloc(); });
    pool.Post([&] { next = true; });
    pool.WaitIdle();
    if (!next) std::exit(10);
    if (plat::OutOfMemoryPending()) plat::EndOutOfMemory();  // the frame's look at its end
    std::exit(11);
  };
  auto threadBody = [] {
    auto thread = plat::Thread::Start([] { throw std::bad_alloc(); });
    if (thread) thread->Join();
    std::exit(10);
  };
  // Uncaught: out of a noexcept function (the test's own catch would take it from anywhere else).
  auto uncaught = [] {
    const std::function<void()> fail = [] { throw std::bad_alloc(); };
    [&]() noexcept { fail(); }();
  };
  struct Case {
    const char* where;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a task with a waiter",
       [&] {
         try {
           waiterReturns();
         } catch (const std::bad_alloc&) {
           plat::EndOutOfMemory();
         }
       }},
      {"a task nobody waits for", nobodyWaits},
      {"a thread's body", threadBody},
      {"the main thread, uncaught", uncaught},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(plat::kOutOfMemoryExit),
                "^morivane: out of memory\n$");  // the one line, and nothing else
  }
}

}  // namespace
