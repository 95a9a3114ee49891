/*
 * Runs a test program as a child process and watches it. ChildEnvironment builds the child's
 * environment from this process's, Pointers turns string vectors into the null-terminated arrays
 * that posix_spawn takes, and Spawn starts the program in a given directory with stdout and stderr
 * sent to files or a descriptor. ExitCode reaps a pid and maps its end to one number. Child owns a
 * pid, and its destructor kills and reaps any child that Exit has not already reaped. SocketBelow
 * searches a directory tree for ".sock" files.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace testsupport {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  // Tells whether v sets a variable that an entry of extra also sets, by comparing the names up to
  // and including the '='.
  const auto named = [&](const std::string& v) {
    return std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
      const size_t eq = x.find('=');
      return v.compare(0, eq + 1, x, 0, eq + 1) == 0;
    });
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    // The child gets no SDL_ setting, display or runtime directory from this process. A variable
    // named in extra appears once, with extra's value.
    if (v.rfind("SDL_", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
        v.rfind("WAYLAND_DISPLAY=", 0) == 0 || named(v)) {
      continue;
    }
    env.push_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers point into the strings' own buffers, so they stay valid only while `strings` lives
// and is not changed. The final nullptr ends the array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(std::string program, std::vector<std::string> args, const std::filesystem::path& dir,
            std::vector<std::string> env, const std::filesystem::path& errFile, const std::vector<int>& closed,
            int errFd, const std::filesystem::path& outFile) {
  // The program path is also argv[0].
  args.insert(args.begin(), program);
  // env and args are taken by value, so the arrays point into storage that outlives the
  // posix_spawn call.
  std::vector<char*> envp = Pointers(env), argv = Pointers(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // A descriptor of 0 or above becomes the child's stderr; otherwise errFile is created or
  // truncated and used instead.
  if (errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The listed descriptors are closed in the child only.
  for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so `program` must be a path. A failed spawn returns -1.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::optional<int> ExitCode(pid_t pid, bool wait) {
  int status = 0;
  // With wait false, a child still running gives nullopt, as do an invalid pid and a failed
  // waitpid.
  if (pid <= 0 || waitpid(pid, &status, wait ? 0 : WNOHANG) != pid) return std::nullopt;
  // A signal maps to 128 plus its number, as in a shell: SIGKILL gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Child::~Child() {
  if (pid_ > 0) {
    // A child that Exit never reaped is killed and waited for, so none is left running or
    // unreaped.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Child::Exit(bool wait) {
  std::optional<int> code = ExitCode(pid_, wait);
  if (code) pid_ = -1;  // reaped: the number may be another process's from now on
  return code;
}

// Polls every 5 ms until the deadline. On timeout the child stays owned and is left to the
// destructor.
std::optional<int> Child::ExitWithin(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (std::optional<int> code = Exit(false)) return code;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool SocketBelow(const std::filesystem::path& dir) {
  std::error_code ec;
  // An unreadable directory sets ec, which ends the walk and yields false instead of throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".sock") return true;
  }
  return false;
}

}  // namespace testsupport
