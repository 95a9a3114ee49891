// Files and paths: the engine's backslash CP932 paths resolved case-insensitively on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class PathKind { None, File, Directory };

// What tells an open file's content apart from what a file of the same name held before: which file it is on disk,
// its size and its last change. Equal stamps are taken as the same bytes (as build tools take them).
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  virtual bool Read(void* dst, uint32_t n, uint32_t& got) = 0;        // true with got < n only at end of file
  virtual std::optional<uint64_t> Seek(int64_t off, int origin) = 0;  // 0 begin, 1 current, 2 end
  virtual uint64_t Size() const = 0;
  // Nothing when the file cannot say (then nothing may be cached from it).
  virtual std::optional<FileStamp> Stamp() const { return std::nullopt; }
};

class Files {
 public:
  virtual ~Files() = default;
  virtual std::string CurrentDirectory() const = 0;  // "C:\home\ann\game", CP932
  virtual PathKind Probe(std::string_view winPath) = 0;
  virtual bool MakeDirectory(std::string_view winPath) = 0;              // one level; false if it exists or fails
  virtual std::unique_ptr<File> OpenRead(std::string_view winPath) = 0;  // regular files only
  virtual std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) = 0;
  virtual bool WriteWholeAtomic(std::string_view winPath, std::span<const uint8_t> bytes) = 0;
  // Why the latest failed WriteWholeAtomic failed, in a few plain words ("read-only folder", "No space left on
  // device"); empty until one has failed.
  virtual std::string LastWriteFailure() const { return {}; }
  // WriteWholeAtomic in two halves, for a write whose bytes are known before the moment it must happen:
  // WriteStaged (any thread) writes and flushes the temporary file beside the target without touching the target;
  // CommitStaged (later, on the thread of the frames) checks the target again and renames the temporary file over
  // it; FlushFolderOf (any thread, after the commit) then makes the rename last: until then a crash leaves the old
  // file or the new one, both whole. Neither reports a failure: the caller then calls WriteWholeAtomic, which writes
  // anew and says why it failed. The default has no staging: both are false.
  virtual bool WriteStaged(std::string_view winPath, std::span<const uint8_t> bytes) {
    (void)winPath;
    (void)bytes;
    return false;
  }
  virtual bool CommitStaged(std::string_view winPath) {
    (void)winPath;
    return false;
  }
  virtual void FlushFolderOf(std::string_view winPath) { (void)winPath; }
  // The file `from` kept whole under the name `to` (replacing what is there) without reading it into memory, as
  // WriteWholeAtomic writes: false, the failure reported as that reports it, when it cannot. The default cannot: the
  // caller then copies what it may read.
  virtual bool KeepWhole(std::string_view from, std::string_view to) {
    (void)from;
    (void)to;
    return false;
  }
  virtual std::optional<std::string> ResolveToHost(std::string_view winPath) = 0;  // the real path, if it exists
  // The path as the host names it, for people to read ("/home/ann/game/bgm/ama12.ogg"), UTF-8: the real names of
  // the parts that exist, the rest converted as they stand. The engine keeps its own form for everything else.
  virtual std::string HostPath(std::string_view winPath) = 0;
};

}  // namespace plat
