// Standard output that never waits for ever on a stalled reader: a non-blocking description of its own and short
// polls with the session's end in view.
#include "platform/standard_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ending.h"

namespace plat {
namespace {

// How long one wait for room lasts before the session's end is looked at again: the signal may be handled on another
// thread, so the poll is not always woken by it.
constexpr int kPollMs = 50;

}  // namespace

StandardOutput::StandardOutput() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return;  // closed: the first write says why
  if (S_ISSOCK(st.st_mode)) {
    socket_ = true;
    return;
  }
  const bool terminal = S_ISCHR(st.st_mode) && ::isatty(STDOUT_FILENO) == 1;
  if (!S_ISFIFO(st.st_mode) && !terminal) return;  // a file or another device: its writes end by themselves
  // Opened anew through /proc, a pipe or terminal gets a description of its own, so O_NONBLOCK reaches no other
  // process. A pipe that no one reads refuses the open (ENXIO): its writes fail at once with EPIPE anyway.
  const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    fd_ = fd;
    own_ = true;
  } else if (errno != ENXIO) {
    waitFirst_ = true;  // no /proc: only what poll says fits is written
  }
}

StandardOutput::~StandardOutput() {
  if (own_) ::close(fd_);
}

bool StandardOutput::WaitForRoom() {
  for (;;) {
    if (SessionEndSignal() != 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready > 0) return true;  // room, or an error that the write will name
    if (ready < 0 && errno != EINTR) return true;
  }
}

bool StandardOutput::Write(std::string_view bytes) {
  if (err_ != 0 || dropped_) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    if (waitFirst_ && !WaitForRoom()) {
      dropped_ = true;
      return false;
    }
    const size_t piece = waitFirst_ ? std::min<size_t>(bytes.size() - done, PIPE_BUF) : bytes.size() - done;
    const ssize_t w = socket_ ? ::send(fd_, bytes.data() + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data() + done, piece);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitForRoom()) {
        dropped_ = true;
        return false;
      }
      continue;
    }
    err_ = w < 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace plat
