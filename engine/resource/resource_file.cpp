// Resource files: lookup of loose files and "PACKDAT." archive entries, whole reads and the decode stages.
#include "engine/resource/resource_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/resource/resource_paths.h"
#include "platform/byte_order.h"
#include "platform/host.h"

namespace {

bool IsPathLead(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

// An entry's name as the lookup compares it: at most the 32 bytes of the field, up to its first zero, single-byte
// characters lower-cased; a lead byte in the last place keeps no trail.
std::string EntryKey(const uint8_t* field) {
  std::string key;
  for (size_t i = 0; i < 32 && field[i] != 0; ++i) {
    uint8_t b = field[i];
    if (IsPathLead(b)) {
      key += static_cast<char>(b);
      if (i + 1 < 32 && field[i + 1] != 0) key += static_cast<char>(field[++i]);
    } else {
      key += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
  }
  return key;
}

bool ReadExactly(plat::File& file, void* dst, uint32_t n) {
  uint32_t got = 0;
  return file.Read(dst, n, got) && got == n;
}

// Looks `rest` up in one archive; on a match fills `entry` and leaves the file positioned at the stored bytes.
bool FindInArchive(plat::File& file, std::string_view rest, PackEntry& entry) {
  uint8_t header[kPackHeaderSize];
  if (!ReadExactly(file, header, 8) || std::memcmp(header, kPackMagic, 8) != 0) return false;
  if (!ReadExactly(file, header + 8, 8)) return false;
  uint64_t count = plat::ReadLe32(header + 12);
  // The index is read in one piece: the records the file really holds, a count past the file ending the search.
  uint64_t available = file.Size() > kPackHeaderSize ? (file.Size() - kPackHeaderSize) / kPackEntrySize : 0;
  uint64_t records = std::min(count, available);
  std::vector<uint8_t> index(static_cast<size_t>(records * kPackEntrySize));
  uint32_t got = 0;
  if (!index.empty() && !file.Read(index.data(), static_cast<uint32_t>(index.size()), got)) return false;
  records = got / kPackEntrySize;
  for (uint64_t i = 0; i < records; ++i) {
    const uint8_t* rec = index.data() + i * kPackEntrySize;
    if (EntryKey(rec) != rest) continue;
    entry.offset = plat::ReadLe32(rec + 32);
    entry.flags = plat::ReadLe32(rec + 36);
    entry.unpackedSize = plat::ReadLe32(rec + 40);
    entry.storedSize = plat::ReadLe32(rec + 44);
    return file.Seek(entry.offset, 0).has_value();
  }
  return false;
}

}  // namespace

std::unique_ptr<plat::File> OpenResourceHandle(std::string_view name, PackEntry& entry) {
  plat::Files* files = plat::host().files;
  if (name.empty() || files == nullptr) return nullptr;
  const std::string full = MakeFullPath(name);
  // Nothing outside the game folder is opened: a name that resolves there is not found.
  if (!InsideGameFolder(full)) return nullptr;
  if (auto file = files->OpenRead(full)) {
    entry.offset = 0;
    uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(file->Size(), 0xFFFFFFFFu));
    entry.unpackedSize = size;
    entry.storedSize = size;
    return file;
  }
  std::string dir = full;
  for (;;) {
    ParentDirectory(dir);
    std::string above = dir;
    if (ParentDirectory(above) != 0) return nullptr;  // a root or other top: its own archive is never tried
    std::string_view rest = std::string_view(full).substr(std::min(dir.size(), full.size()));
    std::string archive = dir.substr(0, dir.size() - 1) + ".dat";
    // The game folder's own archive lies beside it, outside: the walk ends below it.
    if (!InsideGameFolder(archive)) return nullptr;
    auto file = files->OpenRead(archive);
    if (file && FindInArchive(*file, rest, entry)) return file;
  }
}

namespace {

std::optional<ResourceStamp> StampOf(const plat::File& file, const PackEntry& entry) {
  const std::optional<plat::FileStamp> stamp = file.Stamp();
  if (!stamp) return std::nullopt;
  return ResourceStamp{*stamp, entry.offset, entry.flags & 0xFFFFFF, entry.unpackedSize, entry.storedSize};
}

}  // namespace

std::optional<ResourceStamp> StampResource(std::string_view name) {
  PackEntry entry{};
  const auto file = OpenResourceHandle(name, entry);
  if (!file) return std::nullopt;
  return StampOf(*file, entry);
}

int ResourceFile::Open(std::string_view name) {
  if (name.empty()) return kEmptyName;
  Close();
  path_ = std::string(name);
  PackEntry entry{};
  auto file = OpenResourceHandle(name, entry);
  if (!file) {
    Close();
    return kNotFound;
  }
  // Taken before the read: a file changed while it is read then never matches a later stamp.
  std::optional<ResourceStamp> stamp = StampOf(*file, entry);
  if (entry.unpackedSize == 0xFFFFFFFFu) {
    Close();
    return kBadSize;
  }
  // An entry that reaches past its archive cannot be read whole; refuse it before allocating for it.
  uint64_t here = file->Seek(0, 1).value_or(0);
  if (here + entry.storedSize > file->Size()) {
    Close();
    return kReadFailed;
  }
  // Nor is a buffer made for more than the stored bytes can become: one changed size field would reserve gigabytes.
  if (entry.unpackedSize > PackStagesOutputLimit(entry.flags & 0xFFFFFF, entry.storedSize)) {
    Close();
    return kDamaged;
  }
  ByteBlock buffer = std::move(spare_);
  spare_.Reset();
  if (!buffer.Reuse(std::max<uint64_t>(entry.unpackedSize, entry.storedSize))) {
    Close();
    return kNoMemory;
  }
  uint32_t got = 0;
  if (!file->Read(buffer.data(), entry.storedSize, got) || got != entry.storedSize) {
    Close();
    return kReadFailed;
  }
  uint32_t flags = entry.flags & 0xFFFFFF;
  if (flags == 0) {
    // The unpacked size is at most the stored one here: every byte kept was read, whichever memory it went to.
    buffer.Shrink(entry.unpackedSize);
    buffer.data()[entry.unpackedSize] = 0;  // the terminator after the data, set once the bytes are in
    size_ = entry.unpackedSize;
    data_ = std::move(buffer);
  } else {
    buffer.Shrink(entry.storedSize);
    StageResult r = UndoPackStages(flags, buffer);
    if (r != StageResult::Ok) {
      Close();
      return r == StageResult::NoMemory ? kNoMemory : kDamaged;
    }
    if (buffer.size() > 0xFFFFFFFFu) {
      Close();
      return kDamaged;
    }
    size_ = static_cast<uint32_t>(buffer.size());
    data_ = std::move(buffer);
  }
  position_ = 0;
  stamp_ = stamp;
  return kLoaded;
}

bool ResourceFile::Load(std::string_view name) {
  const int result = Open(name);
  if (result == kNoMemory) throw std::bad_alloc();
  return result == kLoaded;
}

std::string ResourceFile::GetFileName() const { return FileNameOf(path_); }

std::string ResourceFile::GetExtension() const { return ExtensionOf(path_); }

void ResourceFile::Close() {
  stamp_.reset();
  // The memory stays for the next Open of this object.
  if (data_.data() != nullptr) spare_ = std::move(data_);
  data_.Reset();
  size_ = 0;
  position_ = 0;
  path_.clear();
}

int ResourceFile::Read(void* buffer, uint32_t count, uint32_t* read) {
  if (buffer == nullptr) return 0;
  uint32_t n = std::min(count, size_ - std::min(position_, size_));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  if (read != nullptr) *read = n;
  return 1;
}

uint32_t ResourceFile::Seek(int32_t offset, int origin) {
  int64_t from = origin == 1 ? position_ : origin == 2 ? size_ : 0;
  int64_t target = std::clamp<int64_t>(from + offset, 0, size_);
  position_ = static_cast<uint32_t>(target);
  return position_;
}
