// Whole-file outputs by host path through a temporary file of the writer's own.
#include "platform/posix/host_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ending.h"
#include "platform/posix/own_temp.h"

namespace plat {

// The temporary file comes from CreateOwnTemp beside `path`, under a name of this process's own;
// on failure errno still holds the open's error, which picks the reason.
std::unique_ptr<HostOutput> HostOutput::Create(const std::string& path, std::string& failure) {
  std::string temp;
  const int fd = CreateOwnTemp(path, temp);
  if (fd < 0) {
    // Kept before ReadOnlyFileSystemOf, whose own system calls may overwrite errno.
    const int err = errno;
    // A folder missing on a read-only file system is missing for that reason.
    std::string why = err == ENOENT ? ReadOnlyFileSystemOf(FolderOf(path)) : "";
    failure = "cannot write " + path + ": " + (why.empty() ? WriteFailureReason(err) : why);
    return nullptr;
  }
  return std::unique_ptr<HostOutput>(new HostOutput(fd, path, std::move(temp)));
}

// An uncommitted temporary file is unlinked here; after a Commit its slot was already cancelled,
// so this cancel finds no matching key and does nothing.
HostOutput::~HostOutput() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
  CancelRemoveAtOutOfMemoryExit(temp_);
}

// Only the first errno is kept, and false is returned so that a caller can end with `return
// Failed(...)`; once err_ is set, every later WriteAt and ReadAt fails at once.
bool HostOutput::Failed(int err) {
  if (err_ == 0) err_ = err;
  return false;
}

// Loops until every byte is written, retrying on EINTR; a zero-byte write counts as EIO so the
// loop cannot spin. end_ only grows: 10 bytes at offset 4 of an empty file make it 14, and a later
// write at 0 leaves it at 14.
bool HostOutput::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  if (err_ != 0 || fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return Failed(w < 0 ? errno : EIO);
    done += static_cast<size_t>(w);
  }
  if (offset + done > end_) end_ = offset + done;
  return true;
}

bool HostOutput::Write(std::span<const uint8_t> bytes) { return WriteAt(end_, bytes); }

// A read that meets the end early or fails returns false without setting err_, so it does not
// spoil a later Commit.
bool HostOutput::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  if (err_ != 0 || fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t r = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// The data is synced before the rename, so the target never names a file whose bytes are not yet
// on disk; the descriptor is closed and set to -1 whatever happened, and a failure leaves the
// temporary file for the destructor to unlink.
bool HostOutput::Commit(std::string& failure) {
  if (err_ == 0 && fd_ >= 0 && ::fdatasync(fd_) != 0) Failed(errno);
  if (fd_ >= 0 && ::close(fd_) != 0) Failed(errno);
  fd_ = -1;
  if (err_ == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) Failed(errno);
  if (err_ != 0) {
    failure = "cannot write " + path_ + ": " + WriteFailureReason(err_);
    return false;
  }
  committed_ = true;
  // After the rename the temporary name no longer exists, so the ending has nothing of this
  // writer's to remove.
  CancelRemoveAtOutOfMemoryExit(temp_);
  // The folder is synced so that the rename itself is kept.
  FlushFolder(FolderOf(path_));
  RemoveDeadWritersTemps(path_);
  return true;
}

bool WriteHostFile(const std::string& path, std::span<const uint8_t> bytes, std::string& failure) {
  std::unique_ptr<HostOutput> out = HostOutput::Create(path, failure);
  if (!out) return false;
  // With err_ set, Commit skips the sync and the rename.
  if (!out->Write(bytes)) {
    out->Commit(failure);  // names the reason; the temporary file goes with `out`
    return false;
  }
  return out->Commit(failure);
}

namespace {

// Makes the folder `dir` and every missing one above it; those made are added to `made`, outermost first.
bool MakeFolders(const std::string& dir, std::vector<std::string>& made, std::string& failure) {
  // Climbs with stat until a folder exists, then makes the missing ones outermost first: for
  // "a/b/c" with only "a" there, `missing` is {a/b/c, a/b} and mkdir runs on a/b, then on a/b/c.
  std::vector<std::string> missing;
  for (std::string d = dir;;) {
    struct stat st {};
    if (::stat(d.c_str(), &st) == 0) break;
    if (errno != ENOENT) {
      failure = "cannot make the folder " + dir + ": " + WriteFailureReason(errno);
      return false;
    }
    missing.push_back(d);
    const std::string up = FolderOf(d);
    if (up == d) break;
    d = up;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) {
      made.push_back(*it);
    } else if (errno != EEXIST) {
      failure = "cannot make the folder " + *it + ": " + WriteFailureReason(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

// there[i] comes from lstat before anything is written, so a file or link already at the target
// counts as there and is never unlinked on take-back.
bool WriteHostFiles(std::span<const HostFile> files, std::string& failure, std::vector<std::string>& left) {
  std::vector<std::string> madeFolders;
  std::vector<bool> there(files.size());
  std::vector<std::unique_ptr<HostOutput>> outputs;
  // Taken back in reverse: the files renamed in that are new, then the folders made, innermost first.
  const auto takeBack = [&](size_t renamed) {
    outputs.clear();  // the temporary files not renamed go with them
    for (size_t i = 0; i < renamed; ++i) {
      if (!there[i]) {
        ::unlink(files[i].path.c_str());
      } else {
        left.push_back(files[i].path + " (there before, and already replaced)");
      }
    }
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) {
      if (::rmdir(it->c_str()) != 0 && errno != ENOENT) left.push_back(*it + " (made here, and no longer empty)");
    }
    return false;
  };
  // Every file goes to its own temporary file before any is renamed; a failure here takes back
  // with none renamed, so only the temporary files and the made folders go.
  for (size_t i = 0; i < files.size(); ++i) {
    struct stat st {};
    there[i] = ::lstat(files[i].path.c_str(), &st) == 0;
    if (!MakeFolders(FolderOf(files[i].path), madeFolders, failure)) return takeBack(0);
    outputs.push_back(HostOutput::Create(files[i].path, failure));
    if (!outputs.back()) return takeBack(0);
    if (!outputs.back()->Write(files[i].bytes)) {
      failure = "cannot write " + files[i].path + ": " + WriteFailureReason(outputs.back()->Error());
      return takeBack(0);
    }
  }
  // Renames in order: when file i fails, files 0 to i-1 are already in place, which takeBack(i)
  // undoes or names in `left`.
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]->Commit(failure)) return takeBack(i);
  }
  return true;
}

}  // namespace plat
