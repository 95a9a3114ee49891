// The decode stages of "PACKDAT." archive entries, and the encoders that the archive builder uses to make them.
//
// An entry's flags name the stages it went through; the load undoes them in the fixed order
//   Scrambled (0x10000), RecencyCode (0x1), RangeCode (0x2), Lzss (0x200), InverseBwt (0x100)
// so the builder applies them in the reverse order (BWT, LZSS, range code, recency code, scramble).
//
// Every decoder stays inside its buffers whatever the bytes say. A stream that ends early leaves the rest of its
// output zero; a stream that runs long is cut at the header's length. A header that claims more output than its
// input could ever produce, and a BWT payload above 0x800000 bytes, are refused as damaged. Buffers are per call:
// any number of decodes may run at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

enum class PackStage : uint32_t {
  RecencyCode = 0x1,
  RangeCode = 0x2,
  InverseBwt = 0x100,
  Lzss = 0x200,
  Scrambled = 0x10000,
};

constexpr uint32_t operator|(PackStage a, PackStage b) { return static_cast<uint32_t>(a) | static_cast<uint32_t>(b); }
constexpr uint32_t operator|(uint32_t a, PackStage b) { return a | static_cast<uint32_t>(b); }
constexpr bool HasStage(uint32_t flags, PackStage s) { return (flags & static_cast<uint32_t>(s)) != 0; }

// The largest payload the inverse BWT takes (its transform entries keep a byte in their top 8 bits: 23-bit indexes).
inline constexpr uint32_t kMaxBwtPayload = 0x800000;

// A zero-filled byte block from calloc: a large block costs nothing until it is written, so a damaged header that
// claims a big output only touches what the stream really fills.
class ByteBlock {
 public:
  ByteBlock() = default;
  // False (and empty) when the memory cannot be had.
  bool Allocate(size_t bytes);
  // `bytes` long in the memory held when it has room (keeping what is there), else as Allocate: a reader that
  // takes file after file touches no fresh pages.
  bool Reuse(size_t bytes);
  void Reset() { block_.reset(), size_ = 0, room_ = 0; }
  uint8_t* data() { return block_.get(); }
  const uint8_t* data() const { return block_.get(); }
  size_t size() const { return size_; }
  std::span<uint8_t> span() { return {block_.get(), size_}; }
  std::span<const uint8_t> span() const { return {block_.get(), size_}; }
  // Keeps the first `bytes` bytes (never grows).
  void Shrink(size_t bytes) { size_ = bytes < size_ ? bytes : size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> block_;
  size_t size_ = 0;
  size_t room_ = 0;  // bytes allocated, the spare one aside
};

enum class StageResult { Ok, Damaged, NoMemory };

// Each decoder reads `in` and fills `out` (replaced). Descramble works in place.
void Descramble(std::span<uint8_t> data);
StageResult DecodeRecencyCode(std::span<const uint8_t> in, ByteBlock& out);
StageResult DecodeRangeCode(std::span<const uint8_t> in, ByteBlock& out);
// The range decoder without wide vectors, which DecodeRangeCode uses on processors that lack them.
StageResult DecodeRangeCodePortable(std::span<const uint8_t> in, ByteBlock& out);
StageResult DecodeLzss(std::span<const uint8_t> in, ByteBlock& out);
StageResult DecodeInverseBwt(std::span<const uint8_t> in, ByteBlock& out);

// Undoes the stages named by flags & 0xFFFFFF in the fixed order. `data` holds the stored bytes on entry (it may
// be descrambled in place) and the result on success.
StageResult UndoPackStages(uint32_t flags, ByteBlock& data);

// The most bytes the stages of `flags` can produce from `storedSize` stored bytes, by the same limits that their
// headers are checked against (at most 0xFFFFFFFF); with no stage, the stored size itself.
uint64_t PackStagesOutputLimit(uint32_t flags, uint64_t storedSize);

// Encoders: each produces exactly what its decoder reads.
void Scramble(std::span<uint8_t> data);
std::vector<uint8_t> EncodeRecencyCode(std::span<const uint8_t> in);
std::vector<uint8_t> EncodeRangeCode(std::span<const uint8_t> in);
std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> in);
std::vector<uint8_t> EncodeBwt(std::span<const uint8_t> in);
// How widely the LZSS parse for the range coder looks for sources at each position: the most recent sources of the
// same three bytes it walks, and the ring offsets the model likes best it reads. Narrower is quicker and a little
// larger.
struct LzssSearch {
  int chain = 64, probes = 64;  // probes: at most 64
};
// LZSS and then the range code, with the LZSS parse chosen for the range coder's model in `passes` rounds, each from
// the byte costs of the one before (never larger than the greedy parse range coded). `greedyLzss`, when given, is
// EncodeLzss(in), saving its second making.
std::vector<uint8_t> EncodeLzssRange(std::span<const uint8_t> in, std::span<const uint8_t> greedyLzss = {},
                                     int passes = 2,
                                     LzssSearch search = {});  // in.size() must be at most kMaxBwtPayload
// Applies the stages of `flags` in the builder's order (the reverse of UndoPackStages); `lzssRangePasses` and `search`
// as for EncodeLzssRange.
std::vector<uint8_t> ApplyPackStages(uint32_t flags, std::span<const uint8_t> in, int lzssRangePasses = 2,
                                     LzssSearch search = {});
