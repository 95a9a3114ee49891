// Threads and the counting notifier: no post is lost, quit wins, a thread may drop its own handle.
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/address_space.h"

namespace {

TEST(NotifierTest, CountsEveryPostAndQuitWinsOverPendingCounts) {
  plat::Notifier n;
  n.Post(3);
  n.Post();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n.Wait(), plat::Notifier::Wake::Notify);
  n.Post(2);
  n.PostQuit();
  EXPECT_EQ(n.Wait(), plat::Notifier::Wake::Quit);
  EXPECT_EQ(n.Wait(), plat::Notifier::Wake::Quit);  // quit stays
}

TEST(NotifierTest, ClearDropsPendingCounts) {
  plat::Notifier n;
  n.Post(5);
  n.Clear();
  n.Post(1);
  EXPECT_EQ(n.Wait(), plat::Notifier::Wake::Notify);
  std::atomic<int> woken = 0;
  auto t = plat::Thread::Start([&] {
    while (n.Wait() == plat::Notifier::Wake::Notify) ++woken;
  });
  n.WaitIdle();
  EXPECT_EQ(woken.load(), 0);
  n.PostQuit();
  t->Join();
}

TEST(NotifierTest, ClearStartsANewEpochThatLaterCountsCarry) {
  plat::Notifier n;
  n.Post(2);
  uint64_t before = 0;
  ASSERT_EQ(n.Wait(before), plat::Notifier::Wake::Notify);
  EXPECT_EQ(before, n.Epoch());
  n.Clear();  // drops the second count; the one taken above now belongs to the past
  EXPECT_NE(before, n.Epoch());
  n.Post();
  uint64_t after = 0;
  ASSERT_EQ(n.Wait(after), plat::Notifier::Wake::Notify);
  EXPECT_EQ(after, n.Epoch());
}

TEST(NotifierTest, WaiterSeesEveryPostAcrossThreadsAndWaitIdleSettles) {
  plat::Notifier n;
  std::atomic<int> woken = 0;
  auto t = plat::Thread::Start([&] {
    while (n.Wait() == plat::Notifier::Wake::Notify) ++woken;
  });
  int posted = 0;
  for (int round = 1; round <= 50; ++round) {
    n.Post(round % 3 + 1);
    posted += round % 3 + 1;
    n.Post();
    ++posted;
    if (round % 10 == 0) {
      n.WaitIdle();
      EXPECT_EQ(woken.load(), posted);
    }
  }
  n.WaitIdle();
  EXPECT_EQ(woken.load(), posted);
  n.PostQuit();
  t->Join();
}

TEST(ThreadTest, JoinsRunsBodyAndKnowsItsOwnThread) {
  std::unique_ptr<plat::Thread> t;
  std::atomic<bool> current = false;
  plat::Notifier started;
  t = plat::Thread::Start([&] {
    started.Wait();
    current = t->IsCurrent();
  });
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->IsCurrent());
  started.Post();
  t->Join();
  EXPECT_TRUE(current.load());
  t->Join();  // a second join is harmless
}

TEST(ThreadTest, ThreadDeletingItsOwnHandleDoesNotWaitForItself) {
  plat::Notifier done;
  plat::Thread* raw = nullptr;
  plat::Notifier ready;
  auto owned = plat::Thread::Start([&] {
    ready.Wait();
    delete raw;  // as a buffer destroyed on its own feeder
    done.Post();
  });
  raw = owned.release();
  ready.Post();
  EXPECT_EQ(done.Wait(), plat::Notifier::Wake::Notify);
}

// System threads are kept for later bodies: a body still gets a thread of its own however many run at once, what it
// holds is gone when Join returns, and a handle whose body ended is not current on the thread that runs the next one.
TEST(ThreadTest, BodiesRunOnThreadsOfTheirOwnWhetherKeptOrNew) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // More at once than are ever kept: each waits until all have started.
    constexpr int kAtOnce = 24;
    std::atomic<int> started = 0;
    std::vector<std::unique_ptr<plat::Thread>> threads;
    for (int i = 0; i < kAtOnce; ++i) {
      threads.push_back(plat::Thread::Start([&] {
        ++started;
        while (started.load() < kAtOnce) std::this_thread::yield();
      }));
      ASSERT_NE(threads.back(), nullptr);
    }
    for (auto& t : threads) t->Join();
    EXPECT_EQ(started.load(), kAtOnce);

    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    std::unique_ptr<plat::Thread> first = plat::Thread::Start([held = std::move(held)] { (void)*held; });
    first->Join();
    EXPECT_TRUE(watch.expired()) << "what the body held outlived Join";

    std::atomic<bool> firstCurrent = true, secondCurrent = false;
    std::unique_ptr<plat::Thread> second;
    plat::Notifier go;
    second = plat::Thread::Start([&] {
      go.Wait();
      firstCurrent = first->IsCurrent();
      secondCurrent = second->IsCurrent();
    });
    go.Post();
    second->Join();
    EXPECT_FALSE(firstCurrent.load());
    EXPECT_TRUE(secondCurrent.load());

    plat::Notifier ran;
    plat::Thread::Start([&] { ran.Post(); })->Detach();
    EXPECT_EQ(ran.Wait(), plat::Notifier::Wake::Notify);
  }
}

// A thread that the system refuses (no room for its stack under an address-space limit) is a failed allocation, at
// once, however it is started: std::bad_alloc, not std::system_error, and no handle that would wait at its end for a
// body that never ran; RunAlongside throws it after the helpers it started, its own share not done.
TEST(ThreadDeathTest, AThreadThatCannotBeStartedIsAFailedAllocation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Start {
    const char* how;
    std::function<void()> start;
  };
  std::atomic<int> shares = 0;
  const Start starts[] = {
      {"plat::Thread", [] { plat::Thread::Start([] {}); }},
      {"StartSystemThread", [] { plat::StartSystemThread([] {}).join(); }},
      {"RunAlongside", [&] { plat::RunAlongside(2, [&] { ++shares; }); }},
  };
  auto startUnderALimit = [&](const Start& s) {
    // A watchdog, started while threads still can be: a wait that never ends ends the child with its own status.
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::seconds(20));
      _exit(9);
    }).detach();
    // A little heap left, not the megabytes of a thread's stack.
    if (!testsupport::CapAddressSpace(2 << 20)) _exit(8);
    try {
      s.start();
    } catch (const std::bad_alloc&) {
      _exit(shares == 0 ? 0 : 2);
    } catch (...) {
      _exit(3);
    }
    _exit(1);
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.how);
    EXPECT_EXIT(startUnderALimit(s), ::testing::ExitedWithCode(0), "");
  }
}

// RunAlongside runs the work on the caller and on every helper, and throws on what one of them threw once all have
// returned.
TEST(ThreadTest, RunAlongsideRunsEveryShareAndThrowsOnTheFirstFailureAfterAll) {
  std::atomic<int> shares = 0;
  plat::RunAlongside(3, [&] { ++shares; });
  EXPECT_EQ(shares.load(), 4);
  std::atomic<int> returned = 0;
  std::atomic<bool> thrown = false;
  try {
    plat::RunAlongside(3, [&] {
      if (!thrown.exchange(true)) {
        ++returned;
        throw std::runtime_error("first");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++returned;
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
    EXPECT_EQ(returned.load(), 4) << "thrown on before every share returned";
  }
}

TEST(ThreadTest, GuardIsReentrant) {
  plat::Guard g;
  g.Enter();
  g.Enter();
  g.Leave();
  g.Leave();
  std::atomic<bool> entered = false;
  auto t = plat::Thread::Start([&] {
    g.Enter();
    entered = true;
    g.Leave();
  });
  t->Join();
  EXPECT_TRUE(entered.load());
}

}  // namespace
