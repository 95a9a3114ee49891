// plat::Files over POSIX: drive "C:" = "/", per-component case-insensitive lookup, atomic whole-file writes.
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "platform/cp932.h"
#include "platform/ending.h"
#include "platform/posix/own_temp.h"
#include "platform/shift_jis.h"

namespace plat {
namespace {

bool IsLead(uint8_t b) { return IsShiftJisLead(b); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case folding of single-byte characters only; both bytes of a pair compare exactly.
bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<uint8_t>(a[i]);
    if (IsLead(ca) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// What the engine sees of a host name: its CP932 form, or its alias when it has none that the path rules keep.
std::string EngineNameOf(std::string_view hostName) {
  if (IsAscii(hostName) && hostName.find('\\') == std::string_view::npos) return std::string(hostName);
  if (hostName.find('\\') == std::string_view::npos) {
    if (auto cp = Utf8ToCp932(hostName)) return *cp;
  }
  return HostNameAlias(hostName);
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool Read(void* dst, uint32_t n, uint32_t& got) override {
    got = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (got < n) {
      ssize_t r = ::read(fd_, out + got, n - got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (r == 0) break;
      got += static_cast<uint32_t>(r);
    }
    return true;
  }

  std::optional<uint64_t> Seek(int64_t off, int origin) override {
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return std::nullopt;
    off_t r = ::lseek(fd_, static_cast<off_t>(off), whence);
    if (r < 0) return std::nullopt;
    return static_cast<uint64_t>(r);
  }

  uint64_t Size() const override { return size_; }

  std::optional<FileStamp> Stamp() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
  }

 private:
  int fd_;
  uint64_t size_;
};

// What a path that is no regular file is, for the line that refuses it.
const char* NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "a character device, not a regular file";
  if (S_ISBLK(mode)) return "a block device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// `path` relative to the folder `dirFd` (AT_FDCWD: as it names itself).
std::unique_ptr<File> OpenHostRegular(int dirFd, const char* path, std::string* why = nullptr) {
  // Non-blocking, so that a FIFO named like a data file is refused instead of waiting for a writer; a terminal
  // named so does not become ours.
  int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (why != nullptr) *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    if (why != nullptr) *why = stated ? NotRegular(st.st_mode) : std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(fd, static_cast<uint64_t>(st.st_size));
}

std::optional<std::vector<uint8_t>> ReadAll(File& file, size_t maxBytes) {
  size_t want = static_cast<size_t>(std::min<uint64_t>(file.Size(), maxBytes));
  std::vector<uint8_t> bytes(want);
  size_t have = 0;
  while (have < want) {
    uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(want - have, 1u << 30));
    uint32_t got = 0;
    if (!file.Read(bytes.data() + have, chunk, got)) return std::nullopt;
    have += got;
    if (got < chunk) break;
  }
  bytes.resize(have);
  return bytes;
}

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(std::string startDir) {
    // The start folder held by its descriptor, and everything below it reached through that: moved while we run, it
    // keeps its reads and writes, and a folder put at its old path gets none of them. Its path is only for people.
    startFd_ = ::open(startDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    char* real = ::realpath(startDir.c_str(), nullptr);
    if (real != nullptr) {
      startHost_ = real;
      std::free(real);
    } else {
      startHost_ = startDir;
    }
    if (startHost_.empty() || startHost_[0] != '/') startHost_ = "/" + startHost_;
    while (startHost_.size() > 1 && startHost_.back() == '/') startHost_.pop_back();
    if (startHost_ == "/" && startFd_ >= 0) {
      ::close(startFd_);  // the root is not moved: paths name it as well
      startFd_ = -1;
    }
    size_t pos = 1;
    while (pos < startHost_.size()) {
      size_t end = startHost_.find('/', pos);
      if (end == std::string::npos) end = startHost_.size();
      if (end > pos) {
        std::string hostName = startHost_.substr(pos, end - pos);
        startEngine_.push_back(EngineNameOf(hostName));
      }
      pos = end + 1;
    }
  }

  std::string CurrentDirectory() const override {
    std::string out = "C:";
    for (const auto& c : startEngine_) out += "\\" + c;
    if (startEngine_.empty()) out += "\\";
    return out;
  }

  PathKind Probe(std::string_view winPath) override {
    Resolved r = Resolve(winPath);
    struct stat st {};
    if (!r.found || !Stat(r.host, st)) return PathKind::None;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    return PathKind::None;
  }

  bool MakeDirectory(std::string_view winPath) override {
    Resolved r = Resolve(winPath);
    if (r.found || !r.parentFound || r.leafHost.empty()) return false;
    const At at = Where(r.host);
    bool ok = ::mkdirat(at.dir, at.path, 0777) == 0;
    Invalidate(r.parentHost);
    return ok;
  }

  std::unique_ptr<File> OpenRead(std::string_view winPath) override {
    // A path opened before by its own spelling is opened again where it was found, without the walk: the open itself
    // proves the spelling still names a file, and the walk would take that spelling first. Anything else (a miss, a
    // name matched in another case) walks the folders as always.
    std::string known;
    {
      std::shared_lock lock(cacheMutex_);
      if (auto it = opened_.find(winPath); it != opened_.end()) known = it->second;
    }
    if (!known.empty()) {
      if (auto file = OpenHost(known)) return file;
      std::lock_guard lock(cacheMutex_);
      if (auto it = opened_.find(winPath); it != opened_.end()) opened_.erase(it);
    }
    Resolved r = Resolve(winPath);
    if (!r.found) return nullptr;
    auto file = OpenHost(r.host);
    if (file && r.spelled) {
      std::lock_guard lock(cacheMutex_);
      if (opened_.size() >= kOpenedMost) opened_.clear();
      opened_.emplace(std::string(winPath), r.host);
    }
    return file;
  }

  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) override {
    auto file = OpenRead(winPath);
    if (!file) return std::nullopt;
    return ReadAll(*file, maxBytes);
  }

  bool WriteWholeAtomic(std::string_view winPath, std::span<const uint8_t> bytes) override {
    std::string target, where, why;
    if (WriteAtomic(winPath, bytes, target, where, why)) return true;
    {
      std::lock_guard lock(cacheMutex_);
      lastWriteFailure_ = why;
    }
    ReportWriteFailure(target, where.empty() ? why : where + ": " + why);
    return false;
  }

  bool WriteStaged(std::string_view winPath, std::span<const uint8_t> bytes) override {
    WriteTarget t;
    std::string where, why;
    const bool written = CheckTarget(winPath, t, where, why) && WriteTemp(t, bytes, why);
    // A newer staging replaces the one before, and a failed one leaves none: no commit lands older bytes.
    Staged older = TakeStaged(t.target);
    if (!older.temp.empty()) Unlink(older.temp);
    if (!written) return false;
    struct stat st {};
    if (!Lstat(t.temp, st)) {
      Unlink(t.temp);
      return false;
    }
    {
      std::lock_guard lock(cacheMutex_);
      staged_[t.target] = Staged{t.temp, uint64_t(st.st_dev), uint64_t(st.st_ino)};
    }
    RemoveDeadWritersTemps(Where(t.target));
    return true;
  }

  bool CommitStaged(std::string_view winPath) override {
    WriteTarget t;
    std::string where, why;
    const bool checked = CheckTarget(winPath, t, where, why);
    const Staged staged = TakeStaged(t.target);
    t.temp = staged.temp;
    // Only the file this Files made and wrote is renamed, or removed: its name still holds that same file.
    struct stat st {};
    const bool ours = !t.temp.empty() && Lstat(t.temp, st) && S_ISREG(st.st_mode) &&
                      uint64_t(st.st_dev) == staged.device && uint64_t(st.st_ino) == staged.inode;
    if (!checked || !ours) {
      if (ours) {
        Unlink(t.temp);
      } else if (!t.temp.empty()) {
        const At temp = Where(t.temp);  // another file at its name: left alone, by the ending too
        CancelRemoveAtOutOfMemoryExit(temp.path, temp.dir);
      }
      return false;
    }
    // The file replaced is held open until FlushFolderOf: freeing its blocks (a discard on some disks) waits for
    // the device, and is done there, off the frame, rather than inside the rename.
    const At target = Where(t.target);
    const int replaced = ::openat(target.dir, target.path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const bool renamed = RenameOver(t, why, false);
    if (replaced >= 0) {
      std::lock_guard lock(cacheMutex_);
      replaced_.push_back(replaced);
    }
    return renamed;
  }

  void FlushFolderOf(std::string_view winPath) override {
    const Resolved r = Resolve(winPath);
    if (r.parentFound) FlushFolder(Where(r.parentHost));
    CloseReplaced();
  }

  ~PosixFiles() override {
    CloseReplaced();
    for (const auto& [target, staged] : staged_) Unlink(staged.temp);
    if (startFd_ >= 0) ::close(startFd_);
  }

  bool KeepWhole(std::string_view fromWinPath, std::string_view toWinPath) override {
    WriteTarget t;
    std::string where, why;
    if (KeepAs(fromWinPath, toWinPath, t, where, why)) return true;
    if (t.target.empty()) return false;  // nothing to keep
    {
      std::lock_guard lock(cacheMutex_);
      lastWriteFailure_ = why;
    }
    ReportWriteFailure(t.target, where.empty() ? why : where + ": " + why);
    return false;
  }

  std::string LastWriteFailure() const override {
    std::shared_lock lock(cacheMutex_);
    return lastWriteFailure_;
  }

  std::string HostPath(std::string_view winPath) override { return Resolve(winPath).host; }

  std::optional<std::string> ResolveToHost(std::string_view winPath) override {
    Resolved r = Resolve(winPath);
    struct stat st {};
    if (!r.found || !Stat(r.host, st)) return std::nullopt;
    return r.host;
  }

 private:
  struct Entry {
    std::string host;    // the name on disk
    std::string engine;  // its CP932 form or alias
  };

  struct FolderStamp {
    uint64_t device = 0, inode = 0;
    int64_t mtime = 0, ctime = 0;  // nanoseconds
    bool operator==(const FolderStamp&) const = default;
  };

  struct Listing {
    std::vector<Entry> entries;
    FolderStamp stamp;     // the folder's, taken before the entries were read
    bool settled = false;  // the folder changed last well before the read: its stamp alone shows it unchanged
  };

  struct Resolved {
    std::string host;        // the whole path on disk (missing components converted as they stand)
    bool found = false;      // every component exists
    std::string parentHost;  // the directory holding the last component
    bool parentFound = false;
    std::string leafHost;  // the last component's name on disk, or as it would be created
    bool spelled = true;   // every component below the start directory found by its own spelling, none by a match
  };

  // Windows path -> CP932 components from the root, with the drive, ".", ".." and separators applied.
  std::vector<std::string> Split(std::string_view path) const {
    std::vector<std::string> parts;
    bool absolute = false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
      path.remove_prefix(2);
      absolute = true;
    } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
      absolute = true;
    }
    if (!absolute) parts = startEngine_;
    std::string current;
    auto flush = [&] {
      if (current.empty() || current == ".") {
      } else if (current == "..") {
        if (!parts.empty()) parts.pop_back();
      } else {
        parts.push_back(current);
      }
      current.clear();
    };
    for (size_t i = 0; i < path.size(); ++i) {
      auto b = static_cast<uint8_t>(path[i]);
      if (b == 0) break;
      if (IsLead(b) && i + 1 < path.size()) {
        current += path[i];
        current += path[i + 1];
        ++i;
      } else if (b == '\\' || b == '/') {
        flush();
      } else {
        current += path[i];
      }
    }
    flush();
    return parts;
  }

  Resolved Resolve(std::string_view winPath) {
    std::vector<std::string> parts = Split(winPath);
    Resolved r;
    std::string dir = "/";
    size_t first = 0;
    bool underStart = parts.size() >= startEngine_.size() && !startEngine_.empty();
    for (size_t i = 0; underStart && i < startEngine_.size(); ++i) underStart = EqualFolded(parts[i], startEngine_[i]);
    if (underStart) {
      dir = startHost_;
      first = startEngine_.size();
    }
    if (first == parts.size()) {
      r.host = dir;
      r.found = true;
      // The start directory or the root itself: its parent is left empty, so nothing is created or written there.
      return r;
    }
    bool ok = true;
    std::optional<FolderStamp> found;  // of the component just found, when it was seen to be a folder
    for (size_t i = first; i < parts.size(); ++i) {
      bool last = i + 1 == parts.size();
      // The last component's folder is looked at anyway (or was, as the component before): its stamp lets a kept
      // listing answer without the disk.
      std::optional<FolderStamp> folder;
      if (last) {
        r.parentHost = dir;
        if (ok && found) {
          folder = found;
        } else {
          struct stat st {};
          if (ok && Stat(dir, st) && S_ISDIR(st.st_mode)) folder = StampOf(st);
        }
        r.parentFound = folder.has_value();
      }
      std::optional<std::string> hit;
      bool spelled = false;
      std::string utf8 = Cp932ToUtf8(parts[i]);
      found.reset();
      if (ok) hit = Lookup(dir, parts[i], utf8, folder, spelled, found);
      r.spelled = r.spelled && spelled;
      ok = ok && hit.has_value();
      std::string name = hit ? std::move(*hit) : std::move(utf8);
      if (last) r.leafHost = name;
      dir = (dir == "/" ? "/" : dir + "/") + name;
    }
    r.found = ok;
    r.host = dir;
    return r;
  }

  // `utf8`: the name's host form; `folder`: the folder's stamp when the caller has just taken it; `spelled`: found by
  // the name's own spelling, not matched in a listing; `found`: the stamp of what was found when it was seen to be a
  // folder itself (not a link to one).
  std::optional<std::string> Lookup(const std::string& dir, const std::string& cp932Name, const std::string& utf8,
                                    const std::optional<FolderStamp>& folder, bool& spelled,
                                    std::optional<FolderStamp>& found) {
    if (folder) {
      // A listing the stamp vouches for (below) answers as the disk would: the name's own spelling, else a match.
      std::shared_lock lock(cacheMutex_);
      if (auto it = cache_.find(dir); it != cache_.end() && it->second.settled && it->second.stamp == *folder) {
        const std::vector<Entry>& entries = it->second.entries;
        auto at = std::lower_bound(entries.begin(), entries.end(), utf8,
                                   [](const Entry& e, const std::string& name) { return e.host < name; });
        spelled = at != entries.end() && at->host == utf8;
        if (spelled) return utf8;
        for (const Entry& e : entries) {
          if (EqualFolded(e.engine, cp932Name)) return e.host;
        }
        return std::nullopt;
      }
    }
    std::string joined = (dir == "/" ? "/" : dir + "/") + utf8;
    struct stat st {};
    spelled = Lstat(joined, st);
    if (spelled) {
      if (S_ISDIR(st.st_mode)) found = StampOf(st);
      return utf8;
    }
    // The kept listing first. A miss in it reads the folder again, unless the folder is provably unchanged since: the
    // same stamp, and changed last well before the listing was read (a change within the same clock tick as the
    // listing would leave the stamp as it was). Misses are most lookups (archives tried beside every loose file).
    std::optional<FolderStamp> now = folder ? folder : StampFolder(dir);
    uint64_t invalidations = 0;
    {
      std::shared_lock lock(cacheMutex_);
      if (auto it = cache_.find(dir); it != cache_.end() && now && it->second.stamp == *now) {
        for (const Entry& e : it->second.entries) {
          if (EqualFolded(e.engine, cp932Name)) return e.host;
        }
        if (it->second.settled) return std::nullopt;
      }
      invalidations = invalidations_;
    }
    // Read without the lock: a big folder takes milliseconds, and the frame's own opens wait on the lock.
    std::optional<Listing> list = ReadListing(dir, now);
    std::lock_guard lock(cacheMutex_);
    if (!list) {
      cache_.erase(dir);
      return std::nullopt;
    }
    std::optional<std::string> host;
    for (const Entry& e : list->entries) {
      if (EqualFolded(e.engine, cp932Name)) {
        host = e.host;
        break;
      }
    }
    // A write of ours since the read began may have changed the folder within its stamp's clock tick: not kept then.
    if (invalidations == invalidations_) cache_[dir] = std::move(*list);
    return host;
  }

  static int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

  static FolderStamp StampOf(const struct stat& st) {
    return FolderStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
  }

  std::optional<FolderStamp> StampFolder(const std::string& dir) const {
    struct stat st {};
    if (!Stat(dir, st) || !S_ISDIR(st.st_mode)) return std::nullopt;
    return StampOf(st);
  }

  // The listing of a folder in byte order, read now; `now` is the folder's stamp taken before. Nothing when the folder
  // cannot be read.
  std::optional<Listing> ReadListing(const std::string& dir, const std::optional<FolderStamp>& now) const {
    // The clock before the read: a folder that last changed well before it is read whole.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const At at = Where(dir);
    const int fd = ::openat(at.dir, at.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      ::close(fd);
      return std::nullopt;
    }
    const int64_t settle = SettleNs(::dirfd(d));
    Listing listing;
    while (dirent* de = ::readdir(d)) {
      std::string name = de->d_name;
      if (name == "." || name == "..") continue;
      listing.entries.push_back(Entry{name, EngineNameOf(name)});
    }
    ::closedir(d);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry& a, const Entry& b) { return a.host < b.host; });
    // Only a stamp taken before the read vouches for it; with none the listing serves this lookup only.
    if (now) {
      listing.stamp = *now;
      const int64_t changed = std::max(now->mtime, now->ctime);
      listing.settled = changed < Nanoseconds(clock) - settle;
    }
    return listing;
  }

  // Read-only as the user sees it: no write bit at all (so root is held back too), or none that applies to us.
  bool ReadOnly(const std::string& path, const struct stat& st) const {
    const At at = Where(path);
    return (st.st_mode & 0222) == 0 || ::faccessat(at.dir, at.path, W_OK, AT_EACCESS) != 0;
  }

  // The write itself. On failure `why` gives the reason, `where` the temp file or folder when the fault lies there
  // rather than in the target, and nothing is left behind.
  // Where a whole-file write goes: the target (keeping the spelling of an existing entry), its temporary file beside
  // it and the old file's status when there is one.
  struct WriteTarget {
    Resolved r;
    std::string target, temp;
    std::optional<struct stat> old;
  };

  // The checks before a write: false with `where` and `why` when the target may not be replaced.
  bool CheckTarget(std::string_view winPath, WriteTarget& t, std::string& where, std::string& why) {
    Resolved& r = t.r;
    r = Resolve(winPath);
    if (r.leafHost.empty()) {
      t.target = r.host;
      why = std::strerror(EISDIR);
      return false;
    }
    t.target = r.parentHost + (r.parentHost == "/" ? "" : "/") + r.leafHost;
    struct stat st {};
    if (!r.parentFound) {
      // A folder missing on a read-only file system (one the start could not make) is missing for that reason.
      where = r.parentHost;
      const bool isFile = Stat(r.parentHost, st);
      why = isFile ? std::strerror(ENOTDIR) : ReadOnlyFileSystemOf(Where(r.parentHost));
      if (why.empty()) why = std::strerror(ENOENT);
      return false;
    }
    if (Stat(r.parentHost, st) && ReadOnly(r.parentHost, st)) {
      where = r.parentHost;
      why = ReadOnlyFileSystemOf(Where(r.parentHost));
      if (why.empty()) why = "read-only folder";
      return false;
    }
    t.old.reset();
    if (Lstat(t.target, st)) {
      if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
      }
      if (S_ISREG(st.st_mode) && ReadOnly(t.target, st)) {
        why = "read-only file";
        return false;
      }
      if (S_ISREG(st.st_mode)) t.old = st;
    }
    Invalidate(r.parentHost);
    return true;
  }

  // The bytes written to a new temporary file of this writer's own (t.temp) and flushed to the disk; on failure that
  // file is removed. The target is named in any failure: the temporary name says nothing to the reader.
  bool WriteTemp(WriteTarget& t, std::span<const uint8_t> bytes, std::string& why) const {
    int fd = CreateTemp(t);
    if (fd < 0) {
      why = WriteFailureReason(errno);
      t.temp.clear();
      return false;
    }
    int err = 0;
    if (t.old) {
      // The replacement keeps the old file's permissions (and owner, where we may set it).
      if (::fchmod(fd, t.old->st_mode & 07777) != 0) err = errno;
      if (t.old->st_uid != ::geteuid() || t.old->st_gid != ::getegid()) {
        (void)::fchown(fd, t.old->st_uid, t.old->st_gid);
      }
    }
    if (err == 0) err = WriteAll(fd, bytes.data(), bytes.size());
    return SyncAndClose(fd, err, t, why);
  }

  // Every byte written: 0, or the errno that stopped it.
  static int WriteAll(int fd, const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
      const ssize_t w = ::write(fd, data + done, size - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += static_cast<size_t>(w);
    }
    return 0;
  }

  // The temporary file's data flushed and the file closed; on any failure (`err` included) it is removed. The data
  // and the size are what the rename needs on disk; the times are not.
  bool SyncAndClose(int fd, int err, const WriteTarget& t, std::string& why) const {
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      why = WriteFailureReason(err);
      Unlink(t.temp);
      return false;
    }
    return true;
  }

  // The temporary file renamed over the target, and (with `flush`) the folder flushed so that the rename lasts.
  bool RenameOver(const WriteTarget& t, std::string& why, bool flush = true) const {
    const At from = Where(t.temp), to = Where(t.target);
    if (::renameat(from.dir, from.path, to.dir, to.path) != 0) {
      why = WriteFailureReason(errno);
      Unlink(t.temp);
      return false;
    }
    CancelRemoveAtOutOfMemoryExit(from.path, from.dir);
    if (flush) FlushFolder(Where(t.r.parentHost));
    return true;
  }

  bool WriteAtomic(std::string_view winPath, std::span<const uint8_t> bytes, std::string& target, std::string& where,
                   std::string& why) {
    WriteTarget t;
    const bool ok = CheckTarget(winPath, t, where, why) && WriteTemp(t, bytes, why) && RenameOver(t, why);
    target = t.target;
    // Bytes staged for the target before are older than these: no later commit may land them.
    const Staged older = TakeStaged(t.target);
    if (!older.temp.empty()) Unlink(older.temp);
    if (ok) RemoveDeadWritersTemps(Where(t.target));
    return ok;
  }

  // The regular file `from` kept whole as `to`: a second link to it where the file system has them (the engine only
  // ever replaces a file by a rename, so the link keeps the bytes it has now), else a copy read and written in
  // pieces. Either goes through a temporary name of this writer's own and a rename. `t.target` stays empty when
  // `from` is no regular file.
  bool KeepAs(std::string_view fromWinPath, std::string_view toWinPath, WriteTarget& t, std::string& where,
              std::string& why) {
    const Resolved from = Resolve(fromWinPath);
    struct stat st {};
    if (!from.found || !Lstat(from.host, st) || !S_ISREG(st.st_mode)) return false;
    if (!CheckTarget(toWinPath, t, where, why)) return false;
    bool linked = false;
    const At source = Where(from.host);
    for (int attempt = 0; attempt < 16 && !linked; ++attempt) {
      // link() makes its new name as O_EXCL does, and never follows what lies there.
      t.temp = NewTempName(t.target);
      const At temp = Where(t.temp);
      int err = 0;
      linked = MakeRemovedAtOutOfMemoryExit(temp.path, temp.dir, [&] {
        const bool made = ::linkat(source.dir, source.path, temp.dir, temp.path, 0) == 0;
        err = errno;
        return made;
      });
      if (!linked && err != EEXIST) break;
    }
    if (!linked && !CopyToTemp(from.host, t, why)) return false;
    return RenameOver(t, why) && (RemoveDeadWritersTemps(Where(t.target)), true);
  }

  // `fromHost` copied into a new temporary file of this writer's own, in pieces, and flushed to the disk.
  bool CopyToTemp(const std::string& fromHost, WriteTarget& t, std::string& why) const {
    const At source = Where(fromHost);
    const int in = ::openat(source.dir, source.path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) {
      why = WriteFailureReason(errno);
      return false;
    }
    const int out = CreateTemp(t);
    if (out < 0) {
      why = WriteFailureReason(errno);
      ::close(in);
      return false;
    }
    std::vector<uint8_t> piece(size_t{1} << 20);
    int err = 0;
    while (err == 0) {
      const ssize_t got = ::read(in, piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) err = errno;
        break;
      }
      err = WriteAll(out, piece.data(), static_cast<size_t>(got));
    }
    ::close(in);
    return SyncAndClose(out, err, t, why);
  }

  // One line on standard error per file and run: a setting written at every title visit does not repeat itself.
  void ReportWriteFailure(const std::string& target, const std::string& why) {
    {
      std::lock_guard lock(cacheMutex_);
      if (!reported_.insert(target).second) return;
    }
    std::fprintf(stderr, "morivane: cannot write %s: %s\n", target.c_str(), why.c_str());
  }

  void Invalidate(const std::string& dir) {
    std::lock_guard lock(cacheMutex_);
    ++invalidations_;
    cache_.erase(dir);
    opened_.clear();  // a write or a new folder: nothing opened before is taken on trust
  }

  std::unique_ptr<File> OpenHost(const std::string& host) const {
    const At at = Where(host);
    return OpenHostRegular(at.dir, at.path);
  }

  // Where a host path is reached: below the start folder, from its descriptor by the rest of the path; anywhere
  // else, as the path names itself. `path` points into `host`, which must outlive it.
  struct At {
    int dir;
    const char* path;
  };
  At Where(const std::string& host) const {
    const size_t n = startHost_.size();
    if (startFd_ >= 0 && host.compare(0, n, startHost_) == 0) {
      if (host.size() == n) return {startFd_, "."};
      if (host[n] == '/') return {startFd_, host.c_str() + n + 1};
    }
    return {AT_FDCWD, host.c_str()};
  }
  bool Stat(const std::string& host, struct stat& st) const {
    const At at = Where(host);
    return ::fstatat(at.dir, at.path, &st, 0) == 0;
  }
  bool Lstat(const std::string& host, struct stat& st) const {
    const At at = Where(host);
    return ::fstatat(at.dir, at.path, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  // Only ever a temporary file of this writer's.
  void Unlink(const std::string& host) const {
    const At at = Where(host);
    ::unlinkat(at.dir, at.path, 0);
    CancelRemoveAtOutOfMemoryExit(at.path, at.dir);
  }
  static void FlushFolder(At at) { plat::FlushFolder(at.dir, at.path); }
  static void RemoveDeadWritersTemps(At at) { plat::RemoveDeadWritersTemps(at.dir, at.path); }
  static std::string ReadOnlyFileSystemOf(At at) { return plat::ReadOnlyFileSystemOf(at.dir, at.path); }
  // A new temporary file of this writer's own beside t.target, its host path in t.temp; -1 with errno set.
  int CreateTemp(WriteTarget& t) const {
    const At at = Where(t.target);
    std::string temp;
    const int fd = CreateOwnTemp(at.dir, at.path, temp);
    // The temporary name only adds to the target's: the same addition to the host path names it.
    t.temp = fd >= 0 ? t.target + temp.substr(std::strlen(at.path)) : std::string();
    return fd;
  }

  std::string startHost_;
  int startFd_ = -1;  // the start folder, held (O_PATH); -1 when it could not be opened or is the root
  std::vector<std::string> startEngine_;
  void CloseReplaced() {
    std::vector<int> fds;
    {
      std::lock_guard lock(cacheMutex_);
      fds.swap(replaced_);
    }
    for (int fd : fds) ::close(fd);
  }

  // How long before a listing's read its folder must have changed last for the stamp alone to vouch for it: more
  // than the file system's timestamp step. Local Linux file systems stamp from the kernel's clock tick (10 ms at
  // most); any other (FAT's two seconds, a server's clock) gets the coarsest.
  static int64_t SettleNs(int dirFd) {
    constexpr int64_t kFine = 100'000'000, kCoarse = 2'100'000'000;
    struct statfs fs {};
    if (::fstatfs(dirFd, &fs) != 0) return kCoarse;
    switch (static_cast<uint64_t>(fs.f_type)) {
      case 0xEF53:      // ext2/3/4
      case 0x58465342:  // xfs
      case 0x9123683E:  // btrfs
      case 0x01021994:  // tmpfs
      case 0xF2F52010:  // f2fs
        return kFine;
      default:
        return kCoarse;
    }
  }
  // Shared by lookups, which are most uses and may come from several threads at once (the frame's and the pool's).
  mutable std::shared_mutex cacheMutex_;
  uint64_t invalidations_ = 0;  // Invalidate calls so far; under cacheMutex_
  std::vector<int> replaced_;   // files replaced by CommitStaged, closed by FlushFolderOf; under cacheMutex_
  std::map<std::string, Listing> cache_;
  // Paths opened by their own spelling -> the host path they were found at; under cacheMutex_. Bounded: full, it
  // starts again.
  static constexpr size_t kOpenedMost = 1024;
  std::map<std::string, std::string, std::less<>> opened_;
  std::set<std::string> reported_;
  // The temporary file WriteStaged made for a target (by its host path), until CommitStaged renames it or a newer
  // staging replaces it; which file it is, so that nothing else put at its name is renamed. Under cacheMutex_.
  struct Staged {
    std::string temp;
    uint64_t device = 0, inode = 0;
  };
  std::map<std::string, Staged> staged_;
  Staged TakeStaged(const std::string& target) {
    std::lock_guard lock(cacheMutex_);
    auto it = staged_.find(target);
    if (it == staged_.end()) return {};
    Staged staged = std::move(it->second);
    staged_.erase(it);
    return staged;
  }
  std::string lastWriteFailure_;  // the reason of the latest failed write
};

}  // namespace

std::unique_ptr<File> OpenHostFile(const std::string& hostPath, std::string* why) {
  return OpenHostRegular(AT_FDCWD, hostPath.c_str(), why);
}

std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& hostPath, std::string* why) {
  auto file = OpenHostRegular(AT_FDCWD, hostPath.c_str(), why);
  if (!file) return std::nullopt;
  auto bytes = ReadAll(*file, SIZE_MAX);
  if (!bytes && why != nullptr) *why = std::strerror(errno);
  return bytes;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::string HostNameAlias(std::string_view utf8Name) {
  uint32_t h = 2166136261u;
  for (char c : utf8Name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "~%08x", h);
  return buf;
}

std::unique_ptr<Files> MakePosixFiles(std::string startDirUtf8) {
  return std::make_unique<PosixFiles>(std::move(startDirUtf8));
}

}  // namespace plat
