// The real program, started twice without display or sound card: the second instance asks the first to come forward
// and ends with 0; the first ends on SIGTERM like a destroyed window, writing its settings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the program in dir with the headless drivers, standard error into errFile. Returns the pid or -1.
pid_t StartProgram(const fs::path& dir, const fs::path& runtimeDir, const fs::path& errFile) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.rfind("SDL_", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
        v.rfind("WAYLAND_DISPLAY=", 0) == 0) {
      continue;
    }
    env.push_back(v);
  }
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.string());
  env.push_back("MV_TRACE=1");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = MV_PROGRAM_PATH;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string ReadText(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Polls a condition for at most a minute (the machine is shared; nothing here measures time).
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 1200; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

std::optional<int> ExitCode(pid_t pid, bool wait) {
  int status = 0;
  pid_t r = waitpid(pid, &status, wait ? 0 : WNOHANG);
  if (r != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Program, SecondInstanceRaisesTheFirstAndEndsWithZero) {
  testsupport::TempTree tree;
  fs::path dir = tree.Root(), runtime = dir / "run", game = dir / "game";
  fs::create_directories(runtime);
  fs::create_directories(game);

  pid_t first = StartProgram(game, runtime, dir / "first.err");
  ASSERT_GT(first, 0);
  // The first instance holds the lock once its socket is bound.
  bool listening = Eventually([&] {
    for (auto& e : fs::directory_iterator(runtime))
      if (e.path().extension() == ".sock") return true;
    return ExitCode(first, false).has_value();
  });
  ASSERT_TRUE(listening);
  ASSERT_TRUE(Eventually([&] { return fs::is_directory(game / "save"); })) << ReadText(dir / "first.err");

  pid_t second = StartProgram(game, runtime, dir / "second.err");
  ASSERT_GT(second, 0);
  std::optional<int> code;
  ASSERT_TRUE(Eventually([&] { return (code = ExitCode(second, false)).has_value(); }));
  EXPECT_EQ(*code, 0) << ReadText(dir / "second.err");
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
    fs::create_directories(game / "save");
    // A whole block (a damaged file would first be kept beside, a write of its own): zeros, the read flags 7s.
    std::string old(63046, '\0');
    std::fill(old.begin() + 0xACE, old.begin() + 0xF52E, '\x07');
    std::ofstream(config, std::ios::binary) << old;
    fs::permissions(config, c.fileMode);
    fs::permissions(game / "save", c.folderMode);

    pid_t pid = StartProgram(game, runtime, dir / "err");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Eventually([&] {
      for (auto& e : fs::directory_iterator(runtime))
        if (e.path().extension() == ".sock") return true;
      return false;
    })) << ReadText(dir / "err");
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
