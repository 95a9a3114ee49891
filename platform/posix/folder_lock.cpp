// The game folder's writer lock over flock on the folder's and its save folder's own descriptors.
#include "platform/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

enum class Locked { Held, ByAnother, Cannot };

// An flock of the folder `path` below `dirFd`, without waiting: its descriptor in `fd` when held; why it cannot be in
// `why` ("cannot open WHAT: ...", "cannot lock WHAT: ...").
Locked LockFolder(int dirFd, const char* path, const char* what, int& fd, std::string& why) {
  fd = ::openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open ") + what + ": " + std::strerror(errno);
    return Locked::Cannot;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::Held;
  const int err = errno;
  ::close(fd);
  fd = -1;
  if (err == EWOULDBLOCK) return Locked::ByAnother;
  why = std::string("cannot lock ") + what + ": " + std::strerror(err);
  return Locked::Cannot;
}

// The spellings of "save" in every ASCII case but its own, which a process that may not list the folder finds only by
// trying each: the only other names that the files take for it.
std::vector<std::string> OtherSpellings() {
  std::vector<std::string> names;
  for (unsigned upper = 1; upper < 16; ++upper) {
    std::string name = "save";
    for (unsigned i = 0; i < 4; ++i) {
      if (upper & (1u << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    names.push_back(std::move(name));
  }
  return names;
}

// The save folder's name as a process that lists the folder finds it: "save" itself, else the first entry in byte
// order that equals it in ASCII case, else "save", made now. Empty, with why, when it cannot be made. Where the folder
// may not be listed, the other spellings are tried one by one; one that exists is out of reach of this process's own
// files (they find a name in another case only in a listing), so `outOfReach` is set and nothing is made: a "save"
// beside it would be found first by every process, and take over the writes of one already playing.
std::string SaveFolderName(int dirFd, std::string& why, bool& outOfReach) {
  outOfReach = false;
  struct stat st {};
  if (::fstatat(dirFd, "save", &st, AT_SYMLINK_NOFOLLOW) == 0) return "save";
  std::vector<std::string> names;
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
    while (dirent* de = ::readdir(d)) {
      if (::strcasecmp(de->d_name, "save") == 0) names.emplace_back(de->d_name);
    }
    ::closedir(d);
  } else {
    if (listFd >= 0) ::close(listFd);
    for (const std::string& name : OtherSpellings()) {
      if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) names.push_back(name);
    }
    outOfReach = !names.empty();
  }
  if (!names.empty()) return *std::min_element(names.begin(), names.end());
  if (::mkdirat(dirFd, "save", 0777) != 0 && errno != EEXIST) {
    why = std::string("cannot make its save folder: ") + std::strerror(errno);
    return {};
  }
  return "save";
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Acquire(const std::string& hostDir) {
  // The folder opened once by its path, so that both locks are of one folder; O_PATH needs no read permission.
  const int dirFd = ::open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    return std::unique_ptr<FolderLock>(new FolderLock(-1, -1, std::string("cannot open it: ") + std::strerror(errno)));
  }
  int folderFd = -1, saveFd = -1;
  std::string folderWhy, saveWhy;
  const Locked folder = LockFolder(dirFd, ".", "it", folderFd, folderWhy);
  Locked save = Locked::Cannot;
  std::string saveOutOfReach;
  if (folder != Locked::ByAnother) {
    bool outOfReach = false;
    const std::string name = SaveFolderName(dirFd, saveWhy, outOfReach);
    if (!name.empty()) save = LockFolder(dirFd, name.c_str(), "its save folder", saveFd, saveWhy);
    if (outOfReach) saveOutOfReach = name;
  }
  ::close(dirFd);
  if (folder == Locked::ByAnother || save == Locked::ByAnother) {
    if (folderFd >= 0) ::close(folderFd);
    return nullptr;
  }
  std::string unguarded;
  if (folderFd < 0 && saveFd < 0) unguarded = folderWhy + "; " + saveWhy;
  return std::unique_ptr<FolderLock>(new FolderLock(folderFd, saveFd, std::move(unguarded), std::move(saveOutOfReach)));
}

FolderLock::~FolderLock() {
  if (saveFd_ >= 0) ::close(saveFd_);
  if (folderFd_ >= 0) ::close(folderFd_);
}

}  // namespace plat
