// The ends that a play and the game meet from outside, on the demo: the session's signals and memory that runs out.
// A play removes its private folder on each of them; the game under its out-of-memory box ends on the session's
// signals at once, every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory.h"
#include "support/sanitized.h"
#include "support/tour_play.h"
#include "support/xvfb.h"

extern char** environ;

namespace {

using testsupport::kSanitized;

namespace fs = std::filesystem;

using testsupport::ReadFile;

// A process of the test's, started in `dir` with this environment less the variables that choose a display, a sound
// driver or the temporary and runtime folders, plus `extra`; standard output and error into files, or standard error
// onto the descriptor `errFd` when one is given. Killed when the test leaves it running.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
          const std::vector<std::string>& extra, const fs::path& out, const fs::path& err, int errFd = -1) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      if (v.rfind("SDL_", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("DISPLAY=", 0) != 0 &&
          v.rfind("TMPDIR=", 0) != 0) {
        env.push_back(v);
      }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit status (128 + the signal for one that a signal ended) once it has ended, waiting at most `wait`.
  std::optional<int> Exit(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // reaped: the number may be another process's from now on
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  pid_t pid_ = -1;
};

// Polls for at most a minute (the machine is shared).
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 6000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// Whether a socket lies in `dir` or a folder below it: the program's window socket, made after the folder's lock.
bool SocketBelow(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().extension() == ".sock") return true;
  }
  return false;
}

// The process's address space capped at what it maps now: memory is gone from here on, as at the end of an
// address-space limit.
bool CapAddressSpace(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) != 0) continue;
    const rlim_t bytes = std::stoull(line.substr(7)) * 1024;
    const rlimit cap{bytes, bytes};
    return prlimit(pid, RLIMIT_AS, &cap, nullptr) == 0;
  }
  return false;
}

std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = testsupport::Lines(text);
  return lines.empty() ? std::string() : lines.back();
}

class SessionEnd : public testsupport::DemoPlay {};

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
    // The story from its first script, long enough to be running when the end comes.
    std::ofstream(dir / "events.txt") << "script 0206-01-00.s\nframes 100000000\n";
    Process play(MV_TOOL_PATH, {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake"}, dir,
                 {"TMPDIR=" + tmp.string()}, dir / "out", dir / "err");
    ASSERT_GT(play.Pid(), 0);
    ASSERT_TRUE(Eventually([&] { return SocketBelow(tmp) || play.Exit(std::chrono::milliseconds(0)).has_value(); }));
    ASSERT_TRUE(SocketBelow(tmp)) << ReadFile(dir / "err");
    if (c.signal != 0) {
      kill(play.Pid(), c.signal);
    } else {
      ASSERT_TRUE(CapAddressSpace(play.Pid()));
    }
    const std::optional<int> code = play.Exit(std::chrono::seconds(60));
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
  std::ofstream(dir / "events.txt") << "script 0206-01-00.s\nframes 100000000\n";
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(fds[1], block.data(), block.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  Process play(MV_TOOL_PATH, {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake"}, dir,
               {"TMPDIR=" + (dir / "tmp").string()}, dir / "out", {}, fds[1]);
  close(fds[1]);
  ASSERT_GT(play.Pid(), 0);
  ASSERT_TRUE(
      Eventually([&] { return SocketBelow(dir / "tmp") || play.Exit(std::chrono::milliseconds(0)).has_value(); }));
  ASSERT_TRUE(CapAddressSpace(play.Pid()));
  const std::optional<int> code = play.Exit(std::chrono::seconds(10));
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
      Process program(
          "/bin/sh", {"-c", limit, MV_PROGRAM_PATH}, game,
          {"DISPLAY=" + x.Display(), "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + (dir / "runtime").string()},
          "/dev/null", dir / "err");
      ASSERT_GT(program.Pid(), 0);
      bool up = false;
      for (int i = 0; i < 200 && !up; ++i) {
        const std::string windows = Windows(x.Display());
        up = ErrorBoxUp(windows) && GameWindowUp(windows);
        if (!up && program.Exit(std::chrono::milliseconds(50)).has_value()) break;
      }
      if (!up) continue;  // another box, or an end without one: killed with `program`
      ASSERT_TRUE(CapAddressSpace(program.Pid()));
      const auto sent = std::chrono::steady_clock::now();
      kill(program.Pid(), signal);
      const std::optional<int> code = program.Exit(std::chrono::seconds(2));
      ASSERT_TRUE(code.has_value()) << "the signal was not heeded within 2 s";
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
      EXPECT_EQ(*code, plat::kOutOfMemoryExit);
      EXPECT_EQ(LastLine(ReadFile(dir / "err")), "morivane: out of memory");
      EXPECT_TRUE(Eventually([&] { return !ErrorBoxUp(Windows(x.Display())); })) << "the box stays";
      ended = true;
    }
    ASSERT_TRUE(ended) << "the out-of-memory box never came up";
  }
}

}  // namespace
