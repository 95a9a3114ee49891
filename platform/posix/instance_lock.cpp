// Single-instance lock over flock, with a UNIX datagram socket beside it on which a second instance asks for a raise.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// Names carry the user id, so that users sharing /tmp never meet, and the lock name in hex (it is CP932 bytes).
std::string BasePath(std::string_view dir, std::string_view name) {
  std::string base(dir);
  if (base.empty() || base.back() != '/') base += '/';
  base += "morivane-" + std::to_string(getuid()) + "-";
  for (unsigned char c : name) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    base += hex;
  }
  return base;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

class PosixInstanceLock : public InstanceLock {
 public:
  PosixInstanceLock(int lockFd, int socketFd, std::string socketPath)
      : lockFd_(lockFd), socketFd_(socketFd), socketPath_(std::move(socketPath)) {}
  ~PosixInstanceLock() override {
    if (socketFd_ >= 0) {
      close(socketFd_);
      unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) close(lockFd_);  // drops the flock
  }
  bool RaiseRequested() override {
    if (socketFd_ < 0) return false;
    bool raise = false;
    char buf[16];
    for (;;) {
      ssize_t n = recv(socketFd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) break;
      if (n == 5 && std::memcmp(buf, "raise", 5) == 0) raise = true;
    }
    return raise;
  }

 private:
  int lockFd_;
  int socketFd_;
  std::string socketPath_;
};

}  // namespace

std::string InstanceLock::DefaultDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') return runtime;
  // Without a runtime folder: a folder of this user's own under the temporary folder, so that nobody else can put
  // a lock file or a link where ours goes. One that is not ours alone is not used (the program then runs unguarded).
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/morivane-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return std::string();
  }
  return dir;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(std::string_view dir, std::string_view name) {
  // Only a lock that another process holds refuses the start. One that cannot be made at all (no folder, no
  // writable folder, no locking on this file system, a link or someone else's file in its place) leaves the program
  // running unguarded, as a mutex that could not be created did.
  if (dir.empty()) return std::make_unique<PosixInstanceLock>(-1, -1, std::string());
  std::string base = BasePath(dir, name);
  int lockFd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return std::make_unique<PosixInstanceLock>(-1, -1, std::string());
  struct stat st {};
  if (fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(lockFd);
    return std::make_unique<PosixInstanceLock>(-1, -1, std::string());
  }
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const bool heldElsewhere = errno == EWOULDBLOCK;
    close(lockFd);
    if (heldElsewhere) return nullptr;
    return std::make_unique<PosixInstanceLock>(-1, -1, std::string());
  }
  // Holding the lock, any socket file left by a crashed instance is ours to replace.
  std::string socketPath = base + ".sock";
  int socketFd = -1;
  sockaddr_un addr;
  if (FillAddress(socketPath, addr)) {
    unlink(socketPath.c_str());
    socketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketFd >= 0 && bind(socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(socketFd);
      socketFd = -1;
    }
  }
  return std::make_unique<PosixInstanceLock>(lockFd, socketFd, socketPath);
}

bool InstanceLock::AskToRaise(std::string_view dir, std::string_view name) {
  sockaddr_un addr;
  if (dir.empty() || !FillAddress(BasePath(dir, name) + ".sock", addr)) return false;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = sendto(fd, "raise", 5, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 5;
  close(fd);
  return sent;
}

}  // namespace plat
