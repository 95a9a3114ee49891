// The game folder's writer lock: one process at a time plays a game folder and writes its save folder, whatever
// runtime or temporary folder each was started with.
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace plat {

class FolderLock {
 public:
  // flocks on the folder itself and on its save folder (found as the files of a process that may list the folder find
  // it, made when missing, as the program makes it anyway): a process that may enter the folder but not read it cannot
  // open the folder for a lock, and still meets every other process on the save folder. Null while either is held, by
  // another process or by another Acquire in this one, since a lock belongs to the open and not to the process. When
  // neither can be locked (neither can be opened, or their file system has no such locks) the lock holds nothing and
  // Unguarded() says why: the program then runs unguarded, as without its instance lock, and says so.
  static std::unique_ptr<FolderLock> Acquire(const std::string& hostDir);
  ~FolderLock();  // drops the locks
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Why nothing is held, in a few words; empty when something is.
  const std::string& Unguarded() const { return unguarded_; }

  // The save folder's name when it is spelled in another case than "save" in a folder this process cannot list: its
  // files cannot find it there, and nothing may be made in its place ("save" would be found first by every process,
  // one already writing the folder included). Empty otherwise.
  const std::string& SaveFolderOutOfReach() const { return saveOutOfReach_; }

 private:
  FolderLock(int folderFd, int saveFd, std::string unguarded, std::string saveOutOfReach = {})
      : folderFd_(folderFd),
        saveFd_(saveFd),
        unguarded_(std::move(unguarded)),
        saveOutOfReach_(std::move(saveOutOfReach)) {}
  int folderFd_;  // -1: not held
  int saveFd_;    // -1: not held
  std::string unguarded_;
  std::string saveOutOfReach_;
};

}  // namespace plat
