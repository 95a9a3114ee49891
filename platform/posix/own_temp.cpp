// Temporary names of a writer's own, and the removal of those that killed writers left.
#include "platform/posix/own_temp.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/ending.h"

namespace plat {
namespace {

// Matches the 16 hex digits that NewTempName prints with "%016llx"; IsTempNameOf accepts no other
// length.
constexpr size_t kRandomDigits = 16;

// Set by ForceNextTempRandom; the exchange in RandomBits clears the flag, so only the next call
// gets forcedBits.
std::atomic<bool> forced{false};
std::atomic<uint64_t> forcedBits{0};

uint64_t RandomBits() {
  if (forced.exchange(false)) return forcedBits.load();
  uint64_t bits = 0;
  // Only a full 8 bytes is taken; with GRND_NONBLOCK a pool not yet ready fails at once instead of
  // waiting.
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  // No entropy yet (early boot): the clock and a counter still differ between this process's calls, and O_EXCL
  // settles any meeting with another process.
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The counter sits in the top 16 bits, so two calls that read the same clock value still give
  // different bits.
  return (uint64_t(now.tv_sec) * 1'000'000'007u) ^ uint64_t(now.tv_nsec) ^ (counter.fetch_add(1) << 48);
}

bool AllOf(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

}  // namespace

void ForceNextTempRandom(uint64_t value) {
  // The value is stored before the flag, so a RandomBits call that sees the flag reads this value.
  forcedBits = value;
  forced = true;
}

// For target "out.bin", pid 4242 and bits 0x1f the name is "out.bin.4242.000000000000001f.tmp";
// the pid in decimal without leading zeros is what IsTempNameOf requires.
std::string NewTempName(const std::string& target) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%016llx.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(RandomBits()));
  return target + suffix;
}

int CreateOwnTemp(const std::string& target, std::string& temp, unsigned mode) {
  return CreateOwnTemp(AT_FDCWD, target, temp, mode);
}

int CreateOwnTemp(int dirFd, const std::string& target, std::string& temp, unsigned mode) {
  // Up to 16 names are tried, and only a name already taken (EEXIST) leads to another; O_EXCL with
  // O_NOFOLLOW never opens a file or link that was there before.
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = NewTempName(target);
    int fd = -1, err = 0;
    MakeRemovedAtOutOfMemoryExit(temp, dirFd, [&] {
      fd = ::openat(dirFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
      // errno is read right after openat, before anything around the call can change it.
      err = errno;
      return fd >= 0;
    });
    if (fd >= 0) return fd;
    errno = err;
    if (err != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Takes "LEAF.PID.HEX.tmp" and yields the PID: for leaf "out", "out.bin.4242.000000000000001f.tmp"
// fails because "bin" is not digits, so one target's temporary files are never taken for those of
// a target with a shorter name.
bool IsTempNameOf(std::string_view leaf, std::string_view name, long& pid) {
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() <= leaf.size() + 1 || name.substr(0, leaf.size()) != leaf || name[leaf.size()] != '.') return false;
  name.remove_prefix(leaf.size() + 1);
  if (name.size() <= kEnd.size() || name.substr(name.size() - kEnd.size()) != kEnd) return false;
  name.remove_suffix(kEnd.size());
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view digits = name.substr(0, dot), random = name.substr(dot + 1);
  // One to ten decimal digits with no leading zero, the form that "%ld" prints for a positive pid.
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return false;
  if (!AllOf(digits, [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (random.size() != kRandomDigits ||
      !AllOf(random, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
    return false;
  }
  long value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  if (value <= 0 || value > INT_MAX) return false;  // kill() takes 0 and below as groups: never one of those
  pid = value;
  return true;
}

// "a/b" gives "a", "/a" gives "/", a bare name gives "."; "/" gives itself, which is where upward
// walks stop.
std::string FolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string WriteFailureReason(int err) { return err == EROFS ? "read-only file system" : std::strerror(err); }

void RemoveDeadWritersTemps(const std::string& target) { RemoveDeadWritersTemps(AT_FDCWD, target); }

void RemoveDeadWritersTemps(int dirFd, const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string_view leaf = std::string_view(target).substr(slash == std::string::npos ? 0 : slash + 1);
  const int folder = ::openat(dirFd, FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* d = ::fdopendir(folder);
  if (d == nullptr) {
    ::close(folder);
    return;
  }
  const long self = static_cast<long>(::getpid());
  while (dirent* de = ::readdir(d)) {
    long pid = 0;
    // This process's own temporary files are skipped: they may belong to one of its writers still
    // at work.
    if (!IsTempNameOf(leaf, de->d_name, pid) || pid == self) continue;
    // Gone only when the kernel says there is no such process; a process of another user (EPERM) is alive.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(d), de->d_name, 0);
  }
  ::closedir(d);
}

void FlushFolder(const std::string& hostDir) { FlushFolder(AT_FDCWD, hostDir); }

// Syncing the folder itself keeps a rename made in it; a folder that cannot be opened is skipped.
void FlushFolder(int dirFd, const std::string& hostDir) {
  const int folder = ::openat(dirFd, hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

std::string ReadOnlyFileSystemOf(const std::string& hostDir) { return ReadOnlyFileSystemOf(AT_FDCWD, hostDir); }

// Climbs from a missing path to the nearest existing folder and asks statvfs about it: for
// "/media/ro/new/sub" where only "/media/ro" exists, on a read-only mount, the answer is
// "read-only file system". Any other error, or reaching "/" or ".", gives an empty string.
std::string ReadOnlyFileSystemOf(int dirFd, const std::string& hostDir) {
  std::string dir = hostDir.empty() ? "/" : hostDir;
  for (;;) {
    const int fd = ::openat(dirFd, dir.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
      struct statvfs fs {};
      const bool stated = ::fstatvfs(fd, &fs) == 0;
      ::close(fd);
      return stated && (fs.f_flag & ST_RDONLY) != 0 ? "read-only file system" : "";
    }
    if (errno != ENOENT && errno != ENOTDIR) return {};
    if (dir == "/" || dir == ".") return {};
    dir = FolderOf(dir);
  }
}

}  // namespace plat
