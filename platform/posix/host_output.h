// Output files named by host paths (the tool's and the harness's), written whole or not at all: through a temporary
// file of this writer's own beside the target and a rename, so that neither another writer of the same file nor a
// link planted beside it can make the output anything but these bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat {

class HostOutput {
 public:
  // The temporary file made beside `path`; null, with "cannot write PATH: reason" in `failure`, when it cannot be.
  static std::unique_ptr<HostOutput> Create(const std::string& path, std::string& failure);
  ~HostOutput();  // a temporary file not committed is removed
  HostOutput(const HostOutput&) = delete;
  HostOutput& operator=(const HostOutput&) = delete;

  bool Write(std::span<const uint8_t> bytes);  // after what was written last
  bool WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes);  // back what was written: false when short
  // Flushes the data, renames the temporary file over the target and flushes its folder; temporary files of the same
  // target that killed writers left are removed. False, with the reason, after any failed write or here.
  bool Commit(std::string& failure);
  uint64_t Size() const { return end_; }  // the end of what was written
  int Error() const { return err_; }      // the errno of the first failed write, 0 while none has failed

 private:
  HostOutput(int fd, std::string path, std::string temp) : fd_(fd), path_(std::move(path)), temp_(std::move(temp)) {}
  bool Failed(int err);

  int fd_;
  std::string path_, temp_;
  uint64_t end_ = 0;  // where Write goes next
  int err_ = 0;       // the first failure's errno
  bool committed_ = false;
};

// `bytes` as the whole of the file `path`, through HostOutput.
bool WriteHostFile(const std::string& path, std::span<const uint8_t> bytes, std::string& failure);

// Files written together: each whole, and none of them unless all of them can be. The folders missing on their way are
// made; every file is written to a temporary file of its own (HostOutput), and only once all are written are they
// renamed over their targets, one after another. On a failure (false, the reason in `failure`) this call takes back
// what it made: its temporary files, the files it renamed in where there was none before, and the folders it made.
// Nothing that was there before is removed. What it could not take back is named in `left`, one entry each with why:
// a file that was there before and was already replaced, a folder it made that someone else has put files in.
struct HostFile {
  std::string path;
  std::span<const uint8_t> bytes;
};
bool WriteHostFiles(std::span<const HostFile> files, std::string& failure, std::vector<std::string>& left);

}  // namespace plat
