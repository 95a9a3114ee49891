// Programs a test starts as processes of their own: the environment they get, their end, and the waits on them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// This process's environment less the variables that choose a display, a sound driver or a runtime folder, plus
// `extra` (NAME=VALUE each), which replace this one's of the same names (the first of a name is the one read).
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

// The strings' characters, then a null: an argv or an environment for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings);

// Starts `program` with `args` in dir, standard output into outFile and standard error into errFile (or onto the
// descriptor errFd, when one is given); the descriptors in `closed` are closed instead. Returns the pid or -1.
pid_t Spawn(std::string program, std::vector<std::string> args, const std::filesystem::path& dir,
            std::vector<std::string> env, const std::filesystem::path& errFile, const std::vector<int>& closed = {},
            int errFd = -1, const std::filesystem::path& outFile = "/dev/null");

// The exit status of `pid` (128 + the signal for one that a signal ended) once it has ended; with `wait`, waited for.
std::optional<int> ExitCode(pid_t pid, bool wait);

// A started program, killed when the test leaves it running (an assertion that failed halfway).
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  std::optional<int> Exit(bool wait);
  std::optional<int> ExitWithin(std::chrono::milliseconds wait);

 private:
  pid_t pid_;
};

// Polls a condition for at most a minute (the machine is shared; nothing here measures time).
template <class Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 6000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// Whether a socket lies in `dir` or a folder below it: the program's window socket, made after the folder's lock.
bool SocketBelow(const std::filesystem::path& dir);

// `path` in single quotes, for a command line given to sh -c (the tests' paths hold no quote).
inline std::string ShellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace testsupport
