// The game folder's writer lock: one holder per folder, by whatever name the folder is reached, in this process or
// another; nothing made in the folder.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Whether a forked process finds the folder's lock held.
bool HeldForAnotherProcess(const fs::path& dir) {
  const pid_t pid = fork();
  if (pid == 0) _exit(plat::FolderLock::Acquire(dir.string()) == nullptr ? 1 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(FolderLock, OneHolderPerFolderWhateverItsName) {
  testsupport::TempTree tree;
  const fs::path game = tree.Path("game"), other = tree.Path("other");
  fs::create_directories(game / "save");
  fs::create_directories(other);
  fs::create_directory_symlink(game, tree.Path("link"));

  auto first = plat::FolderLock::Acquire(game.string());
  ASSERT_NE(first, nullptr);
  const std::string names[] = {game.string(), (game / "save" / "..").string(), tree.Path("link").string(),
                               game.string() + "/"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(plat::FolderLock::Acquire(name), nullptr) << "a second open in this process is refused too";
  }
  EXPECT_TRUE(HeldForAnotherProcess(game));
  EXPECT_NE(plat::FolderLock::Acquire(other.string()), nullptr) << "another folder is another lock";
  EXPECT_FALSE(HeldForAnotherProcess(other));

  first.reset();
  EXPECT_FALSE(HeldForAnotherProcess(game)) << "free once its holder is gone";
  EXPECT_NE(plat::FolderLock::Acquire(tree.Path("link").string()), nullptr);
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 1) << "nothing made beside save/";
}

// A folder that cannot be opened is not another process's: the program runs unguarded.
TEST(FolderLock, AFolderThatCannotBeOpenedDoesNotRefuse) {
  testsupport::TempTree tree;
  auto missing = plat::FolderLock::Acquire(tree.Path("missing").string());
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(plat::FolderLock::Acquire(tree.Path("missing").string()), nullptr);
}

}  // namespace
