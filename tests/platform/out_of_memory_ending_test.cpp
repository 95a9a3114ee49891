// The out-of-memory ending's last step: its line on a standard error that cannot take it (the ending still ends, at
// once, with its status; the line is dropped rather than waited for), and the paths it removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ending.h"
#include "platform/posix/host_output.h"
#include "platform/posix/own_temp.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

namespace {

// The status of a child that runs the ending with `err` as its standard error; empty when it has not ended within ten
// seconds (it is then killed).
std::optional<int> EndingStatus(int err) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err, STDERR_FILENO);
    plat::EndOutOfMemory();
  }
  if (pid < 0) return std::nullopt;
  return testsupport::Child(pid).ExitWithin(std::chrono::seconds(10));
}

TEST(OutOfMemoryLine, AStandardErrorThatCannotTakeTheLineDoesNotHoldTheEnding) {
  testsupport::TempTree tree;
  struct Case {
    const char* what;
    // The descriptor the child writes to, made ready; the reader's end where the case keeps one.
    std::function<int(int& reader)> make;
    bool lineKept;
  };
  const Case cases[] = {
      {"a pipe that nobody reads, full",
       [](int& reader) {
         int fds[2];
         if (pipe2(fds, O_CLOEXEC) != 0) return -1;
         fcntl(fds[1], F_SETFL, O_NONBLOCK);
         const std::string block(4096, 'x');
         while (write(fds[1], block.data(), block.size()) > 0) {
         }
         fcntl(fds[1], F_SETFL, 0);
         reader = fds[0];
         return fds[1];
       },
       false},
      {"a pipe whose reader is gone",
       [](int& reader) {
         int fds[2];
         if (pipe2(fds, O_CLOEXEC) != 0) return -1;
         close(fds[0]);
         reader = -1;
         return fds[1];
       },
       false},
      {"a file",
       [&tree](int& reader) {
         reader = -1;
         return open(tree.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int reader = -1;
    const int err = c.make(reader);
    ASSERT_GE(err, 0);
    const std::optional<int> status = EndingStatus(err);
    close(err);
    if (reader >= 0) close(reader);
    EXPECT_EQ(status, std::optional<int>(plat::kOutOfMemoryExit)) << "empty: the ending waited for standard error";
    if (c.lineKept) {
      EXPECT_EQ(tree.Read("err"), "morivane: out of memory\n");
    }
  }
}

// What the ending removes, made in a child that then ends: temporaries of this process's own while they exist (made
// through CreateOwnTemp, by path or from a folder held open), a folder of files named for it; not a temporary that
// was renamed into place, a path taken back, nor anything else beside them.
TEST(OutOfMemoryEnding, RemovesWhatWasNamedForItAndNothingElse) {
  namespace fs = std::filesystem;
  testsupport::TempTree tree;
  const fs::path root = tree.Root();
  for (const char* dir : {"save", "private"}) fs::create_directories(root / dir);
  for (const char* file : {"save/Config.dat", "save/other.tmp", "private/lock", "private/socket", "kept"}) {
    tree.Write(file, "old");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    std::string temp;
    // A temporary left as it is (a staged write), one from the folder held open, one renamed into place.
    if (plat::CreateOwnTemp((root / "save/Config.dat").string(), temp) < 0) _exit(20);
    const int held = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0 || plat::CreateOwnTemp(held, "save/Config.dat", temp) < 0) _exit(21);
    std::string failure;
    auto out = plat::HostOutput::Create((root / "save/written").string(), failure);
    if (!out || !out->Write({reinterpret_cast<const uint8_t*>("new"), 3}) || !out->Commit(failure)) _exit(22);
    plat::RemoveAtOutOfMemoryExit((root / "private").string());
    plat::RemoveAtOutOfMemoryExit((root / "kept").string());
    plat::CancelRemoveAtOutOfMemoryExit((root / "kept").string());
    plat::EndOutOfMemory();
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(testsupport::Child(pid).ExitWithin(std::chrono::seconds(30)), std::optional<int>(plat::kOutOfMemoryExit));
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    left.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"kept", "save", "save/Config.dat", "save/other.tmp", "save/written"}));
  EXPECT_EQ(tree.Read("save/written"), "new");
}

// Writers on other threads making, renaming and removing temporary files as fast as they can while the ending comes:
// not one is left, however their steps fall against the ending's.
TEST(OutOfMemoryEnding, LeavesNoTemporaryOfWritersBusyMeanwhile) {
  namespace fs = std::filesystem;
  testsupport::TempTree tree;
  const fs::path root = tree.Root();
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const fs::path dir = root / std::to_string(run);
    fs::create_directories(dir);
    const pid_t pid = fork();
    if (pid == 0) {
      for (int w = 0; w < 6; ++w) {
        std::thread([dir, w] {
          const std::string target = (dir / ("file" + std::to_string(w))).string();
          for (int i = 0;; ++i) {
            std::string temp;
            const int fd = plat::CreateOwnTemp(target, temp);
            if (fd < 0) continue;
            close(fd);
            if (i % 2 == 0) {
              if (rename(temp.c_str(), target.c_str()) == 0) plat::CancelRemoveAtOutOfMemoryExit(temp);
            } else {
              unlink(temp.c_str());
              plat::CancelRemoveAtOutOfMemoryExit(temp);
            }
          }
        }).detach();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + run * 5));
      plat::EndOutOfMemory();
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(testsupport::Child(pid).ExitWithin(std::chrono::seconds(60)), std::optional<int>(plat::kOutOfMemoryExit));
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

}  // namespace
