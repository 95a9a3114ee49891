// Resource files: a whole data file read into memory by bare name, from a loose file or a "PACKDAT." archive.
//
// Lookup order (OpenResourceHandle): the loose file MakeFullPath(name); then, walking outward, the archive of each
// folder on the path that lies inside the game folder (the current directory, say c:\game): for
// "c:\game\bmp\sub\foo.bmp" the entry "foo.bmp" of c:\game\bmp\sub.dat, then "sub\foo.bmp" of c:\game\bmp.dat;
// c:\game.dat stands beside the game folder and is never tried. A name that resolves outside the game folder is not
// found. A file named like an archive that does not start with "PACKDAT." is skipped. Entry names are compared
// lower-cased (ASCII only, double-byte aware). Archive indexes are read afresh on every lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/resource/pack_stages.h"
#include "platform/files.h"

// One 48-byte index record of a "PACKDAT." archive (all integers little-endian). The archive is the 8-byte magic
// "PACKDAT.", a uint32 the reader skips, the uint32 entry count, then the records.
struct PackEntry {
  char name[32];          // the path below the archive's folder, zero-terminated unless all 32 bytes are used
  uint32_t offset;        // of the stored bytes from the start of the archive
  uint32_t flags;         // PackStage bits of the stages to undo (low 24 bits)
  uint32_t unpackedSize;  // size of the read buffer; 0xFFFFFFFF is refused
  uint32_t storedSize;    // bytes stored at the offset
};
static_assert(sizeof(PackEntry) == 48);
static_assert(offsetof(PackEntry, offset) == 32 && offsetof(PackEntry, flags) == 36);
static_assert(offsetof(PackEntry, unpackedSize) == 40 && offsetof(PackEntry, storedSize) == 44);

inline constexpr char kPackMagic[8] = {'P', 'A', 'C', 'K', 'D', 'A', 'T', '.'};
inline constexpr uint32_t kPackHeaderSize = 16;
inline constexpr uint32_t kPackEntrySize = 48;

// Which stored bytes a name resolves to: the file holding them (loose or archive) and, in an archive, the entry's place
// and stages. Two equal stamps read the same bytes.
struct ResourceStamp {
  plat::FileStamp file;
  uint32_t offset = 0, flags = 0, unpackedSize = 0, storedSize = 0;
  bool operator==(const ResourceStamp&) const = default;
};

// The stamp of what ResourceFile::Open(name) would read now; nothing when the name is not found or its file cannot
// say. Costs the lookup only (an archive's index is read, no entry).
std::optional<ResourceStamp> StampResource(std::string_view name);

// Finds the bytes of a name and returns a read handle positioned at them, or null. Fills offset, flags, unpacked
// and stored size of `entry` (a loose file: offset 0, both sizes the file size, flags left as the caller set them).
std::unique_ptr<plat::File> OpenResourceHandle(std::string_view name, PackEntry& entry);

// The abstract read-only file.
class ResourceFileBase {
 public:
  virtual ~ResourceFileBase() = default;
  virtual int Open(std::string_view name) = 0;
  virtual std::string GetPath() const = 0;
  virtual std::string GetFileName() const = 0;
  virtual std::string GetExtension() const = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual uint32_t GetSize() const = 0;
  virtual void Close() = 0;
  virtual int Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  virtual uint32_t Seek(int32_t offset, int origin) = 0;
};

class ResourceFile : public ResourceFileBase {
 public:
  // Results of Open. On every result but kLoaded nothing stays loaded.
  static constexpr int kLoaded = 0;
  static constexpr int kEmptyName = -1;
  static constexpr int kNotFound = 1;     // no loose file, and no archive on the path holds it
  static constexpr int kBadSize = 2;      // the entry's unpacked size is 0xFFFFFFFF
  static constexpr int kNoMemory = 3;     // a buffer cannot be allocated
  static constexpr int kReadFailed = 4;   // the stored bytes cannot be read (the entry reaches past the archive)
  static constexpr int kCloseFailed = 5;  // the handle cannot be closed (cannot happen here)
  static constexpr int kDamaged = 6;      // a decode stage refuses the bytes, or the unpacked size exceeds them

  ResourceFile() = default;
  ~ResourceFile() override = default;
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;

  // Loads the name below the base directory (see the lookup order above), undoing the entry's stages.
  int Open(std::string_view name) override;
  // Open for the program's own use: true when loaded; a buffer refused for memory is thrown as std::bad_alloc, so
  // that it ends the program the out-of-memory way instead of being taken for a missing or damaged file.
  bool Load(std::string_view name);
  std::string GetPath() const override { return path_; }  // the name passed to Open
  std::string GetFileName() const override;
  std::string GetExtension() const override;
  // The loaded bytes (null when nothing is loaded); a file read without stages has one zero byte after them.
  const uint8_t* GetData() const override { return data_.data(); }
  uint32_t GetSize() const override { return size_; }
  void Close() override;  // the bytes are gone; their memory is kept for this object's next Open
  // Copies min(count, size - position) bytes; 0 with a null buffer, else 1.
  int Read(void* buffer, uint32_t count, uint32_t* read) override;
  // Origin 0 start, 1 position, 2 end; the result is clamped to 0..size and returned.
  uint32_t Seek(int32_t offset, int origin) override;
  // The stamp of the bytes loaded, when their file could give one.
  const std::optional<ResourceStamp>& GetStamp() const { return stamp_; }

 private:
  std::optional<ResourceStamp> stamp_;
  ByteBlock data_;
  ByteBlock spare_;  // the memory of the file closed last, which the next Open reads into when it has room
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  std::string path_;
};
