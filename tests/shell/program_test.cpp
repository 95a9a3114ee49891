// The real program, started twice without display or sound card: the second instance asks the first to come forward
// and ends with 0; the first ends on SIGTERM like a destroyed window, writing its settings. One process at a time per
// game folder, the program's or a play's; the session's signals; standard descriptors closed at start.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_lock.h"
#include "support/child_process.h"
#include "support/sanitized.h"
#include "support/temp_tree.h"
#include "support/xvfb.h"

namespace {

using testsupport::Child;
using testsupport::Eventually;
using testsupport::ExitCode;
using testsupport::SocketBelow;
using testsupport::Spawn;

namespace fs = std::filesystem;

// The game's two parts the program needs before it starts, as empty folders: enough for the logos' boxes.
void MakeGameFolder(const fs::path& game) {
  fs::create_directories(game / "script");
  fs::create_directories(game / "system");
}

// A game folder whose settings are damaged (too short): the start says so in a line on standard error, and the
// settings are written anew at the end.
void MakeGameWithShortSettings(const fs::path& game) {
  MakeGameFolder(game);
  fs::create_directories(game / "save");
  std::ofstream(game / "save" / "Config.dat") << "short";
}

// As Spawn, the process run as the user and group `id` (which takes root).
pid_t SpawnAs(uid_t id, std::string program, std::vector<std::string> args, const fs::path& dir,
              std::vector<std::string> env, const fs::path& errFile) {
  args.insert(args.begin(), program);
  std::vector<char*> envp = testsupport::Pointers(env), argv = testsupport::Pointers(args);
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = err >= 0 && null >= 0 ? fork() : -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0 || setgroups(0, nullptr) != 0 ||
        setresgid(id, id, id) != 0 || setresuid(id, id, id) != 0) {
      _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (err >= 0) close(err);
  if (null >= 0) close(null);
  return pid;
}

// Starts the program in dir with the headless drivers (or, with display, on that X display with the given audio
// driver), standard error into errFile. Returns the pid or -1.
pid_t StartProgram(const fs::path& dir, const fs::path& runtimeDir, const fs::path& errFile,
                   const std::string& display = "", const std::string& audio = "dummy",
                   const std::vector<int>& closed = {}) {
  return Spawn(MV_PROGRAM_PATH, {}, dir,
               testsupport::ChildEnvironment({display.empty() ? "SDL_VIDEODRIVER=dummy" : "DISPLAY=" + display,
                                              "SDL_AUDIODRIVER=" + audio, "XDG_RUNTIME_DIR=" + runtimeDir.string(),
                                              "MV_TRACE=1"}),
               errFile, closed);
}

std::string ReadText(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A file of standard error as the program wrote it, without a sanitizer's closing report (from its line of dashes).
std::string OwnErr(const fs::path& file) {
  std::string err = ReadText(file);
  const size_t report = err.find("\n---");
  return report == std::string::npos ? err : err.substr(0, report + 1);
}

TEST(Program, SecondInstanceRaisesTheFirstAndEndsWithZero) {
  testsupport::TempTree tree;
  fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
  fs::create_directories(runtime);
  MakeGameFolder(game);

  pid_t first = StartProgram(game, runtime, dir / "first.err");
  ASSERT_GT(first, 0);
  // The first instance holds the lock once its socket is bound.
  bool listening = Eventually([&] { return SocketBelow(runtime) || ExitCode(first, false).has_value(); });
  ASSERT_TRUE(listening);
  ASSERT_TRUE(Eventually([&] { return fs::is_directory(game / "save"); })) << ReadText(dir / "first.err");

  pid_t second = StartProgram(game, runtime, dir / "second.err");
  ASSERT_GT(second, 0);
  std::optional<int> code;
  ASSERT_TRUE(Eventually([&] { return (code = ExitCode(second, false)).has_value(); }));
  EXPECT_EQ(*code, 0) << ReadText(dir / "second.err");
  EXPECT_EQ(OwnErr(dir / "second.err"), "morivane: already running; the open window was raised\n");
  EXPECT_TRUE(Eventually([&] { return ReadText(dir / "first.err").find("raise requested") != std::string::npos; }))
      << ReadText(dir / "first.err");
  EXPECT_FALSE(ExitCode(first, false).has_value()) << "the first instance runs on";

  kill(first, SIGTERM);
  std::optional<int> firstCode = ExitCode(first, true);
  ASSERT_TRUE(firstCode.has_value());
  EXPECT_EQ(*firstCode, 0);
  EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u) << "ending on SIGTERM writes the settings";
  fs::remove_all(dir);
}

// A folder's entries, each with which file it is and its last change, one a line: equal states, nothing written.
std::string FolderState(const fs::path& dir) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) continue;
    lines.push_back(e.path().filename().string() + " " + std::to_string(st.st_ino) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Whether some process holds the game folder's writer lock.
bool FolderHeld(const fs::path& game) { return plat::FolderLock::Acquire(game.string()) == nullptr; }

// Whether every thread of the process has stopped: a stop is sent, not waited for, and a thread stops only once the
// system call it is in (a write of the settings on the pool) has returned.
bool StoppedWhole(pid_t pid) {
  std::error_code ec;
  bool any = false;
  for (auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const std::string stat = ReadText(task.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
    any = true;
  }
  return any;
}

// One process at a time plays a game folder, whatever runtime and temporary folders each was started with: the second
// start raises the first's window when that is one of its own session, and is otherwise refused with one line.
TEST(Program, OneProcessAtATimePlaysAGameFolder) {
  enum Kind { Game, Play };
  struct Case {
    const char* what;
    Kind first;
    Kind second;
    const char* secondRuntime;  // the first's is "run1"; null: none (the temporary folder then is "tmp2")
    int code;
    const char* line;  // GAME stands for the folder's path
  };
  const char* gameRefused = "morivane: the game folder GAME is in use by another morivane or a morivane-tool play\n";
  const char* playRefused = "play: the game folder GAME is in use by the game or another play\n";
  const Case cases[] = {
      {"the game again, with another runtime folder", Game, Game, "run2", 2, gameRefused},
      {"the game again, without a runtime folder", Game, Game, nullptr, 2, gameRefused},
      {"the game beside a play of its folder", Play, Game, "run1", 2, gameRefused},
      {"a play of the game's folder", Game, Play, "run1", 2, playRefused},
      {"a play beside a play, with other runtime and temporary folders", Play, Play, "run2", 2, playRefused},
      {"the game again, in its session: its window is raised", Game, Game, "run1", 0,
       "morivane: already running; the open window was raised\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = fs::canonical(tree.Root()), game = dir / "game";
    for (const char* sub : {"run1", "run2", "tmp1", "tmp2"}) fs::create_directories(dir / sub);
    MakeGameFolder(game);
    std::ofstream(dir / "long.txt") << "frames 100000000\n";
    std::ofstream(dir / "short.txt") << "frames 3\n";
    const auto start = [&](Kind kind, const char* runtime, const char* tmp, const char* events, const char* err) {
      std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + (dir / tmp).string()};
      if (runtime != nullptr) env.push_back("XDG_RUNTIME_DIR=" + (dir / runtime).string());
      if (kind == Game) return Spawn(MV_PROGRAM_PATH, {}, game, testsupport::ChildEnvironment(env), dir / err);
      return Spawn(MV_TOOL_PATH, {"play", game.string(), (dir / events).string(), "--glyphs", "fake"}, dir,
                   testsupport::ChildEnvironment(env), dir / err);
    };

    Child first(start(c.first, "run1", "tmp1", "long.txt", "first.err"));
    ASSERT_GT(first.Pid(), 0);
    // Up once its window's socket is bound (a play's in a folder of its own under its temporary folder), after the
    // folder's lock.
    const auto up = [&] { return SocketBelow(dir / (c.first == Game ? "run1" : "tmp1")); };
    ASSERT_TRUE(Eventually([&] { return up() || first.Exit(false).has_value(); })) << ReadText(dir / "first.err");
    ASSERT_TRUE(up()) << ReadText(dir / "first.err");

    // The first stands still while the second runs (a play reaches the title, which writes the settings, within
    // moments): what changes in the save folder meanwhile is the second's.
    ASSERT_EQ(kill(first.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(Eventually([&] { return StoppedWhole(first.Pid()); }));
    const std::string saved = FolderState(game / "save");
    Child second(start(c.second, c.secondRuntime, c.secondRuntime != nullptr ? c.secondRuntime : "tmp2", "short.txt",
                       "second.err"));
    ASSERT_GT(second.Pid(), 0);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = second.Exit(false)).has_value(); })) << "the second runs on";
    EXPECT_EQ(*code, c.code) << ReadText(dir / "second.err");
    std::string line = c.line;
    if (const size_t at = line.find("GAME"); at != std::string::npos) line.replace(at, 4, game.string());
    EXPECT_EQ(OwnErr(dir / "second.err"), line);
    EXPECT_EQ(FolderState(game / "save"), saved) << "the second wrote nothing there";
    kill(first.Pid(), SIGCONT);
    EXPECT_FALSE(first.Exit(false).has_value()) << "the first runs on";
    EXPECT_TRUE(FolderHeld(game));
  }
}

// Another user's play of three frames on `game` (from `dir`, its TMPDIR a folder open to all there): its exit code,
// standard error in dir/err.
std::optional<int> ShortPlayAsAnotherUser(uid_t user, const fs::path& dir, const fs::path& game) {
  fs::create_directories(dir / "tmp");
  fs::permissions(dir / "tmp", fs::perms::all);
  std::ofstream(dir / "short.txt") << "frames 3\n";
  Child play(SpawnAs(user, MV_TOOL_PATH, {"play", game.string(), (dir / "short.txt").string(), "--glyphs", "fake"}, dir,
                     testsupport::ChildEnvironment({"SDL_VIDEODRIVER=dummy", "TMPDIR=" + (dir / "tmp").string()}),
                     dir / "err"));
  if (play.Pid() <= 0) return std::nullopt;
  return play.Exit(true);
}

// A game folder that another user may enter but not read (mode 0311, ours), its save folder theirs: a play of theirs
// cannot open the folder for its lock, and still meets the game and other plays on the save folder. Without a save
// folder, nor one they may make, their play runs and says in one line that it is unguarded.
TEST(Program, AGameFolderThatCannotBeReadIsGuardedOrSaidToBeUnguarded) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  constexpr uid_t kOther = 65534;
  enum Kind { Game, TheirPlay };
  struct Case {
    const char* what;
    Kind first, second;
    const char* line;  // GAME stands for the folder's path
  };
  const char* gameRefused = "morivane: the game folder GAME is in use by another morivane or a morivane-tool play\n";
  const char* playRefused = "play: the game folder GAME is in use by the game or another play\n";
  const Case cases[] = {
      {"the game, then their play", Game, TheirPlay, playRefused},
      {"their play, then the game", TheirPlay, Game, gameRefused},
      {"their play, then another", TheirPlay, TheirPlay, playRefused},
  };
  const auto withGame = [](std::string line, const fs::path& game) {
    if (const size_t at = line.find("GAME"); at != std::string::npos) line.replace(at, 4, game.string());
    return line;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = fs::canonical(tree.Root()), game = dir / "game";
    for (const char* sub : {"run", "tmp1", "tmp2"}) {
      fs::create_directories(dir / sub);
      fs::permissions(dir / sub, fs::perms::all);
    }
    MakeGameFolder(game);
    fs::create_directories(game / "save");
    ASSERT_EQ(chown((game / "save").c_str(), kOther, kOther), 0);
    fs::permissions(game, fs::perms(0311));
    std::ofstream(dir / "long.txt") << "frames 100000000\n";
    std::ofstream(dir / "short.txt") << "frames 3\n";
    const auto start = [&](Kind kind, const char* tmp, const char* events, const char* err) {
      if (kind == Game) {
        return Spawn(MV_PROGRAM_PATH, {}, game,
                     testsupport::ChildEnvironment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                                    "XDG_RUNTIME_DIR=" + (dir / "run").string()}),
                     dir / err);
      }
      return SpawnAs(kOther, MV_TOOL_PATH, {"play", game.string(), (dir / events).string(), "--glyphs", "fake"}, dir,
                     testsupport::ChildEnvironment(
                         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TMPDIR=" + (dir / tmp).string()}),
                     dir / err);
    };
    Child first(start(c.first, "tmp1", "long.txt", "first.err"));
    ASSERT_GT(first.Pid(), 0);
    const auto up = [&] { return SocketBelow(dir / (c.first == Game ? "run" : "tmp1")); };
    ASSERT_TRUE(Eventually([&] { return up() || first.Exit(false).has_value(); })) << ReadText(dir / "first.err");
    ASSERT_TRUE(up()) << ReadText(dir / "first.err");

    Child second(start(c.second, "tmp2", "short.txt", "second.err"));
    ASSERT_GT(second.Pid(), 0);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = second.Exit(false)).has_value(); })) << "the second runs on";
    EXPECT_EQ(*code, 2) << ReadText(dir / "second.err");
    EXPECT_EQ(OwnErr(dir / "second.err"), withGame(c.line, game));
    EXPECT_FALSE(first.Exit(false).has_value()) << "the first runs on";
  }

  testsupport::TempTree tree;
  const fs::path dir = fs::canonical(tree.Root()), game = dir / "game";
  MakeGameFolder(game);
  fs::permissions(game, fs::perms(0311));
  const std::optional<int> code = ShortPlayAsAnotherUser(kOther, dir, game);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << ReadText(dir / "err");
  const std::string err = OwnErr(dir / "err");
  const std::string line = withGame(
      "morivane: the game folder GAME cannot be locked (cannot open it: Permission denied; cannot make its save "
      "folder: Permission denied): it runs unguarded, and another morivane or play may write its save folder at the "
      "same time\n",
      game);
  EXPECT_EQ(err.rfind(line, 0), 0u) << "the start's first line\n" << err;
  EXPECT_EQ(err.find(line, 1), std::string::npos) << "said once\n" << err;
}

// A game folder that another user may enter and write but not list (mode 0333), its save folder spelled "SAVE": their
// play cannot find it, says so first, and makes no "save" beside it, which the game's files would find first from then
// on; its settings are not written, and the line of the failed write names the path it looked for.
TEST(Program, ASaveFolderOutOfAPlaysReachIsSaidAndNothingIsMadeBesideIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
  constexpr uid_t kOther = 65534;
  testsupport::TempTree tree;
  const fs::path dir = fs::canonical(tree.Root()), game = dir / "game";
  MakeGameFolder(game);
  fs::create_directories(game / "SAVE");
  fs::permissions(game / "SAVE", fs::perms::all);
  fs::permissions(game, fs::perms(0333));
  const std::optional<int> code = ShortPlayAsAnotherUser(kOther, dir, game);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << ReadText(dir / "err");
  const std::string err = OwnErr(dir / "err");
  const std::string line = "morivane: the game folder " + game.string() +
                           " cannot be listed, and its save folder is spelled SAVE: the settings and saves cannot "
                           "reach it and are not written, and no other save folder is made\n";
  EXPECT_EQ(err.rfind(line, 0), 0u) << "the start's first line\n" << err;
  const fs::path settings = game / "save" / "Config.dat";
  EXPECT_NE(err.find("cannot write " + settings.string() + ": "), std::string::npos) << err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SAVE", "script", "system"})) << "nothing made beside it";
  EXPECT_TRUE(fs::is_empty(game / "SAVE"));
}

// The session's end without a box up: SIGHUP (the terminal that started the game is closed) ends the program as
// SIGTERM and SIGINT do, the settings written.
TEST(Program, TheSessionsEndWritesTheSettingsAndEndsWithZero) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
    fs::create_directories(runtime);
    MakeGameWithShortSettings(game);
    Child program(StartProgram(game, runtime, dir / "err"));
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime) || program.Exit(false).has_value(); }))
        << ReadText(dir / "err");
    kill(program.Pid(), signal);
    const std::optional<int> code = program.Exit(true);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << ReadText(dir / "err");
    EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u) << "rewritten whole";
    EXPECT_EQ(ReadText(game / "save" / "Config.dat.bad"), "short");
  }
}

// The game folder renamed while the game runs and a copy put at its old path, a save folder with it: the session's end
// writes the settings into the folder the game plays, which it holds; the copy, which a play may hold, gets nothing.
TEST(Program, AMovedGameFolderKeepsItsWritesAndTheFolderAtItsOldPathGetsNone) {
  testsupport::TempTree tree;
  const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game", moved = dir / "moved";
  fs::create_directories(runtime);
  MakeGameFolder(game);
  Child program(StartProgram(game, runtime, dir / "err"));
  ASSERT_GT(program.Pid(), 0);
  ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime) || program.Exit(false).has_value(); }))
      << ReadText(dir / "err");
  ASSERT_TRUE(Eventually([&] { return fs::is_directory(game / "save"); })) << ReadText(dir / "err");
  fs::rename(game, moved);
  MakeGameFolder(game);
  fs::create_directories(game / "save");

  kill(program.Pid(), SIGTERM);
  const std::optional<int> code = program.Exit(true);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0) << ReadText(dir / "err");
  EXPECT_EQ(ReadText(moved / "save" / "Config.dat").size(), 63046u) << ReadText(dir / "err");
  std::vector<std::string> copy;
  for (auto& e : fs::recursive_directory_iterator(game)) copy.push_back(fs::relative(e.path(), game).string());
  std::sort(copy.begin(), copy.end());
  EXPECT_EQ(copy, (std::vector<std::string>{"save", "script", "system"})) << "the copy is as it was put there";
}

// A settings file or folder the user made read-only: the program runs and ends as usual, the file keeps its bytes
// and mode, and standard error has one line naming it.
TEST(Program, ReadOnlySettingsAreKeptAndReportedOnce) {
  struct Case {
    const char* what;
    fs::perms fileMode, folderMode;
  } cases[] = {
      {"read-only file", fs::perms(0444), fs::perms(0755)},
      {"read-only folder", fs::perms(0644), fs::perms(0555)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game", config = game / "save" / "Config.dat";
    fs::create_directories(runtime);
    MakeGameFolder(game);
    fs::create_directories(game / "save");
    // A whole block (a damaged file would first be kept beside, a write of its own): zeros, the read flags 7s.
    std::string old(63046, '\0');
    std::fill(old.begin() + 0xACE, old.begin() + 0xF52E, '\x07');
    std::ofstream(config, std::ios::binary) << old;
    fs::permissions(config, c.fileMode);
    fs::permissions(game / "save", c.folderMode);

    pid_t pid = StartProgram(game, runtime, dir / "err");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime); })) << ReadText(dir / "err");
    kill(pid, SIGTERM);
    std::optional<int> code = ExitCode(pid, true);
    fs::permissions(game / "save", fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(ReadText(config), old);
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all, c.fileMode);
    std::string err = ReadText(dir / "err");
    size_t first = err.find("cannot write " + config.string() + ": ");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("cannot write", first + 1), std::string::npos) << err;
  }
}

}  // namespace

namespace {

// Started where there is no game: one line saying which folder and what is missing, nothing made, exit 2.
TEST(Program, AFolderWithoutTheGameIsRefusedWithOneLineAndNothingMade) {
  struct Case {
    const char* what;
    std::vector<const char*> folders, files;
    const char* missing;
  };
  const Case cases[] = {
      {"empty folder", {}, {}, "script.dat or script/ and system.dat or system/ missing"},
      {"the system archive alone", {}, {"system.dat"}, ": script.dat or script/ missing"},
      {"the script folder alone", {"Script"}, {}, ": system.dat or system/ missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
    fs::create_directories(runtime);
    fs::create_directories(game);
    for (const char* f : c.folders) fs::create_directories(game / f);
    for (const char* f : c.files) std::ofstream(game / f) << "x";
    pid_t pid = StartProgram(game, runtime, dir / "err");
    ASSERT_GT(pid, 0);
    std::optional<int> code = ExitCode(pid, true);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 2);
    const std::string err = ReadText(dir / "err");
    EXPECT_EQ(err.rfind("morivane: no game in " + fs::canonical(game).string() + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.missing), std::string::npos) << err;
    EXPECT_NE(err.find("make run"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(game / "save")) << "nothing is made";
    EXPECT_TRUE(fs::is_empty(runtime)) << "not even the lock";
  }
}

using testsupport::Xvfb;

// The processes whose parent is pid and that are forks of it (the box), not helpers with names of their own.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  const std::string parent = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::string comm = parent.substr(0, parent.rfind(')') + 1);
  const std::string name = comm.substr(comm.find('('));
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string entry = e.path().filename().string();
    if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadText(e.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(stat.substr(close + 1));
    char state = 0;
    int ppid = 0;
    const size_t open = stat.find('(');
    if (open == std::string::npos || stat.substr(open, close + 1 - open) != name) continue;
    if (in >> state >> ppid && ppid == pid && state != 'Z') out.push_back(pid_t(std::stoi(entry)));
  }
  return out;
}

// Whether the process has its own handler for the signal (the SigCgt mask of its status).
bool Catches(pid_t pid, int signal) {
  std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

bool Alive(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// Output of a shell command.
std::string Capture(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

// On a display, without a sound device, the program's box is up: the session's end (SIGTERM, SIGINT, SIGHUP) closes it
// and ends the program as it ends without a box, at once; a program killed outright takes its box along.
TEST(Program, TheSessionsEndClosesABoxThatIsUpAndTheProgramEndsAsWithoutOne) {
  Xvfb x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb";
  struct Case {
    const char* what;
    int signal;
    bool settingsWritten;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true}, {"SIGINT", SIGINT, true}, {"SIGHUP", SIGHUP, true}, {"SIGKILL", SIGKILL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
    fs::create_directories(runtime);
    MakeGameFolder(game);
    Child program(StartProgram(game, runtime, dir / "err", x.Display(), "no-such-driver"));
    const pid_t pid = program.Pid();
    ASSERT_GT(pid, 0);
    // Children that libraries fork while the display opens (a session bus launcher before its exec) carry the
    // program's name too: look for the box once the program has its handlers, which it sets before any box.
    ASSERT_TRUE(Eventually(
        [&] { return (Catches(pid, SIGINT) && Catches(pid, SIGTERM) && Catches(pid, SIGHUP)) || !Alive(pid); }));
    // The sound device's box is drawn by a process of its own.
    std::vector<pid_t> box;
    ASSERT_TRUE(Eventually([&] { return !(box = ChildrenOf(pid)).empty() || program.Exit(false).has_value(); }));
    ASSERT_EQ(box.size(), 1u) << ReadText(dir / "err");

    kill(pid, c.signal);
    // About 0.1 s on a quiet machine: the bound only turns a program that ignores the signal into a failure.
    const std::optional<int> code = program.ExitWithin(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the signal was not heeded";
    EXPECT_TRUE(Eventually([&] { return !Alive(box[0]); })) << "the box's process is left";
    if (!c.settingsWritten) {
      EXPECT_EQ(*code, 128 + SIGKILL);
      continue;
    }
    EXPECT_EQ(*code, 0) << ReadText(dir / "err");
    EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u);
    EXPECT_EQ(ReadText(dir / "err").find("ALSA"), std::string::npos) << "no library noise";
  }
}

// A start on a folder in use, on a display: the refusal is a box as well as the line, and the session's end while
// the box is up still leaves the line.
TEST(Program, AFolderInUseIsSaidInABoxOnADisplay) {
  Xvfb x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb";
  testsupport::TempTree tree;
  const fs::path dir = fs::canonical(tree.Root()), game = dir / "game";
  fs::create_directories(dir / "run1");
  fs::create_directories(dir / "run2");
  MakeGameFolder(game);
  Child first(StartProgram(game, dir / "run1", dir / "first.err"));
  ASSERT_GT(first.Pid(), 0);
  ASSERT_TRUE(Eventually([&] { return SocketBelow(dir / "run1") || first.Exit(false).has_value(); }))
      << ReadText(dir / "first.err");

  Child second(StartProgram(game, dir / "run2", dir / "second.err", x.Display()));
  ASSERT_GT(second.Pid(), 0);
  // As above: the box is looked for once the handlers are set, which is before any box.
  ASSERT_TRUE(Eventually([&] { return Catches(second.Pid(), SIGTERM) || !Alive(second.Pid()); }));
  std::vector<pid_t> box;
  ASSERT_TRUE(Eventually([&] { return !(box = ChildrenOf(second.Pid())).empty() || !Alive(second.Pid()); }));
  ASSERT_EQ(box.size(), 1u) << ReadText(dir / "second.err");
  kill(second.Pid(), SIGTERM);
  std::optional<int> code;
  ASSERT_TRUE(Eventually([&] { return (code = second.Exit(false)).has_value(); }));
  EXPECT_EQ(*code, 2);
  EXPECT_EQ(OwnErr(dir / "second.err"),
            "morivane: the game folder " + game.string() + " is in use by another morivane or a morivane-tool play\n");
}

// At a descriptor limit of 4 one descriptor is left beside the standard ones, too few for a pipe: the session's
// signals are caught all the same, and SIGTERM ends the program as a destroyed window, never killed by the signal.
// Its settings are written once descriptors are there again (the limit raised while it runs); at the limit they
// cannot be, the old file stays whole and a line says why.
TEST(Program, TheSessionsEndIsCaughtWithoutDescriptorsToSpare) {
  // The undefined-behaviour checker makes a pipe to read an object's type the first time it meets that type, and
  // reports the object as of a wrong type when it cannot: at four descriptors, within the program's first frame.
  if (testsupport::kSanitized) GTEST_SKIP() << "a sanitizer's build: its runtime needs descriptors of its own";
  struct Case {
    const char* what;
    bool raised;
  };
  const Case cases[] = {{"the limit raised before the end", true}, {"at the limit to the end", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game", config = game / "save" / "Config.dat";
    fs::create_directories(runtime);
    MakeGameFolder(game);
    fs::create_directories(game / "save");
    // A whole block, read and written back as it is: the file's number tells the rewritten file.
    const std::string old(63046, 'x');
    std::ofstream(config, std::ios::binary) << old;
    const auto fileNumber = [&] {
      struct stat st {};
      return stat(config.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t oldNumber = fileNumber();
    // The soft limit only, so that the test may raise it again; none of the descriptors this test inherited (from
    // whoever runs the tests) is passed on to take one of the four.
    std::vector<int> inherited;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) {
      if (const int fd = std::stoi(e.path().filename().string()); fd > 2) inherited.push_back(fd);
    }
    Child program(Spawn("/bin/sh", {"-c", "ulimit -Sn 4 && exec \"$0\"", MV_PROGRAM_PATH}, game,
                        testsupport::ChildEnvironment(
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.string()}),
                        dir / "err", inherited));
    ASSERT_GT(program.Pid(), 0);
    // Started at the limit: its game folder could not be opened for the lock, and the line says so.
    ASSERT_TRUE(Eventually([&] {
      return (Catches(program.Pid(), SIGTERM) && ReadText(dir / "err").find("runs unguarded") != std::string::npos) ||
             !Alive(program.Pid());
    })) << ReadText(dir / "err");
    ASSERT_TRUE(Alive(program.Pid())) << ReadText(dir / "err");
    EXPECT_NE(ReadText(dir / "err").find("cannot open it: Too many open files"), std::string::npos)
        << ReadText(dir / "err");
    if (c.raised) {
      rlimit limit{};
      ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
      limit.rlim_cur = std::min<rlim_t>(256, limit.rlim_max);
      ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
    }

    kill(program.Pid(), SIGTERM);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = program.Exit(false)).has_value(); })) << "the program never ends";
    EXPECT_EQ(*code, 0) << ReadText(dir / "err");
    const std::string written = ReadText(config);
    EXPECT_EQ(written.size(), 63046u);
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(game / "save")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Config.dat"}) << "no temporary file";
    const std::string line = "cannot write " + config.string() + ": Too many open files\n";
    if (c.raised) {
      EXPECT_NE(fileNumber(), oldNumber) << "rewritten";
      EXPECT_EQ(ReadText(dir / "err").find(line), std::string::npos) << ReadText(dir / "err");
    } else {
      EXPECT_EQ(fileNumber(), oldNumber);
      EXPECT_TRUE(written == old) << "kept whole";
      EXPECT_NE(ReadText(dir / "err").find(line), std::string::npos) << ReadText(dir / "err");
    }
  }
}

// A second start on a display: one line, and the first window comes back from being minimised (unmapped, as a
// window manager minimises it).
TEST(Program, ASecondStartRestoresTheMinimisedFirstWindow) {
  Xvfb x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb";
  if (Capture("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool";
  testsupport::TempTree tree;
  const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
  fs::create_directories(runtime);
  MakeGameFolder(game);
  Child first(StartProgram(game, runtime, dir / "first.err", x.Display()));
  ASSERT_GT(first.Pid(), 0);
  const std::string xdo = "DISPLAY=" + x.Display() + " xdotool ";
  const std::string search = xdo + "search --onlyvisible --pid " + std::to_string(first.Pid()) + " 2>/dev/null";
  std::string window;
  ASSERT_TRUE(Eventually([&] { return !(window = Capture(search)).empty(); }))
      << ReadText(dir / "first.err") << "windows shown: " << Capture(xdo + "search --onlyvisible --name . 2>&1");
  window = window.substr(0, window.find('\n'));
  std::system((xdo + "windowunmap --sync " + window).c_str());
  ASSERT_TRUE(Capture(search).empty()) << "minimised";
  // Let the first see its window go before the second start asks for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  Child second(StartProgram(game, runtime, dir / "second.err", x.Display()));
  ASSERT_GT(second.Pid(), 0);
  std::optional<int> code = second.Exit(true);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(OwnErr(dir / "second.err"), "morivane: already running; the open window was raised\n");
  EXPECT_TRUE(Eventually([&] { return !Capture(search).empty(); })) << "the first window is back";

  kill(first.Pid(), SIGTERM);
  code = first.Exit(true);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

}  // namespace

namespace {

// Where a process's descriptor leads ("/dev/null", "socket:[...]", a file's path).
std::string Target(pid_t pid, int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

// The files below dir that hold something, with their first line (lock files hold nothing).
std::string NonEmptyFiles(const fs::path& dir) {
  std::string found;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.file_size() == 0) continue;
    const std::string text = ReadText(e.path());
    found += e.path().string() + ": " + text.substr(0, text.find('\n')) + "\n";
  }
  return found;
}

// Standard descriptors closed by whoever started the program are opened on /dev/null before anything else: no file,
// pipe or socket of the program's takes their numbers and gets its lines. With standard error closed, the display's
// connection took descriptor 2; the settings' line at the end went into it, and the program waited for the display's
// answer for ever.
TEST(Program, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  Xvfb x;
  struct Case {
    const char* what;
    std::vector<int> closed;
    bool display;
  };
  const Case cases[] = {{"standard error closed, on a display", {2}, true},
                        {"all three closed, without a display", {0, 1, 2}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.display && x.Display().empty()) {
      std::fprintf(stderr, "no Xvfb: %s not run\n", c.what);
      continue;
    }
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
    fs::create_directories(runtime);
    MakeGameWithShortSettings(game);
    Child program(StartProgram(game, runtime, dir / "err", c.display ? x.Display() : "", "dummy", c.closed));
    ASSERT_GT(program.Pid(), 0);
    ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime) || program.Exit(false).has_value(); }));
    for (int fd : c.closed) EXPECT_EQ(Target(program.Pid(), fd), "/dev/null") << fd;

    kill(program.Pid(), SIGTERM);
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = program.Exit(false)).has_value(); })) << "the program never ends";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u);
    EXPECT_EQ(ReadText(game / "save" / "Config.dat.bad"), "short");
    EXPECT_EQ(NonEmptyFiles(runtime), "");
  }
}

// The tool likewise: a play's standard output lines (more than a buffer's worth) do not land in the lock file of
// the play's program, which took descriptor 1 when it was closed.
TEST(Program, TheToolsClosedStandardDescriptorsAreOpenedOnDevNull) {
  testsupport::TempTree tree;
  const fs::path dir = tree.Root(), game = dir / "game", tmp = dir / "tmp", out = dir / "out";
  MakeGameFolder(game);
  fs::create_directories(tmp);
  std::string events;
  for (int i = 0; i < 200; ++i) events += "state\n";
  events += "shot done.pam\nframes 100000000\n";
  std::ofstream(dir / "events.txt") << events;
  Child play(Spawn(MV_TOOL_PATH,
                   {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake", "--out", out.string()},
                   dir, testsupport::ChildEnvironment({"TMPDIR=" + tmp.string()}), dir / "err", {0, 1, 2}));
  ASSERT_GT(play.Pid(), 0);
  ASSERT_TRUE(Eventually([&] { return fs::exists(out / "done.pam") || play.Exit(false).has_value(); }));
  ASSERT_TRUE(fs::exists(out / "done.pam")) << "the play ended early";
  for (int fd : {0, 1, 2}) EXPECT_EQ(Target(play.Pid(), fd), "/dev/null") << fd;
  EXPECT_EQ(NonEmptyFiles(tmp), "");
}

}  // namespace

namespace {

// Standard error a pipe whose reader is gone (a pager closed): the line about the damaged settings fails to reach it,
// and the program and a play run on and end as usual, the settings rewritten.
TEST(Program, AGoneReaderOfStandardErrorEndsNothing) {
  for (const bool play : {false, true}) {
    SCOPED_TRACE(play ? "a play" : "the game");
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
    fs::create_directories(runtime);
    MakeGameWithShortSettings(game);
    std::ofstream(dir / "events.txt") << "frames 3\n";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    const std::vector<std::string> env =
        testsupport::ChildEnvironment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                       "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + runtime.string()});
    Child child(play ? Spawn(MV_TOOL_PATH, {"play", game.string(), (dir / "events.txt").string(), "--glyphs", "fake"},
                             dir, env, {}, {}, fds[1])
                     : Spawn(MV_PROGRAM_PATH, {}, game, env, {}, {}, fds[1]));
    close(fds[1]);
    ASSERT_GT(child.Pid(), 0);
    if (!play) {
      ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime) || child.Exit(false).has_value(); }));
      kill(child.Pid(), SIGTERM);
    }
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = child.Exit(false)).has_value(); }));
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(fs::file_size(game / "save" / "Config.dat"), 63046u);
    EXPECT_EQ(ReadText(game / "save" / "Config.dat.bad"), "short");
  }
}

// A write past the file-size limit (ulimit -f) fails as a full disk makes it fail: the box or the line names the
// cause, the old file stays whole and no temporary file is left; the process runs on and ends as usual.
TEST(Program, AWritePastTheFileSizeLimitFailsAsAnyWriteDoes) {
  struct Case {
    const char* what;
    bool play;
    // `ulimit -f`, in blocks of 512 or 1,024 bytes as the shell counts them: 1,024 lets the settings (63,046 bytes)
    // through and stops a slot (2,119,544 bytes); 32 stops the settings.
    int limit;
    const char* file;               // below save/, there before the start
    size_t oldSize;                 // its bytes before
    const char* out;                // lines of standard output
    const char* err;                // a line of standard error, FILE standing for the file's path
    std::vector<std::string> left;  // what save/ holds at the end
  };
  const Case cases[] = {
      {"a play's slot save",
       true,
       1024,
       "savefile01.sav",
       2119544,
       "box Error: save\\savefile01.sav: cannot be written: File too large -> OK\n"
       "save 1: the slot file could not be written\n",
       "",
       {"Config.dat", "savefile01.sav"}},
      {"the game's settings",
       false,
       32,
       "Config.dat",
       63046,
       "",
       "cannot write FILE: File too large\n",
       {"Config.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game", file = game / "save" / c.file;
    fs::create_directories(runtime);
    MakeGameFolder(game);
    fs::create_directories(game / "save");
    std::string old(c.oldSize, '\0');
    for (size_t i = 0; i < old.size(); ++i) old[i] = char(i * 7 / 5);
    std::ofstream(file, std::ios::binary) << old;
    std::ofstream(dir / "events.txt") << "frames 3\nsave 1 new\nframes 3\n";
    std::vector<std::string> args{"-c", "ulimit -f " + std::to_string(c.limit) + " && exec \"$0\" \"$@\""};
    if (c.play) {
      for (std::string a : {std::string(MV_TOOL_PATH), std::string("play"), game.string(),
                            (dir / "events.txt").string(), std::string("--glyphs"), std::string("fake")}) {
        args.push_back(a);
      }
    } else {
      args.push_back(MV_PROGRAM_PATH);
    }
    Child child(
        Spawn("/bin/sh", args, c.play ? dir : game,
              testsupport::ChildEnvironment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                             "XDG_RUNTIME_DIR=" + runtime.string(), "TMPDIR=" + runtime.string()}),
              dir / "err", {}, -1, dir / "out"));
    ASSERT_GT(child.Pid(), 0);
    if (!c.play) {
      ASSERT_TRUE(Eventually([&] { return SocketBelow(runtime) || child.Exit(false).has_value(); }));
      kill(child.Pid(), SIGTERM);
    }
    std::optional<int> code;
    ASSERT_TRUE(Eventually([&] { return (code = child.Exit(false)).has_value(); }));
    EXPECT_EQ(*code, 0) << ReadText(dir / "err");
    const auto named = [&](std::string line) {
      if (const size_t at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, file.string());
      return line;
    };
    EXPECT_NE(ReadText(dir / "out").find(named(c.out)), std::string::npos) << ReadText(dir / "out");
    EXPECT_NE(ReadText(dir / "err").find(named(c.err)), std::string::npos) << ReadText(dir / "err");
    EXPECT_TRUE(ReadText(file) == old) << "the old file is whole";
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(game / "save")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << "no temporary file";
  }
}

}  // namespace
