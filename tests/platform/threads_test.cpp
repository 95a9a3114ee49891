// Threads and the counting notifier: no post is lost, quit wins, a thread may drop its own handle.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>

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
