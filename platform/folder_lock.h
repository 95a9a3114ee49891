// The game folder's writer lock: one process at a time plays a game folder and writes its save folder, whatever
// runtime or temporary folder each was started with.
#pragma once

#include <memory>
#include <string>

namespace plat {

class FolderLock {
 public:
  // An flock on the folder itself (nothing is made in it): null while it is held, by another process or by another
  // Acquire in this one, since the lock belongs to the open and not to the process. A folder that cannot be locked
  // (it cannot be opened, or its file system has no such locks) gives a lock that holds nothing: the program then
  // runs unguarded, as without its instance lock.
  static std::unique_ptr<FolderLock> Acquire(const std::string& hostDir);
  ~FolderLock();  // drops the lock
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;  // -1: nothing held
};

}  // namespace plat
