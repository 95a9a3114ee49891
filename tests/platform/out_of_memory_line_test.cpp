// The out-of-memory ending's line on a standard error that cannot take it: the ending still ends, at once, with its
// status; the line is dropped rather than waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/memory.h"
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

}  // namespace
