// Builds "PACKDAT." archives, for the archive tool, the demo data and tests: each entry through the stages asked for,
// or through the compression stages that store it smallest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/resource/resource_file.h"

// A flag outside the format's 24 bits: choose the compression stages per entry (the other stage bits, such as the
// scramble, are applied on top of the choice).
inline constexpr uint32_t kChooseStages = 0x80000000u;

struct PackInput {
  std::string name;            // CP932, the path below the archive's folder ("bmp\foo.bmp"), at most 31 bytes
  std::vector<uint8_t> bytes;  // the file as it is loaded
  uint32_t flags = 0;          // PackStage bits to apply, or kChooseStages
};

struct PackedBytes {
  uint32_t flags = 0;           // the PackStage bits the stored bytes went through
  std::vector<uint8_t> stored;  // what the archive holds
};

// How hard the packer works for small archives. Thorough for archives that ship; Quick for data made often (the
// demo): smaller samples, one round of the LZSS parse for the range coder, a few percent larger.
enum class PackEffort { Thorough, Quick };

// An entry's stored bytes. With kChooseStages: among the results of the sets of BWT, LZSS, range and recency code
// that the format's order allows (a range-coded stream is never recency-coded: it has no repeats left) and the plain
// bytes, those within 1% of the smallest are as good, and the one of them that decodes fastest (PackDecodeCost) is
// stored; no entry is ever stored larger than it is. Large entries choose on a sample of their bytes first and then
// run only the sets the sample picks on the whole. Nullopt when a forced BWT is asked for a payload above
// kMaxBwtPayload (a chosen set skips the BWT there).
std::optional<PackedBytes> PackEntryBytes(std::span<const uint8_t> bytes, uint32_t flags,
                                          PackEffort effort = PackEffort::Thorough);

// The time the load takes to undo the stages of `flags` (the scramble aside) from `coded` back to `unpacked` bytes,
// in tenths of a nanosecond: each stage's output bytes at that stage's rate. The first stage's output length is in
// its header and every later one's follows from the entry's size, so it depends on sizes alone and the choice stays
// the same from run to run, on any machine.
uint64_t PackDecodeCost(uint32_t flags, std::span<const uint8_t> coded, uint64_t unpacked);

// "bwt+lzss+range", "scramble+recency", or "plain" for no stage.
std::string StageSetName(uint32_t flags);

// Runs pack(i) for every i below count on up to `workers` threads and hands each result to put(i, result) in index
// order on the calling thread. At most 2 x workers results wait at once, so memory follows the largest entries, not
// their number. A pack that returns nullopt or a put that returns false stops the run: false. What a pack or a put
// throws stops it too, and is thrown on once every worker has stopped; so is std::bad_alloc for a worker's thread
// refused for want of memory (plat::StartSystemThread).
bool PackInOrder(size_t count, size_t workers, const std::function<std::optional<PackedBytes>(size_t)>& pack,
                 const std::function<bool(size_t, PackedBytes&)>& put);

// The workers PackInOrder gets by default: the machine's cores, at most 8.
size_t DefaultPackWorkers();

// Where an archive writer puts its bytes (a file or memory): writes at an offset, and reads back what it wrote.
class PackSink {
 public:
  virtual ~PackSink() = default;
  virtual bool Write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  virtual bool Read(uint64_t offset, std::span<uint8_t> bytes) = 0;
};

// Writes an archive entry by entry: each entry's stored bytes as soon as they are given, after the place kept for the
// header and index, which Finish writes. An entry whose flags and stored bytes equal an earlier one's points at that
// copy instead.
class PackArchiveWriter {
 public:
  PackArchiveWriter(PackSink& sink, size_t count);
  // False (and nothing more should be added) when the name is empty, longer than 31 bytes or holds a zero, the
  // archive would pass 4 GiB, or the sink fails.
  bool Add(std::string_view name, uint64_t unpackedSize, const PackedBytes& packed);
  // An entry whose bytes are those of the earlier entry number `earlier`: it points at the same stored copy. The
  // copy's flags go to `flagsOut` when given.
  bool AddSameAs(std::string_view name, size_t earlier, PackedBytes* flagsOut = nullptr);
  // Writes the header and the index; false when fewer entries were added than announced or the sink fails.
  bool Finish();
  uint64_t Size() const { return end_; }

 private:
  struct Copy {
    uint32_t flags, offset, size;
  };
  PackSink& sink_;
  size_t count_;
  std::vector<uint8_t> index_;
  size_t added_ = 0;
  uint64_t end_;
  std::unordered_multimap<uint64_t, Copy> copies_;
};

// One file to pack, its bytes held by the caller.
struct PackSource {
  std::string_view name;
  std::span<const uint8_t> bytes;
  uint32_t flags = 0;
  const PackedBytes* packed = nullptr;  // the bytes already packed by the caller with these flags, else packed here
};

struct PackProgress {
  size_t done = 0, count = 0;
  uint64_t bytesIn = 0, bytesOut = 0;
  uint32_t lastFlags = 0;
};

// The archive in memory: header, index, then every distinct entry's stored bytes in order. The unpacked size field
// holds the size of the loaded file. Nullopt when a name is empty or longer than 31 bytes, or a forced BWT payload is
// too large. `progress`, when given, is called after each entry.
std::optional<std::vector<uint8_t>> BuildPackArchive(const std::vector<PackInput>& inputs,
                                                     const std::function<void(const PackProgress&)>& progress = {});
// The same from bytes the caller holds, at the effort given.
std::optional<std::vector<uint8_t>> BuildPackArchive(std::span<const PackSource> inputs,
                                                     const std::function<void(const PackProgress&)>& progress,
                                                     PackEffort effort);
