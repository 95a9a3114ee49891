// What a play meets outside the game: a temporary folder of any kind, standard output that fails or that nobody
// reads, the session's end during its last writes, files it cannot write, and a folder without the game. Each ends
// with one line and its exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "harness/player.h"
#include "platform/process_setup.h"
#include "support/child_process.h"
#include "support/own_temps.h"
#include "support/tour_play.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::Child;
using testsupport::Eventually;
using testsupport::LastLine;
using testsupport::ReadFile;

// This process's environment for a child, its TMPDIR as given (nullopt: none at all) and its runtime folder its own.
std::vector<std::string> Environment(const std::optional<std::string>& tmpdir, const fs::path& runtime) {
  std::vector<std::string> env = testsupport::ChildEnvironment({"XDG_RUNTIME_DIR=" + runtime.string()});
  env.erase(std::remove_if(env.begin(), env.end(), [](const std::string& v) { return v.rfind("TMPDIR=", 0) == 0; }),
            env.end());
  if (tmpdir) env.push_back("TMPDIR=" + *tmpdir);
  return env;
}

// Starts `argv` in `dir` with standard output onto the descriptor `outFd` and standard error into `errFile`.
pid_t SpawnOnto(std::vector<std::string> argv, const fs::path& dir, std::vector<std::string> env, int outFd,
                const fs::path& errFile) {
  std::vector<char*> args = testsupport::Pointers(argv), envp = testsupport::Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::vector<std::string> PlayArgs(const fs::path& game, const fs::path& events, std::vector<std::string> more = {}) {
  std::vector<std::string> args{MV_TOOL_PATH, "play", game.string(), events.string(), "--glyphs", "fake"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Whether a user without rights of their own may walk to `dir`.
bool OthersReach(const fs::path& dir) {
  for (fs::path p = dir; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    std::error_code ec;
    if ((fs::status(p, ec).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
  }
  return true;
}

class PlayOutput : public testsupport::DemoPlay {};

// Whatever TMPDIR holds, a play ends with its line and code: one that names no folder (unset, empty, missing, a file)
// is passed over for /tmp as the C library passes it over; one that cannot be written refuses the play, saying why. A
// current folder that is gone refuses a game folder named from it.
TEST_F(PlayOutput, AnyTemporaryFolderOrCurrentFolderGivesALineAndItsCode) {
  const fs::path game = CopyDemo("game"), root = work_.Root(), runtime = root / "runtime";
  fs::create_directories(runtime);
  work_.Write("events.txt", "frames 3\nstate\n");
  work_.Write("a-file", "not a folder");
  work_.MakeDir("unwritable");
  fs::permissions(root / "unwritable", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string played = "frame=3 ms=50 mode=Logo script=- pc=- message=0 bgm=-\n";
  struct Case {
    const char* what;
    std::optional<std::string> tmpdir;
    bool cwdGone;  // the play started in a folder removed under it, on the game folder "."
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {"TMPDIR unset", std::nullopt, false, 0, played, ""},
      {"TMPDIR missing", (root / "no-such-folder").string(), false, 0, played, ""},
      {"TMPDIR a file", (root / "a-file").string(), false, 0, played, ""},
      {"TMPDIR empty", "", false, 0, played, ""},
      {"TMPDIR unwritable", (root / "unwritable").string(), false, 2, "",
       "play: cannot make a temporary folder for the program's lock in " + (root / "unwritable").string() +
           ": Permission denied\n"},
      {"current folder gone", (root / "runtime").string(), true, 2, "",
       "play: the game folder . cannot be used: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = PlayArgs(c.cwdGone ? fs::path(".") : game, root / "events.txt");
    fs::path dir = root;
    if (c.cwdGone) {
      dir = root / "gone";
      fs::create_directories(dir);
      argv.insert(argv.begin(), {"/bin/sh", "-c", "rmdir \"$PWD\" && exec \"$0\" \"$@\""});
    }
    // Root writes anywhere: the play runs as another user, for whom the folder is read-only, and who must reach the
    // game and the events.
    if (c.code == 2 && !c.cwdGone && geteuid() == 0) {
      if (!OthersReach(root)) {
        std::printf("skipped \"%s\": %s is not open to other users\n", c.what, root.c_str());
        continue;
      }
      argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const int out = open((root / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    Child play(SpawnOnto(argv, dir, Environment(c.tmpdir, runtime), out, root / "err"));
    close(out);
    ASSERT_GT(play.Pid(), 0);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = play.Exit(false)).has_value(); }));
    EXPECT_EQ(*code, c.code) << ReadFile(root / "err");
    EXPECT_EQ(ReadFile(root / "out"), c.out);
    EXPECT_EQ(ReadFile(root / "err"), c.err);
  }
}

// Standard output that cannot be written stops the play at once: the line says why and the code is 1, the program
// ended as at any end (its settings written where the disk takes them).
TEST_F(PlayOutput, StandardOutputThatCannotBeWrittenEndsThePlayWithWhy) {
  const fs::path root = work_.Root(), runtime = root / "runtime";
  fs::create_directories(runtime);
  // Over 512 bytes of lines before the long run, so that a file-size limit of one block is met.
  work_.Write("events.txt", "frames 2\n" + Repeated("state\n", 20) + "frames 100000\nstate\n");
  enum class Output { Full, ClosedPipe, LimitedFile };
  struct Case {
    const char* what;
    Output output;
    const char* err;  // the last line of standard error
    bool settings;    // written at the end
  };
  const Case cases[] = {
      {"/dev/full", Output::Full, "play: cannot write to standard output: No space left on device", true},
      {"a pipe whose reader is gone", Output::ClosedPipe, "play: cannot write to standard output: Broken pipe", true},
      {"a file past the file-size limit", Output::LimitedFile, "play: cannot write to standard output: File too large",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path game = CopyDemo("game-" + std::to_string(static_cast<int>(c.output)));
    std::vector<std::string> argv = PlayArgs(game, root / "events.txt");
    int out = -1;
    if (c.output == Output::Full) {
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (c.output == Output::ClosedPipe) {
      int fds[2];
      ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
      close(fds[0]);
      out = fds[1];
    } else {
      out = open((root / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""});
    }
    ASSERT_GE(out, 0);
    Child play(SpawnOnto(argv, root, Environment(runtime.string(), runtime), out, root / "err"));
    close(out);
    ASSERT_GT(play.Pid(), 0);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = play.Exit(false)).has_value(); }));
    EXPECT_EQ(*code, 1) << ReadFile(root / "err");
    EXPECT_EQ(LastLine(ReadFile(root / "err")), c.err);
    EXPECT_EQ(fs::exists(game / "save" / "Config.dat"), c.settings);
    EXPECT_TRUE(fs::is_empty(runtime)) << "the play's folder is left";
  }
}

// A reader that stopped reading holds no play past the session's end: the lines not written are dropped, the program
// ends as the game ends at the session's end (its settings written) and the play says so with 128 + the signal.
TEST_F(PlayOutput, TheSessionsSignalsEndAPlayWhoseReaderStoppedReading) {
  const fs::path root = work_.Root(), runtime = root / "runtime";
  fs::create_directories(runtime);
  work_.Write("events.txt", "script 0206-01-00.s\n" + Repeated("frames 1\nstate\n", 5000));
  const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal, name] : signals) {
    SCOPED_TRACE(name);
    const fs::path game = CopyDemo("game-" + std::to_string(signal));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ASSERT_GT(fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);  // full after a few dozen lines
    Child play(SpawnOnto(PlayArgs(game, root / "events.txt"), root, Environment(runtime.string(), runtime), fds[1],
                         root / "err"));
    close(fds[1]);
    ASSERT_GT(play.Pid(), 0);
    // Full, with lines still to come: the play waits for a reader who never reads.
    ASSERT_TRUE(Eventually([&] {
      int queued = 0;
      return (ioctl(fds[0], FIONREAD, &queued) == 0 && queued > 4096 - 100) || play.Exit(false).has_value();
    }));
    kill(play.Pid(), signal);
    const std::optional<int> code = play.ExitWithin(std::chrono::seconds(60));
    close(fds[0]);
    ASSERT_TRUE(code.has_value()) << "the play stays in its write";
    EXPECT_EQ(*code, 128 + signal) << ReadFile(root / "err");
    EXPECT_EQ(LastLine(ReadFile(root / "err")), std::string("play: ended by ") + name);
    EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u);
    EXPECT_TRUE(fs::is_empty(runtime)) << "the play's folder is left";
  }
}

// The session's end met after the last frame, while the audio is written or the program ends: the play still ends
// by it, and the audio file is whole or not there at all (and then said), no temporary file left beside it.
TEST_F(PlayOutput, TheSessionsEndDuringTheLastWritesLeavesTheAudioWholeOrAbsent) {
  const fs::path root = work_.Root(), runtime = root / "runtime", wav = root / "audio" / "a.wav";
  fs::create_directories(runtime);
  fs::create_directories(wav.parent_path());
  work_.Write("events.txt", "frames 3000\nstate\n");
  const fs::path game = CopyDemo("game");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Child play(SpawnOnto(PlayArgs(game, root / "events.txt", {"--audio", wav.string()}), root,
                       Environment(runtime.string(), runtime), fds[1], root / "err"));
  close(fds[1]);
  ASSERT_GT(play.Pid(), 0);
  std::FILE* out = fdopen(fds[0], "r");
  ASSERT_NE(out, nullptr);
  char line[256];
  const bool stated = std::fgets(line, sizeof line, out) != nullptr;
  kill(play.Pid(), SIGTERM);
  std::fclose(out);
  ASSERT_TRUE(stated) << ReadFile(root / "err");
  EXPECT_EQ(std::string(line).rfind("frame=3000 ", 0), 0u) << line;
  const std::optional<int> code = play.ExitWithin(std::chrono::seconds(60));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 128 + SIGTERM) << ReadFile(root / "err");
  const std::string err = ReadFile(root / "err");
  EXPECT_EQ(LastLine(err), "play: ended by SIGTERM");
  if (fs::exists(wav)) {
    // 3000 frames are 50 s of 44,100 Hz 16-bit stereo, after the 44-byte head.
    EXPECT_EQ(fs::file_size(wav), 44u + 50u * 44100 * 4);
    EXPECT_EQ(err, "play: ended by SIGTERM\n");
  } else {
    EXPECT_EQ(err, "play: " + wav.string() + " was not written: the session ended\nplay: ended by SIGTERM\n");
  }
  EXPECT_TRUE(testsupport::OwnTempsOf(wav).empty());
  EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u);
}

// A file of the play begun after the session's end is dropped whole: no file, no temporary file.
TEST(PlayOutputDeathTest, AFileWrittenAfterTheSessionsEndIsDroppedWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempTree tree;
  const fs::path wav = tree.Path("a.wav");
  const auto writeAfterTheEnd = [&] {
    plat::CatchSessionEndSignals();
    raise(SIGTERM);
    std::string failure;
    const std::vector<int16_t> samples(size_t(44100) * 2 * 20, 1000);  // 20 s: many pieces
    const bool dropped = harness::WriteWav(wav, samples, failure) == harness::FileWrite::Dropped;
    std::exit(dropped && failure.empty() && !fs::exists(wav) && testsupport::OwnTempsOf(wav).empty() ? 0 : 1);
  };
  EXPECT_EXIT(writeAfterTheEnd(), ::testing::ExitedWithCode(0), "");
}

// A shot or the audio that cannot be written stops the play with the system's reason, and leaves no part of it.
TEST_F(PlayOutput, AShotOrTheAudioThatCannotBeWrittenSaysWhy) {
  const fs::path root = work_.Root(), runtime = root / "runtime";
  fs::create_directories(runtime);
  work_.Write("a-file", "in the way");
  struct Case {
    const char* what;
    const char* events;
    std::vector<std::string> args;
    int limit;        // ulimit -f in blocks of 512 bytes, 0 for none
    std::string err;  // a line of standard error
    fs::path output;  // the file that is not there afterwards
  };
  const fs::path shots = root / "shots", wav = root / "a.wav";
  const Case cases[] = {
      {"a shot past the file-size limit",
       "frames 1\nshot s.pam\nstate\n",
       {"--out", shots.string()},
       100,
       "line 2: cannot write " + (shots / "s.pam").string() + ": File too large",
       shots / "s.pam"},
      {"a shot below a file",
       "frames 1\nshot s.png\n",
       {"--out", (root / "a-file" / "shots").string()},
       0,
       "line 2: cannot make the folder " + (root / "a-file" / "shots").string() + ": Not a directory",
       root / "a-file" / "shots" / "s.png"},
      {"the audio past the file-size limit",
       "frames 60\n",
       {"--audio", wav.string()},
       100,
       "play: cannot write " + wav.string() + ": File too large",
       wav},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(shots);
    const fs::path game = CopyDemo(std::string("game-") + std::to_string(&c - cases));
    work_.Write("events.txt", c.events);
    std::vector<std::string> argv = PlayArgs(game, root / "events.txt", c.args);
    if (c.limit != 0) {
      argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -f " + std::to_string(c.limit) + " && exec \"$0\" \"$@\""});
    }
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child play(SpawnOnto(argv, root, Environment(runtime.string(), runtime), out, root / "err"));
    close(out);
    ASSERT_GT(play.Pid(), 0);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = play.Exit(false)).has_value(); }));
    EXPECT_EQ(*code, 1);
    const std::vector<std::string> err = testsupport::Lines(ReadFile(root / "err"));
    EXPECT_NE(std::find(err.begin(), err.end(), c.err), err.end()) << ReadFile(root / "err");
    EXPECT_FALSE(fs::exists(c.output));
    if (fs::exists(c.output.parent_path())) {
      EXPECT_TRUE(testsupport::OwnTempsOf(c.output).empty());
    }
  }
}

// A folder that holds no game is refused as the program refuses it, in one line with 2, and nothing is made in it.
TEST_F(PlayOutput, AFolderWithoutTheGameIsRefusedAndNothingIsMadeThere) {
  const fs::path root = work_.Root();
  work_.Write("events.txt", "frames 3\nstate\n");
  struct Case {
    const char* what;
    std::vector<std::string> folders, files;  // what the game folder holds
    const char* missing;
  };
  const Case cases[] = {
      {"an empty folder", {}, {}, "script.dat or script/ and system.dat or system/"},
      {"a script folder only", {"script"}, {}, "system.dat or system/"},
      {"a system archive only", {}, {"system.dat"}, "script.dat or script/"},
      {"archives named as folders",
       {"script.dat", "system.dat"},
       {"script", "system"},
       "script.dat or script/ and system.dat or system/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path game = root / ("game-" + std::to_string(&c - cases));
    fs::create_directories(game);
    for (const std::string& f : c.folders) fs::create_directories(game / f);
    for (const std::string& f : c.files) std::ofstream(game / f) << "x";
    const size_t before = std::distance(fs::recursive_directory_iterator(game), fs::recursive_directory_iterator());
    const Run r = PlayTool(game, ReadFile(root / "events.txt"), "--glyphs fake");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "play: no game in " + fs::canonical(game).string() + ": " + c.missing + " missing\n");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(game), fs::recursive_directory_iterator()), before)
        << "something was made in the folder";
  }
}

}  // namespace
