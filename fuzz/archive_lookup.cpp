// Fuzz target of archive lookup and loading: the input is a "PACKDAT." archive standing as bmp.dat and game.dat.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "platform/files.h"
#include "platform/host.h"

namespace {

// Reads and seeks over a vector it borrows, so that vector must outlive the file. A read at or
// past the end gives got 0 and still returns true; a seek may go past the end, but never before
// the start.
class MemoryFile final : public plat::File {
 public:
  explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool Read(void* dst, uint32_t n, uint32_t& got) override {
    uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
    got = static_cast<uint32_t>(std::min<uint64_t>(n, left));
    if (got > 0) std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return true;
  }
  std::optional<uint64_t> Seek(int64_t off, int origin) override {
    // Origin 0 counts from the start, 1 from the current position and 2 from the end. With 100
    // bytes, Seek(-10, 2) gives 90, and Seek(-101, 2) is refused and leaves the position where it
    // was.
    int64_t from = origin == 1 ? static_cast<int64_t>(pos_) : origin == 2 ? static_cast<int64_t>(bytes_.size()) : 0;
    if (from + off < 0) return std::nullopt;
    pos_ = static_cast<uint64_t>(from + off);
    return pos_;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  uint64_t pos_ = 0;
};

// Serves the one archive under both of the names the walk from "c:\game\bmp\" tries.
class MemoryFiles final : public plat::Files {
 public:
  std::vector<uint8_t> archive;
  std::string CurrentDirectory() const override { return "C:\\game"; }
  plat::PathKind Probe(std::string_view p) override {
    return p == "C:\\game" ? plat::PathKind::Directory : plat::PathKind::None;
  }
  bool MakeDirectory(std::string_view) override { return false; }
  std::unique_ptr<plat::File> OpenRead(std::string_view p) override {
    if (p == "c:\\game\\bmp.dat" || p == "c:\\game.dat") return std::make_unique<MemoryFile>(archive);
    return nullptr;
  }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view, size_t) override { return std::nullopt; }
  bool WriteWholeAtomic(std::string_view, std::span<const uint8_t>) override { return false; }
  std::optional<std::string> ResolveToHost(std::string_view) override { return std::nullopt; }
  std::string HostPath(std::string_view p) override { return std::string(p); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so one set of files serves every input; only its archive bytes are replaced each time.
  static MemoryFiles files;
  plat::host().files = &files;
  files.archive.assign(data, data + size);
  // A raw entry's buffer is as large as its unpacked size says (zero pages, untouched), up to 4 GiB by design;
  // keep it under the fuzzer's malloc limit.
  for (size_t rec = kPackHeaderSize; rec + kPackEntrySize <= size; rec += kPackEntrySize) {
    files.archive[rec + 43] &= 0x03;
  }
  SetBaseDirectory("c:\\game\\bmp\\");
  // Two fixed names, then at most four taken from the entry records (the loop stops at six names).
  std::vector<std::string> names = {"a.bmp", "bmp\\a.bmp"};
  for (size_t rec = kPackHeaderSize; rec + kPackEntrySize <= size && names.size() < 6; rec += kPackEntrySize) {
    // A record's first 32 bytes are read as a name up to its first zero byte; strnlen keeps the
    // read inside those 32 bytes. The names come from the unmasked input.
    names.emplace_back(reinterpret_cast<const char*>(data + rec),
                       strnlen(reinterpret_cast<const char*>(data + rec), 32));
  }
  for (const auto& name : names) {
    ResourceFile f;
    if (f.Open(name) == ResourceFile::kLoaded && f.GetSize() > 0) {
      // Reading the last byte makes a size larger than the buffer show up as an out-of-bounds
      // access.
      volatile uint8_t sink = f.GetData()[f.GetSize() - 1];
      (void)sink;
      uint8_t buf[64];
      uint32_t got = 0;
      // Seeks to 10 bytes before the end: with 100 bytes, the position becomes 90 and at most 10
      // bytes remain, so a read of more means the read ran past the end.
      f.Seek(-10, 2);
      f.Read(buf, sizeof buf, &got);
      if (got > 10) __builtin_trap();
    }
  }
  return 0;
}
