// The ends that a play and the game meet from outside, on the demo: the session's signals and memory that runs out.
// A play removes its private folder on each of them; the game under its out-of-memory box ends on the session's
// signals at once, every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ending.h"
#include "support/address_space.h"
#include "support/child_process.h"
#include "support/sanitized.h"
#include "support/tour_play.h"
#include "support/xvfb.h"

namespace {

using testsupport::CapAddressSpace;
using testsupport::Child;
using testsupport::Eventually;
using testsupport::kSanitized;
using testsupport::SocketBelow;

namespace fs = std::filesystem;

using testsupport::LastLine;
using testsupport::ReadFile;

// Starts `program` in `dir` with the environment of testsupport::ChildEnvironment(extra); standard output and error
// into files, or standard error onto the descriptor `errFd` when one is given. Returns the pid or -1.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
            const std::vector<std::string>& extra, const fs::path& out, const fs::path& err, int errFd = -1) {
  return testsupport::Spawn(program, args, dir, testsupport::ChildEnvironment(extra), err, {}, errFd, out);
}

class SessionEnd : public testsupport::DemoPlay {};

// The story from its first script, long enough to be running when the end comes. A signal may come at any frame;
// memory capped must still be met, so the pages are clicked on to the story's end, each new scene loading pictures and
// sounds (a story waiting for a click allocates nothing).
std::string StoryEvents(bool clicked) {
  std::string events = "script 0206-01-00.s\n";
  if (clicked) {
    for (int i = 0; i < 2000; ++i) events += "frames 30\nclick 400 300\n";
  }
  return events + "frames 100000000\n";
}

// A play ended from outside removes its private folder (its program's lock file and window socket) from TMPDIR: the
// session's signals end it as they end the game, its settings written, with one line and 128 + the signal's number;
// memory that runs out ends it with the box, the line and 4, nothing saved.
TEST_F(SessionEnd, APlayEndedFromOutsideRemovesItsPrivateFolder) {
  struct Case {
    const char* what;
    int signal;  // 0: the address space capped instead
    int code;
    const char* err;  // the last line of standard error
    const char* out;  // the last line of standard output
    bool settingsWritten;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM, "play: ended by SIGTERM", "ended at line 2", true},
      {"SIGINT", SIGINT, 128 + SIGINT, "play: ended by SIGINT", "ended at line 2", true},
      {"SIGHUP", SIGHUP, 128 + SIGHUP, "play: ended by SIGHUP", "ended at line 2", true},
      {"out of memory", 0, plat::kOutOfMemoryExit, "morivane: out of memory", "box Error: Out of memory. -> OK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.signal == 0 && kSanitized) continue;  // the address space cannot be capped
    const fs::path game = CopyDemo(c.what), dir = work_.Path(std::string(c.what) + "-run"), tmp = dir / "tmp";
    fs::create_directories(tmp);
    std::ofstream(dir / "events.txt") << StoryEvents(c.signal == 0);
    Child play(Start(MV_TOOL_PATH, {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake"}, dir,
                     {"TMPDIR=" + tmp.string()}, dir / "out", dir / "err"));
    ASSERT_GT(play.Pid(), 0);
    ASSERT_TRUE(Eventually([&] { return SocketBelow(tmp) || play.Exit(false).has_value(); }));
    ASSERT_TRUE(SocketBelow(tmp)) << ReadFile(dir / "err");
    if (c.signal != 0) {
      kill(play.Pid(), c.signal);
    } else {
      ASSERT_TRUE(CapAddressSpace(0, play.Pid()));
    }
    const std::optional<int> code = play.ExitWithin(std::chrono::seconds(60));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.code) << ReadFile(dir / "err");
    EXPECT_EQ(LastLine(ReadFile(dir / "err")), c.err);
    EXPECT_EQ(LastLine(ReadFile(dir / "out")), c.out);
    // No box before the last: a script, picture or sound refused for memory is not shown as a missing file.
    const std::vector<std::string> out = testsupport::Lines(ReadFile(dir / "out"));
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("box ", 0) == 0; }),
              c.signal == 0 ? 1 : 0)
        << ReadFile(dir / "out");
    EXPECT_TRUE(fs::is_empty(tmp)) << "the play's folder is left";
    EXPECT_EQ(fs::exists(game / "save" / "Config.dat"), c.settingsWritten);
  }
}

// Standard error a pipe that nobody reads, full: a play's out-of-memory ending still ends, at once, with its status;
// the line is dropped.
TEST_F(SessionEnd, TheOutOfMemoryEndingIsNotHeldByAFullStandardError) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's build: its address space cannot be capped";
  const fs::path game = CopyDemo("game"), dir = work_.Path("run");
  fs::create_directories(dir / "tmp");
  std::ofstream(dir / "events.txt") << StoryEvents(true);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(fds[1], block.data(), block.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  Child play(Start(MV_TOOL_PATH, {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake"}, dir,
                   {"TMPDIR=" + (dir / "tmp").string()}, dir / "out", {}, fds[1]));
  close(fds[1]);
  ASSERT_GT(play.Pid(), 0);
  ASSERT_TRUE(Eventually([&] { return SocketBelow(dir / "tmp") || play.Exit(false).has_value(); }));
  ASSERT_TRUE(CapAddressSpace(0, play.Pid()));
  const std::optional<int> code = play.ExitWithin(std::chrono::seconds(10));
  close(fds[0]);
  ASSERT_TRUE(code.has_value()) << "the ending waits for standard error";
  EXPECT_EQ(*code, plat::kOutOfMemoryExit);
  EXPECT_EQ(LastLine(ReadFile(dir / "out")), "box Error: Out of memory. -> OK");
}

// The windows on `display`, one line each (xwininfo's tree).
std::string Windows(const std::string& display) {
  std::string tree;
  if (std::FILE* p = popen(("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) tree += buffer;
    pclose(p);
  }
  return tree;
}

// A box captioned "Error" (the out-of-memory box is the one box of the program's so captioned once its window is up).
bool ErrorBoxUp(const std::string& windows) { return windows.find("\"Error\": ()") != std::string::npos; }
bool GameWindowUp(const std::string& windows) {
  return windows.find("(\"morivane\" \"morivane\")") != std::string::npos;
}

// The game on a display under an address-space limit (ulimit -v) that its start meets: its out-of-memory box comes
// up (or, at times, another box or none: then it is started again, under another limit). With the box up, memory is
// made gone for good (the limit lowered to what the program maps), as at the end of a limit; the session's signals
// then end the program at once, every time, as the out-of-memory ending ends it. The watcher of the signals found the
// box's process through /proc with allocations of its own, which failed there: the signal was ignored.
TEST_F(SessionEnd, TheGameUnderItsOutOfMemoryBoxEndsAtOnceOnTheSessionsSignals) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's build: its address space cannot be limited";
  testsupport::Xvfb x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb";
  if (std::system("command -v xwininfo >/dev/null") != 0) GTEST_SKIP() << "no xwininfo";
  const fs::path game = CopyDemo("game");
  const int limitsMb[] = {200, 180, 220, 160, 240, 200, 180, 220, 160, 240};
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    bool ended = false;
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
      ASSERT_TRUE(Eventually([&] { return !ErrorBoxUp(Windows(x.Display())); })) << "an earlier box stays";
      const fs::path dir = work_.Path("run-" + std::to_string(signal) + "-" + std::to_string(attempt));
      fs::create_directories(dir / "runtime");
      const std::string limit = "ulimit -v " + std::to_string(limitsMb[attempt] * 1000) + " && exec \"$0\"";
      Child program(
          Start("/bin/sh", {"-c", limit, MV_PROGRAM_PATH}, game,
                {"DISPLAY=" + x.Display(), "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + (dir / "runtime").string()},
                "/dev/null", dir / "err"));
      ASSERT_GT(program.Pid(), 0);
      bool up = false;
      for (int i = 0; i < 200 && !up; ++i) {
        const std::string windows = Windows(x.Display());
        up = ErrorBoxUp(windows) && GameWindowUp(windows);
        if (!up && program.ExitWithin(std::chrono::milliseconds(50)).has_value()) break;
      }
      if (!up) continue;  // another box, or an end without one: killed with `program`
      ASSERT_TRUE(CapAddressSpace(0, program.Pid()));
      kill(program.Pid(), signal);
      // Well under a second on a quiet machine; the bound only turns an ignored signal into a failure.
      const std::optional<int> code = program.ExitWithin(std::chrono::seconds(30));
      ASSERT_TRUE(code.has_value()) << "the signal was not heeded";
      EXPECT_EQ(*code, plat::kOutOfMemoryExit);
      EXPECT_EQ(LastLine(ReadFile(dir / "err")), "morivane: out of memory");
      EXPECT_TRUE(Eventually([&] { return !ErrorBoxUp(Windows(x.Display())); })) << "the box stays";
      ended = true;
    }
    ASSERT_TRUE(ended) << "the out-of-memory box never came up";
  }
}

}  // namespace
