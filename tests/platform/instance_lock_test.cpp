// The single-instance lock: one holder at a time, and a second instance's raise request reaches the holder.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_env.h"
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

namespace {

using testsupport::ScopedEnv;

// Without XDG_RUNTIME_DIR the lock goes into a folder of the user's own under the temporary folder; a link planted
// where the lock file goes is not followed, and a folder others may write into is not used at all.
TEST(InstanceLock, WithoutARuntimeFolderTheLockLivesInAPrivateFolderAndFollowsNoLink) {
  testsupport::TempTree tree;
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", tree.Root().c_str());
  const std::string name = "\x83\xC3";
  const std::filesystem::path own = tree.Path("morivane-" + std::to_string(getuid()));

  const std::string dir = plat::InstanceLock::DefaultDirectory();
  ASSERT_EQ(dir, own.string());
  EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all, std::filesystem::perms(0700));
  {
    auto first = plat::InstanceLock::Acquire(dir, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plat::InstanceLock::Acquire(dir, name), nullptr) << "the private folder holds a working lock";
  }

  // A link in place of the lock file, pointing at a file that does not exist yet: nothing is made there, and the
  // program runs (unguarded) rather than refusing.
  std::filesystem::path lockFile;
  for (const auto& e : std::filesystem::directory_iterator(own))
    if (e.path().extension() == ".lock") lockFile = e.path();
  ASSERT_FALSE(lockFile.empty());
  std::filesystem::remove(lockFile);
  const std::filesystem::path target = tree.Path("elsewhere/victim");
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::create_symlink(target, lockFile);
  auto planted = plat::InstanceLock::Acquire(dir, name);
  EXPECT_NE(planted, nullptr);
  EXPECT_FALSE(std::filesystem::exists(target)) << "a file was made at the link's target";
  EXPECT_FALSE(std::filesystem::exists(target.parent_path() / ".victim.lock"));
  planted.reset();

  // The same folder opened to others: not used.
  std::filesystem::permissions(own, std::filesystem::perms(0777));
  EXPECT_EQ(plat::InstanceLock::DefaultDirectory(), "");
  auto unguarded = plat::InstanceLock::Acquire("", name);
  EXPECT_NE(unguarded, nullptr);
  EXPECT_NE(plat::InstanceLock::Acquire("", name), nullptr) << "no folder: no lock, and no refusal";
  EXPECT_FALSE(plat::InstanceLock::AskToRaise("", name));
}

}  // namespace
