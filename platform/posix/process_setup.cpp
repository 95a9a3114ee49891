// The start of the program and the tool: standard descriptors and the signals that a failed write would raise;
// standard error written without waiting.
#include "platform/process_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/standard_descriptors.h"

namespace plat {

namespace {

// Caught rather than ignored: an ignored signal stays ignored in a program started through exec, a caught one goes
// back to the default there. The write that raised it fails with its own error.
void WriteFailed(int) {}

}  // namespace

void CatchSignals(std::initializer_list<int> signals, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signal : signals) sigaction(signal, &sa, nullptr);
}

void SetUpProcess() {
  OpenClosedStandardDescriptors();
  CatchSignals({SIGPIPE, SIGXFSZ}, WriteFailed);
}

void WriteErrorWithoutWaiting(std::string_view text) {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    (void)send(STDERR_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return;
  }
  if (S_ISFIFO(st.st_mode)) {
    // A description of the pipe's own that does not block: the one the process shares with others stays as it is.
    const int fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      (void)write(fd, text.data(), text.size());
      close(fd);
      return;
    }
    // No reader (the open says so), or no /proc: only a pipe with room now is written.
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
  }
  (void)write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace plat
