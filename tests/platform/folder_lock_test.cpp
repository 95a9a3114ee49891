// The game folder's writer lock: one holder per folder, by whatever name the folder is reached, in this process or
// another, and by a process that cannot read the folder, whatever the case of its save folder; nothing made in the
// folder but its save folder, and that only where no save folder in another case could be there.
#include "platform/folder_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_files.h"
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

// A folder that cannot be opened is not another process's: the program runs unguarded, and the lock says why.
TEST(FolderLock, AFolderThatCannotBeOpenedDoesNotRefuse) {
  testsupport::TempTree tree;
  auto missing = plat::FolderLock::Acquire(tree.Path("missing").string());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->Unguarded(), "cannot open it: No such file or directory");
  EXPECT_NE(plat::FolderLock::Acquire(tree.Path("missing").string()), nullptr);
  EXPECT_FALSE(fs::exists(tree.Path("missing")));
}

// The save folder is found as the files find it, in any case, and made when missing.
TEST(FolderLock, TheSaveFolderIsLockedInTheCaseItHasAndMadeWhenMissing) {
  testsupport::TempTree tree;
  const fs::path spelled = tree.Path("spelled"), bare = tree.Path("bare");
  fs::create_directories(spelled / "Save");
  fs::create_directories(bare);
  for (const fs::path& game : {spelled, bare}) {
    auto lock = plat::FolderLock::Acquire(game.string());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->Unguarded(), "");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(spelled), fs::directory_iterator()), 1) << "no second save folder";
  EXPECT_TRUE(fs::is_directory(bare / "save"));
}

// The user the processes of another owner run as, and its group.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// A process that locks `dir` as the other user (or as this one) and keeps what it got until told to end: its pid,
// and whether it was refused (nullopt: the child failed).
struct Locker {
  pid_t pid = -1;
  int stop = -1;  // closed: the child ends
  std::optional<bool> refused;
  std::string unguarded;
  std::string outOfReach;
};

Locker StartLocker(const fs::path& dir, bool otherUser) {
  int report[2], stop[2];
  if (pipe(report) != 0 || pipe(stop) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    close(stop[1]);
    if (otherUser && (setgroups(0, nullptr) != 0 || setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
                      setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
      _exit(1);
    }
    auto lock = plat::FolderLock::Acquire(dir.string());
    const std::string line = lock == nullptr ? std::string("refused")
                                             : "unguarded " + lock->Unguarded() + "\n" + lock->SaveFolderOutOfReach();
    if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    close(report[1]);
    char c;
    while (read(stop[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(report[1]);
  close(stop[0]);
  Locker locker{pid, stop[1], std::nullopt, "", ""};
  std::string line;
  char buf[256];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
  close(report[0]);
  if (line == "refused") locker.refused = true;
  if (const size_t end = line.find('\n'); line.rfind("unguarded ", 0) == 0 && end != std::string::npos) {
    locker.refused = false;
    locker.unguarded = line.substr(10, end - 10);
    locker.outOfReach = line.substr(end + 1);
  }
  return locker;
}

void EndLocker(Locker& locker) {
  if (locker.pid <= 0) return;
  close(locker.stop);
  waitpid(locker.pid, nullptr, 0);
  locker.pid = -1;
}

// A folder that another user may enter but not read (mode 0311, ours), its save folder theirs: their process cannot
// open the folder for a lock, and meets every other process on the save folder instead, whichever comes first.
TEST(FolderLock, AFolderThatCannotBeReadIsGuardedThroughItsSaveFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  struct Case {
    const char* what;
    bool firstOther, secondOther;
  } cases[] = {
      {"ours first, theirs refused", false, true},
      {"theirs first, ours refused", true, false},
      {"theirs first, theirs again refused", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path game = tree.Path("game");
    fs::create_directories(game / "save");
    ASSERT_EQ(chown((game / "save").c_str(), kOtherUser, kOtherGroup), 0);
    fs::permissions(game, fs::perms(0311));

    Locker first = StartLocker(game, c.firstOther);
    ASSERT_EQ(first.refused, std::optional<bool>(false));
    EXPECT_EQ(first.unguarded, "") << "guarded";
    Locker second = StartLocker(game, c.secondOther);
    EXPECT_EQ(second.refused, std::optional<bool>(true)) << second.unguarded;
    EndLocker(second);
    EndLocker(first);
    Locker after = StartLocker(game, c.secondOther);
    EXPECT_EQ(after.refused, std::optional<bool>(false)) << "free once the first is gone";
    EndLocker(after);
  }
}

// A folder that another user may enter and write but not list (mode 0333, ours), its save folder spelled "SAVE": the
// files of a process that lists the folder write there; theirs, which cannot list it, find no "save". Their lock is
// taken on SAVE all the same, found by trying its spellings, and says it is out of their reach; nothing is made
// beside it, where a "save" would be found first by every process, and take over the writes of the one that came
// first. Without a save folder in any case, theirs makes "save", which every process finds.
TEST(FolderLock, ASaveFolderInAnotherCaseIsFoundWithoutAListingAndNothingIsMadeBesideIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  struct Case {
    const char* what;
    const char* save;  // the save folder there before; null: none
    bool firstOther, secondOther;
  } cases[] = {
      {"ours first, theirs refused", "SAVE", false, true},
      {"theirs first, ours refused", "SAVE", true, false},
      {"theirs first, theirs again refused", "SAVE", true, true},
      {"none yet: theirs first makes it, ours refused", nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path game = tree.Path("game");
    const std::string save = c.save != nullptr ? c.save : "save";
    fs::create_directories(game);
    if (c.save != nullptr) fs::create_directories(game / save);
    fs::permissions(game, fs::perms(0333));
    const auto files = plat::MakePosixFiles(game.string());
    const std::string settings = files->HostPath("save\\Config.dat");
    ASSERT_EQ(settings, (game / save / "Config.dat").string());

    Locker first = StartLocker(game, c.firstOther);
    ASSERT_EQ(first.refused, std::optional<bool>(false));
    EXPECT_EQ(first.unguarded, "") << "guarded";
    EXPECT_EQ(first.outOfReach, c.firstOther && save != "save" ? save : "");
    Locker second = StartLocker(game, c.secondOther);
    EXPECT_EQ(second.refused, std::optional<bool>(true)) << second.unguarded;
    EndLocker(second);
    EndLocker(first);

    EXPECT_EQ(files->HostPath("save\\Config.dat"), settings) << "the first's writes stay where they were";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(game)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{save}) << "nothing made beside it";
  }
}

// Where neither the folder nor a save folder can be opened (the folder another user may enter but not read, without a
// save folder, nor one they may make), the lock holds nothing and says why.
TEST(FolderLock, AFolderWithNeitherLockSaysWhyItIsUnguarded) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  testsupport::TempTree tree;
  const fs::path game = tree.Path("game");
  fs::create_directories(game);
  fs::permissions(game, fs::perms(0311));
  Locker locker = StartLocker(game, true);
  EXPECT_EQ(locker.refused, std::optional<bool>(false));
  EXPECT_EQ(locker.unguarded, "cannot open it: Permission denied; cannot make its save folder: Permission denied");
  EndLocker(locker);
  fs::permissions(game, fs::perms(0755));
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 0) << "nothing made";
}

}  // namespace
