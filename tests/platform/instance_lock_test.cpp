// The single-instance lock: one holder at a time, and a second instance's raise request reaches the holder.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_tree.h"

namespace {

TEST(InstanceLock, SecondAcquireConflictsAndRaiseReachesTheHolder) {
  testsupport::TempTree tree;
  const std::string dir = tree.Root().string();
  const std::string name = "\x83\xC3";
  auto first = plat::InstanceLock::Acquire(dir, name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plat::InstanceLock::Acquire(dir, name), nullptr);
  EXPECT_NE(plat::InstanceLock::Acquire(dir, "other"), nullptr) << "another name is another lock";

  EXPECT_FALSE(first->RaiseRequested());
  EXPECT_TRUE(plat::InstanceLock::AskToRaise(dir, name));
  EXPECT_TRUE(plat::InstanceLock::AskToRaise(dir, name));
  EXPECT_TRUE(first->RaiseRequested());
  EXPECT_FALSE(first->RaiseRequested()) << "both requests are answered by one raise";

  first.reset();
  auto again = plat::InstanceLock::Acquire(dir, name);
  EXPECT_NE(again, nullptr) << "the lock is free once its holder is gone";
  EXPECT_FALSE(plat::InstanceLock::AskToRaise(dir, "nobody")) << "no holder, nobody to ask";
}

}  // namespace

namespace {

TEST(InstanceLock, ALockThatCannotBeMadeDoesNotCountAsAnotherInstance) {
  // Only a lock held by another process refuses the start; a lock file that cannot be made leaves the program
  // running unguarded, as a mutex that cannot be created did.
  testsupport::TempTree tree;
  const std::string dir = tree.Path("missing/folder").string();
  auto first = plat::InstanceLock::Acquire(dir, "\x83\xC3");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->RaiseRequested());
}

}  // namespace
