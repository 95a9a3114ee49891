// The five decode stages of archive entries and their encoders; every decoder is bounded by its buffers.
#include "engine/resource/pack_stages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/resource/lzss_writer.h"
#include "platform/byte_order.h"
#include "platform/large_table.h"
#include "platform/suffix_sort.h"

namespace {

void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

uint32_t Rotl(uint32_t v, unsigned n) { return n == 0 ? v : (v << n) | (v >> (32 - n)); }

// The most output a stage with a 4-byte length header can yield: `perByte` bytes per payload byte plus `slack`.
struct OutputLimit {
  uint64_t perByte, slack;
  uint64_t Of(uint64_t inSize) const { return inSize < 4 ? 0 : (inSize - 4) * perByte + slack; }
};
// Every recency-coded byte costs at least two bits (a 1 and the gamma code of age 1).
constexpr OutputLimit kRecencyLimit{4, 0};
// Each symbol narrows the range by at least 256/65535, and each input byte widens it by at most 24 bits, so a valid
// stream yields well under 8192 symbols per byte.
constexpr OutputLimit kRangeLimit{8192, 8192};
// An LZSS pair of two bytes yields at most 18: never more than 9 output bytes per input byte.
constexpr OutputLimit kLzssLimit{9, 0};

// Reads the 4-byte output length of a stage header and checks it against the stage's limit; a valid stream can
// never claim more.
StageResult StartOutput(std::span<const uint8_t> in, OutputLimit limit, ByteBlock& out, uint32_t& n) {
  out.Reset();
  if (in.size() < 4) return StageResult::Damaged;
  n = plat::ReadBe32(in.data());
  if (n > limit.Of(in.size())) return StageResult::Damaged;
  return out.Allocate(n) ? StageResult::Ok : StageResult::NoMemory;
}

// ---- Scramble --------------------------------------------------------------------------------------------------
//
// Our key schedule, shared by the load and the packer: with w the number of whole 32-bit words, the first key is
// (w * 0x9E3779B9) XOR 0x5041434B (mod 2^32); each word is stored as plain XOR key, and after it the key is rotated
// left by (plain mod 31) + 1, plain being the word as restored, so the rotation is 1-31 and never leaves the key in
// place. The 0-3 bytes after the last whole word stay as they are.

uint32_t FirstScrambleKey(size_t words) { return (static_cast<uint32_t>(words) * 0x9E3779B9u) ^ 0x5041434Bu; }

unsigned ScrambleRotation(uint32_t plain) { return plain % 31 + 1; }

// ---- Recency code ----------------------------------------------------------------------------------------------

// The values of the recency list by age: entry 0 has age 1. At most 15 values; a byte that would reach age 16
// leaves the list.
class RecencyList {
 public:
  int AgeOf(uint8_t b) const {
    for (int i = 0; i < count_; ++i) {
      if (values_[i] == b) return i + 1;
    }
    return 0;
  }
  int Count() const { return count_; }
  uint8_t ValueOfAge(int age) const { return values_[age - 1]; }
  void Update(uint8_t b) {
    int age = AgeOf(b);
    int from = age != 0 ? age - 1 : std::min(count_, kMax - 1);
    for (int i = from; i > 0; --i) values_[i] = values_[i - 1];
    values_[0] = b;
    if (age == 0 && count_ < kMax) ++count_;
  }

 private:
  static constexpr int kMax = 15;
  std::array<uint8_t, kMax> values_{};
  int count_ = 0;
};

// Bits gather in a 64-bit word, most significant first, and leave it a byte at a time.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  ~BitWriter() {
    // The last bits, padded with zeros to a whole byte.
    for (; have_ > 0; have_ -= 8, acc_ <<= 8) out_.push_back(static_cast<uint8_t>(acc_ >> 56));
  }
  // The low `count` bits of v (count <= 32).
  void Bits(uint32_t v, int count) {
    acc_ |= (uint64_t{v} & ((uint64_t{1} << count) - 1)) << (64 - have_ - count);
    have_ += count;
    while (have_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_ >> 56));
      acc_ <<= 8;
      have_ -= 8;
    }
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int have_ = 0;
};

// ---- Range code ------------------------------------------------------------------------------------------------

constexpr int kEndSymbol = 256;

// The format's rescale of one frequency: (f OR 2) >> 1, so 4 -> 3, 2 and 3 -> 1; every model uses this one rule.
constexpr uint32_t HalvedFrequency(uint32_t f) { return (f | 2) >> 1; }

// The model's total, kept with its reciprocal, which both layouts of the model below share: each coded symbol adds 1,
// and at 0x10000 the frequencies are halved and the total made anew from them.
class RangeTotal {
 public:
  uint32_t Total() const { return total_; }
  // x / Total() by a multiply: the reciprocal ceil(2^64 / total) is exact for every 32-bit x, since its error times
  // x stays below 2^-32 < 1 / total. It is made when the total changes, away from the decoder's chain of divisions.
  uint32_t DivideByTotal(uint32_t x) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(x) * reciprocal_) >> 64);
  }

 protected:
  // Counts one more symbol; true when the total reached 0x10000 and the caller halves the frequencies and sets the
  // total they give.
  bool CountSymbol() {
    if (total_ + 1 >= 0x10000) {
      ++total_;
      return true;
    }
    SetTotal(total_ + 1);
    return false;
  }
  void SetTotal(uint32_t total) {
    total_ = total;
    reciprocal_ = ~uint64_t{0} / total + 1;
  }
  uint32_t total_ = 0;

 private:
  uint64_t reciprocal_ = 0;
};

// The adaptive order-0 model: freq[0..256] all 1 at the start, cum[k] = freq[0] + ... + freq[k - 1], each coded
// symbol adds 1 to its frequency, and when the total reaches 0x10000 every freq[i] := (freq[i] OR 2) >> 1. The total
// stays below 0x10000 between symbols, so every cum fits 16 bits. The byte symbols sit in 32 blocks of 8: end_[b] is
// cum[8b + 8] and local_[k] is cum[k + 1] - cum[8b] for k in block b. A search compares v with the 32 block ends,
// then with the 8 values of one block; an update adds 1 inside one block and to a suffix of the block ends. Each is a
// handful of vector operations without a branch on the data.
class RangeModel : public RangeTotal {
 public:
  RangeModel() {
    for (int k = 0; k < 256; ++k) local_[k] = static_cast<uint16_t>((k & 7) + 1);
    for (int b = 0; b < 32; ++b) end_[b] = static_cast<uint16_t>(8 * b + 8);
    SetTotal(257);
  }
  uint32_t Cum(int s) const {
    if (s >= 256) return s == 256 ? end_[31] : total_;
    const uint32_t base = Base(s >> 3);
    return (s & 7) == 0 ? base : base + local_[s - 1];
  }
  uint32_t Freq(int s) const { return Cum(s + 1) - Cum(s); }
  // The symbol with cum[s] <= v < cum[s + 1], and its cum[s]; v must be below Total(). Every frequency is at least
  // 1, so cum rises strictly and this is the symbol a search upwards from 0 finds.
  int Find(uint32_t v, uint32_t& cum, uint32_t& freq) const {
    const int b = static_cast<int>(CountAtMost(end_.data(), 4, v));
    if (b == 32) {
      cum = end_[31];
      freq = total_ - cum;
      return 256;
    }
    const uint32_t base = Base(b);
    const int j = static_cast<int>(CountAtMost(local_.data() + 8 * b, 1, v - base));
    cum = j == 0 ? base : base + local_[8 * b + j - 1];
    freq = base + local_[8 * b + j] - cum;
    return 8 * b + j;
  }
  void Update(int s) {
    if (s < 256) {
      AddFrom(local_.data() + (s & ~7), 1, s & 7);
      AddFrom(end_.data(), 4, s >> 3);
    }
    if (CountSymbol()) Rescale();
  }

 private:
  uint32_t Base(int b) const { return b == 0 ? 0 : end_[b - 1]; }

  // How many of the first 8 x vectors values (1 or 4 vectors, rising) are at most v (v below 0x10000).
  static unsigned CountAtMost(const uint16_t* values, int vectors, uint32_t v) {
#if defined(__SSE2__)
    // value <= v exactly when the saturating difference is 0. The values rise, so the lanes at or below v are a
    // prefix: the compares packed to bits are a run of ones from the bottom, whose length a count of trailing zeros
    // of the complement gives.
    const __m128i key = _mm_set1_epi16(static_cast<short>(v));
    const auto* p = reinterpret_cast<const __m128i*>(values);
    auto atMost = [&](int i) {
      return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_load_si128(p + i), key), _mm_setzero_si128());
    };
    if (vectors == 1) {
      const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(atMost(0)));  // two bits a lane
      return static_cast<unsigned>(__builtin_ctz(~bits | 0x10000u)) / 2;
    }
    const uint64_t low = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(atMost(0), atMost(1))));
    const uint64_t high = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(atMost(2), atMost(3))));
    return static_cast<unsigned>(__builtin_ctzll(~(low | (high << 16))));
#else
    unsigned count = 0;
    for (int k = 0; k < 8 * vectors; ++k) count += values[k] <= v ? 1u : 0u;
    return count;
#endif
  }

  // Adds 1 to values[from .. 8 x vectors - 1].
  static void AddFrom(uint16_t* values, int vectors, int from) {
#if defined(__SSE2__)
    auto* p = reinterpret_cast<__m128i*>(values);
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < vectors; ++i) {
      // Lanes at or past `from` compare greater than from - 1: all ones, and subtracting -1 adds 1.
      const __m128i at = _mm_cmpgt_epi16(_mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(8 * i))),
                                         _mm_set1_epi16(static_cast<short>(from - 1)));
      _mm_store_si128(p + i, _mm_sub_epi16(_mm_load_si128(p + i), at));
    }
#else
    for (int k = from; k < 8 * vectors; ++k) ++values[k];
#endif
  }

  void Rescale() {
    uint32_t sum = 0, prev = 0;
    for (int b = 0; b < 32; ++b) {
      const uint32_t base = sum;
      // Frequencies of the block from the old table, halved.
      const uint32_t oldBase = prev;
      uint32_t oldPrev = oldBase;
      for (int j = 0; j < 8; ++j) {
        const uint32_t oldNext = oldBase + local_[8 * b + j];
        sum += HalvedFrequency(oldNext - oldPrev);
        oldPrev = oldNext;
        local_[8 * b + j] = static_cast<uint16_t>(sum - base);
      }
      prev = oldPrev;
      end_[b] = static_cast<uint16_t>(sum);
    }
    SetTotal(sum + HalvedFrequency(total_ - prev));
  }

  alignas(16) std::array<uint16_t, 256> local_{};
  alignas(16) std::array<uint16_t, 32> end_{};
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MV_RANGE_AVX512 1
#include <immintrin.h>

// The same model for the decoder on processors with 512-bit vectors: upper_[k] = cum[k + 1] for the 256 byte
// symbols in eight vectors, so that the search is one compare of all of them with v and a count, and an update is
// eight masked adds, which run beside the next symbol's divisions rather than after them.
class alignas(64) WideRangeModel : public RangeTotal {
 public:
  WideRangeModel() {
    for (int k = 0; k < 256; ++k) upper_[k] = static_cast<uint16_t>(k + 1);
    SetTotal(257);
  }
  __attribute__((target("avx512f,avx512bw,popcnt"))) int Find(uint32_t v, uint32_t& cum, uint32_t& freq) const {
    const __m512i key = _mm512_set1_epi16(static_cast<short>(v));
    const auto* p = reinterpret_cast<const __m512i*>(upper_.data());
    int counts[4];
    for (int i = 0; i < 4; ++i) {
      const uint64_t low = _mm512_cmple_epu16_mask(_mm512_load_si512(p + 2 * i), key);
      const uint64_t high = _mm512_cmple_epu16_mask(_mm512_load_si512(p + 2 * i + 1), key);
      counts[i] = __builtin_popcountll(low | (high << 32));
    }
    const int s = (counts[0] + counts[1]) + (counts[2] + counts[3]);
    cum = s == 0 ? 0 : upper_[s - 1];
    freq = (s == 256 ? total_ : upper_[s]) - cum;
    return s;
  }
  __attribute__((target("avx512f,avx512bw"))) void Update(int s) {
    if (s < 256) {
      auto* p = reinterpret_cast<__m512i*>(upper_.data());
      const __m512i from = _mm512_set1_epi16(static_cast<short>(s));
      const __m512i one = _mm512_set1_epi16(1);
      __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                       11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
      for (int i = 0; i < 8; ++i) {
        const __mmask32 at = _mm512_cmpge_epu16_mask(lanes, from);
        _mm512_store_si512(p + i, _mm512_mask_add_epi16(_mm512_load_si512(p + i), at, _mm512_load_si512(p + i), one));
        lanes = _mm512_add_epi16(lanes, _mm512_set1_epi16(32));
      }
    }
    if (CountSymbol()) Rescale();
  }

 private:
  void Rescale() {
    uint32_t sum = 0, oldPrev = 0;
    for (int k = 0; k < 256; ++k) {
      sum += HalvedFrequency(upper_[k] - oldPrev);
      oldPrev = upper_[k];
      upper_[k] = static_cast<uint16_t>(sum);
    }
    SetTotal(sum + HalvedFrequency(total_ - oldPrev));
  }
  alignas(64) std::array<uint16_t, 256> upper_{};
};

bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

// ---- BWT -------------------------------------------------------------------------------------------------------

}  // namespace

bool ByteBlock::Allocate(size_t bytes) {
  // One spare byte so that an empty block still has a valid pointer.
  block_.reset(static_cast<uint8_t*>(std::calloc(bytes + 1, 1)));
  size_ = block_ ? bytes : 0;
  return block_ != nullptr;
}

// ---- Decoders --------------------------------------------------------------------------------------------------

void Descramble(std::span<uint8_t> data) {
  size_t words = data.size() / 4;
  uint32_t key = FirstScrambleKey(words);
  for (size_t i = 0; i < words; ++i) {
    uint32_t plain = plat::ReadLe32(&data[i * 4]) ^ key;
    plat::WriteLe32(&data[i * 4], plain);
    key = Rotl(key, ScrambleRotation(plain));
  }
}

StageResult DecodeRecencyCode(std::span<const uint8_t> in, ByteBlock& out) {
  uint32_t n = 0;
  if (StageResult r = StartOutput(in, kRecencyLimit, out, n); r != StageResult::Ok) return r;
  // The bits wait left-aligned in a 64-bit word refilled a byte at a time, so a code is read by a shift and a
  // count of leading zeros instead of bit by bit. A code that the input does not hold whole ends the stage.
  const uint8_t* src = in.data() + 4;
  const size_t size = in.size() - 4;
  size_t next = 0;
  uint64_t bits = 0;
  int have = 0;
  RecencyList list;
  uint8_t* dst = out.data();
  for (uint32_t i = 0; i < n; ++i) {
    while (have <= 56 && next < size) {
      bits |= uint64_t{src[next++]} << (56 - have);
      have += 8;
    }
    uint8_t value;
    if ((bits >> 63) == 0) {
      if (have < 9) break;
      value = static_cast<uint8_t>(bits >> 55);
      bits <<= 9;
      have -= 9;
    } else {
      // Ages stop at 15: a gamma code of five zeros or more is damage.
      const int zeros = std::min(__builtin_clzll((bits << 1) | 1), 5);
      if (zeros >= 5) break;
      const int k = zeros + 1, length = 2 * k;  // the flag, the zeros, the 1 and k - 1 more bits
      if (have < length) break;
      const uint32_t age = static_cast<uint32_t>((bits << (1 + zeros)) >> (64 - k));
      if (age > static_cast<uint32_t>(list.Count())) break;
      value = list.ValueOfAge(static_cast<int>(age));
      bits <<= length;
      have -= length;
    }
    dst[i] = value;
    list.Update(value);
  }
  return StageResult::Ok;
}

namespace {

template <typename Model>
[[gnu::always_inline]] inline void DecodeRangeSymbols(std::span<const uint8_t> src, uint8_t* dst, uint32_t n) {
  size_t pos = 4;
  uint32_t low = 0, range = 0xFFFFFFFFu, code = plat::ReadBe32(src.data());
  Model model;
  for (uint32_t o = 0; o < n;) {
    uint32_t r = model.DivideByTotal(range);
    uint32_t v = (code - low) / r;
    if (v >= model.Total()) break;  // only damaged streams point past the model
    uint32_t cum = 0, freq = 0;
    int s = model.Find(v, cum, freq);
    if (s == kEndSymbol) break;
    dst[o++] = static_cast<uint8_t>(s);
    low += cum * r;
    range = freq * r;
    model.Update(s);
    // The bytes that low and low + range share leave at once: as many as the leading zero bytes of their XOR (all
    // four only in a damaged stream, which the loop below handles), read in one 4-byte load while input lasts.
    if (const uint32_t differ = low ^ (low + range); differ != 0 && pos + 4 <= src.size()) {
      const unsigned shift = static_cast<unsigned>(__builtin_clz(differ)) & ~7u;
      const uint64_t next = plat::ReadBe32(src.data() + pos);
      low = static_cast<uint32_t>(uint64_t{low} << shift);
      range = static_cast<uint32_t>(uint64_t{range} << shift);
      code = static_cast<uint32_t>((uint64_t{code} << shift) | (next >> (32 - shift)));
      pos += shift / 8;
    }
    bool ended = false;
    while ((low >> 24) == ((low + range) >> 24)) {
      if (pos >= src.size()) {
        ended = true;
        break;
      }
      low <<= 8;
      range <<= 8;
      code = (code << 8) | src[pos++];
    }
    while (!ended && range < 0x10000) {
      if (pos >= src.size()) {
        ended = true;
        break;
      }
      range = 0x1000000u - ((low & 0xFFFF) << 8);
      low <<= 8;
      code = (code << 8) | src[pos++];
    }
    if (ended) break;
  }
}

#if defined(MV_RANGE_AVX512)
// Compiled for the wide vectors as a whole, so that the model's search and update are inlined into the loop.
__attribute__((target("avx512f,avx512bw,popcnt"))) void DecodeRangeSymbolsWide(std::span<const uint8_t> src,
                                                                               uint8_t* dst, uint32_t n) {
  DecodeRangeSymbols<WideRangeModel>(src, dst, n);
}
#endif

}  // namespace

StageResult DecodeRangeCode(std::span<const uint8_t> in, ByteBlock& out) {
  uint32_t n = 0;
  if (StageResult r = StartOutput(in, kRangeLimit, out, n); r != StageResult::Ok) return r;
  std::span<const uint8_t> src = in.subspan(4);
  if (src.size() < 4) return StageResult::Ok;
#if defined(MV_RANGE_AVX512)
  if (HasWideVectors()) {
    DecodeRangeSymbolsWide(src, out.data(), n);
    return StageResult::Ok;
  }
#endif
  DecodeRangeSymbols<RangeModel>(src, out.data(), n);
  return StageResult::Ok;
}

StageResult DecodeRangeCodePortable(std::span<const uint8_t> in, ByteBlock& out) {
  uint32_t n = 0;
  if (StageResult r = StartOutput(in, kRangeLimit, out, n); r != StageResult::Ok) return r;
  std::span<const uint8_t> src = in.subspan(4);
  if (src.size() >= 4) DecodeRangeSymbols<RangeModel>(src, out.data(), n);
  return StageResult::Ok;
}

StageResult DecodeLzss(std::span<const uint8_t> in, ByteBlock& out) {
  uint32_t n = 0;
  if (StageResult r = StartOutput(in, kLzssLimit, out, n); r != StageResult::Ok) return r;
  // The 4,096-byte ring always holds the last 4,096 bytes of output (ring cell (0xFEE + o) & 0xFFF holds output byte
  // o), and zeros where nothing was written yet: a pair is copied straight from the output, from d bytes back, where
  // d = 1-4,096 is the ring distance from the write position back to the pair's offset. A source before the first
  // output byte is one of the ring's first zeros.
  const uint8_t* src = in.data() + 4;
  const size_t end = in.size() - 4;
  size_t p = 0;
  uint8_t* dst = out.data();
  uint32_t o = 0;
  unsigned flags = 0;
  while (o < n) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      if (p >= end) break;
      flags = src[p++] | 0xFF00u;
    }
    if (flags & 1) {
      if (p >= end) break;
      dst[o++] = src[p++];
    } else {
      if (p + 1 >= end) break;
      const uint32_t lo = src[p], hi = src[p + 1];
      p += 2;
      const uint32_t offset = lo | ((hi & 0xF0) << 4);
      const uint32_t length = std::min((hi & 0x0F) + 3, n - o);
      const uint32_t back = ((0xFEE + o - offset - 1) & 0xFFF) + 1;
      if (back >= 18 && back <= o && o + 18 <= n) {
        // Source and copy lie at least 18 bytes apart: one fixed-size copy, whose bytes past the length are
        // written again later.
        std::memcpy(dst + o, dst + o - back, 18);
      } else if (back <= o) {
        const uint8_t* from = dst + o - back;
        for (uint32_t k = 0; k < length; ++k) dst[o + k] = from[k];  // byte by byte: a copy may overlap itself
      } else {
        for (uint32_t k = 0; k < length; ++k) dst[o + k] = o + k >= back ? dst[o + k - back] : 0;
      }
      o += length;
    }
  }
  // A stream that ends early leaves the rest of the output 0, also where the last fixed-size copy ran ahead.
  if (o < n) std::memset(dst + o, 0, std::min<uint32_t>(n - o, 18));
  return StageResult::Ok;
}

static_assert(kMaxBwtPayload <= (1u << 23), "transform indexes share their word with a mark bit and a byte");

namespace {

// The walk of the inverse block sort in independent pieces, so that many cache misses are under way at once: one
// chain from the primary index leaves the memory idle between its misses. Every `kBwtStride`-th row and the primary
// row are marked; a segment is the walk from a marked row up to the next marked row, and the output is the
// segments in the order they link up from the primary row. The walks write their bytes into scratch space in any
// order; linking them afterwards costs one copy.
constexpr uint32_t kBwtStride = 256;
constexpr uint32_t kBwtRowMask = 0x7FFFFF;
constexpr uint32_t kBwtMark = 0x800000;  // in t[k]: the row T[k] is marked
constexpr int kBwtLanes = 16;
constexpr size_t kBwtChunk = 16 * 1024;  // scratch handed to a lane at a time

struct BwtSegment {
  uint32_t start;   // the row the walk begins at
  uint32_t offset;  // where its bytes lie in the scratch space
  uint32_t length;
  uint32_t next;  // the segment that goes on from the row it ended at
};

}  // namespace

StageResult DecodeInverseBwt(std::span<const uint8_t> in, ByteBlock& out) {
  out.Reset();
  if (in.size() < 4) return out.Allocate(0) ? StageResult::Ok : StageResult::NoMemory;
  const size_t m = in.size() - 4;
  if (m > kMaxBwtPayload) return StageResult::Damaged;
  const uint32_t p = plat::ReadBe32(in.data() + m);
  if (!out.Allocate(m)) return StageResult::NoMemory;
  if (p >= m) return StageResult::Ok;  // a primary index outside the payload: m zero bytes
  // Four partial counts, so that a run of one byte value does not wait on its own count.
  std::array<std::array<uint32_t, 256>, 4> partial{};
  size_t j4 = 0;
  for (; j4 + 4 <= m; j4 += 4) {
    for (int k = 0; k < 4; ++k) ++partial[k][in[j4 + k]];
  }
  for (; j4 < m; ++j4) ++partial[0][in[j4]];
  std::array<uint32_t, 256> count{};
  for (int c = 0; c < 256; ++c) {
    count[c] = (c == 0 ? 0 : count[c - 1]) + partial[0][c] + partial[1][c] + partial[2][c] + partial[3][c];
  }
  const size_t scratchSize = m + kBwtLanes * kBwtChunk;
  plat::LargeTable table = plat::AllocateLargeTable(m * sizeof(uint32_t) + scratchSize);
  if (!table) {
    out.Reset();
    return StageResult::NoMemory;
  }
  // t[k] = T[k] | mark | L[T[k]] << 24: the next row of the walk, whether it is marked, and the byte it yields. One
  // memory access per byte.
  uint32_t* t = static_cast<uint32_t*>(table.get());
  uint8_t* scratch = reinterpret_cast<uint8_t*>(t + m);
  for (size_t j = m; j-- > 0;) {
    const uint32_t marked = (j % kBwtStride == 0 || j == p) ? kBwtMark : 0;
    t[--count[in[j]]] = static_cast<uint32_t>(j) | marked | (uint32_t{in[j]} << 24);
  }
  std::vector<BwtSegment> segments;
  const uint32_t strideRows = static_cast<uint32_t>((m + kBwtStride - 1) / kBwtStride);
  const uint32_t primary = p % kBwtStride == 0 ? p / kBwtStride : strideRows;
  const uint32_t marks = p % kBwtStride == 0 ? strideRows : strideRows + 1;
  segments.reserve(marks + m / kBwtChunk + kBwtLanes + 1);
  for (uint32_t s = 0; s < strideRows; ++s) segments.push_back({s * kBwtStride, 0, 0, 0});
  if (marks > strideRows) segments.push_back({p, 0, 0, 0});
  auto segmentAt = [&](uint32_t row) { return row % kBwtStride == 0 ? row / kBwtStride : primary; };

  // Each row lies on one walk at most, so the lanes write at most m bytes and whole chunks never run past the
  // scratch space.
  struct Lane {
    uint32_t row, segment;
    uint8_t *begin, *at, *end;
  };
  std::array<Lane, kBwtLanes> lanes;
  size_t handedOut = 0;
  uint32_t started = 0;
  int active = 0;
  auto startSegment = [&](Lane& lane, uint32_t s) {
    lane.row = segments[s].start;
    lane.segment = s;
    lane.begin = lane.at;
  };
  auto newChunk = [&](Lane& lane) {
    lane.at = scratch + handedOut;
    lane.end = scratch + std::min(handedOut + kBwtChunk, scratchSize);
    handedOut = std::min(handedOut + kBwtChunk, scratchSize);
  };
  for (; active < kBwtLanes && started < marks; ++active) {
    newChunk(lanes[active]);
    startSegment(lanes[active], started++);
  }
  while (active > 0) {
    for (int l = 0; l < active; ++l) {
      Lane& lane = lanes[l];
      const uint32_t x = t[lane.row];
      *lane.at++ = static_cast<uint8_t>(x >> 24);
      lane.row = x & kBwtRowMask;
      if ((x & kBwtMark) == 0 && lane.at != lane.end) continue;
      BwtSegment& done = segments[lane.segment];
      done.offset = static_cast<uint32_t>(lane.begin - scratch);
      done.length = static_cast<uint32_t>(lane.at - lane.begin);
      if (lane.at == lane.end) newChunk(lane);
      if ((x & kBwtMark) == 0) {
        // The chunk is full halfway through a segment: the rest of the walk becomes a segment of its own.
        done.next = static_cast<uint32_t>(segments.size());
        segments.push_back({lane.row, 0, 0, 0});
        startSegment(lane, done.next);
      } else {
        done.next = segmentAt(lane.row);
        if (started < marks) {
          startSegment(lane, started++);
        } else {
          lane = lanes[--active];
          --l;
        }
      }
    }
  }

  // The segments linked from the primary row give the rows of its cycle, c of them: B[i] = L[T^(i+1)[p]]. A valid
  // payload has a single cycle (c = m), or m / c repeats of one (a periodic input). Damaged payloads may have a
  // shorter cycle that does not divide m; for them the output is what a walk forwards from the start and one
  // backwards from the end yield, each going round the cycle.
  uint8_t* dst = out.data();
  std::vector<uint8_t> cycle;
  size_t c = 0;
  uint32_t s = primary;
  for (size_t links = 0; links < segments.size(); ++links) {
    const BwtSegment& seg = segments[s];
    if (c + seg.length > m) break;
    std::memcpy(dst + c, scratch + seg.offset, seg.length);
    c += seg.length;
    s = seg.next;
    if (s == primary) break;
  }
  if (c == m || c == 0) return StageResult::Ok;
  cycle.assign(dst, dst + c);
  const size_t half = m / 2;
  for (size_t x = 0; x < m - half; ++x) dst[x] = cycle[x % c];
  for (size_t x = m - half; x < m; ++x) dst[x] = cycle[c - 1 - (m - 1 - x) % c];
  return StageResult::Ok;
}

StageResult UndoPackStages(uint32_t flags, ByteBlock& data) {
  flags &= 0xFFFFFF;
  if (HasStage(flags, PackStage::Scrambled)) Descramble(data.span());
  using Decoder = StageResult (*)(std::span<const uint8_t>, ByteBlock&);
  static constexpr std::pair<PackStage, Decoder> kOrder[] = {
      {PackStage::RecencyCode, DecodeRecencyCode},
      {PackStage::RangeCode, DecodeRangeCode},
      {PackStage::Lzss, DecodeLzss},
      {PackStage::InverseBwt, DecodeInverseBwt},
  };
  for (const auto& [stage, decode] : kOrder) {
    if (!HasStage(flags, stage)) continue;
    ByteBlock next;
    if (StageResult r = decode(data.span(), next); r != StageResult::Ok) return r;
    data = std::move(next);
  }
  return StageResult::Ok;
}

uint64_t PackStagesOutputLimit(uint32_t flags, uint64_t storedSize) {
  // Each stage's output length is a 32-bit header field, or the BWT payload size.
  auto cap = [](uint64_t n) { return n < 0xFFFFFFFFu ? n : uint64_t{0xFFFFFFFFu}; };
  uint64_t n = storedSize;  // descrambling keeps the size
  if (HasStage(flags, PackStage::RecencyCode)) n = cap(kRecencyLimit.Of(n));
  if (HasStage(flags, PackStage::RangeCode)) n = cap(kRangeLimit.Of(n));
  if (HasStage(flags, PackStage::Lzss)) n = cap(kLzssLimit.Of(n));
  if (HasStage(flags, PackStage::InverseBwt)) n = n < 4 ? 0 : std::min<uint64_t>(n - 4, kMaxBwtPayload);
  return n;
}

// ---- Encoders --------------------------------------------------------------------------------------------------

void Scramble(std::span<uint8_t> data) {
  size_t words = data.size() / 4;
  uint32_t key = FirstScrambleKey(words);
  for (size_t i = 0; i < words; ++i) {
    uint32_t plain = plat::ReadLe32(&data[i * 4]);
    plat::WriteLe32(&data[i * 4], plain ^ key);
    key = Rotl(key, ScrambleRotation(plain));
  }
}

std::vector<uint8_t> EncodeRecencyCode(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  out.reserve(4 + in.size() + in.size() / 8 + 1);
  AppendBe32(out, static_cast<uint32_t>(in.size()));
  {
    BitWriter bits(out);
    RecencyList list;
    for (uint8_t b : in) {
      int age = list.AgeOf(b);
      if (age == 0) {
        bits.Bits(b, 9);  // a 0 flag, then the byte
      } else {
        // A 1 flag, then the gamma code of the age: k - 1 zeros and the k bits of the age.
        int k = 32 - __builtin_clz(static_cast<unsigned>(age));
        bits.Bits(static_cast<uint32_t>(age) | (1u << (2 * k - 1)), 2 * k);
      }
      list.Update(b);
    }
  }
  return out;
}

std::vector<uint8_t> EncodeRangeCode(std::span<const uint8_t> in) {
  std::vector<uint8_t> out;
  out.reserve(4 + in.size() + 8);
  AppendBe32(out, static_cast<uint32_t>(in.size()));
  RangeModel model;
  uint32_t low = 0, range = 0xFFFFFFFFu;
  for (size_t i = 0; i <= in.size(); ++i) {
    int s = i < in.size() ? in[i] : kEndSymbol;
    uint32_t r = model.DivideByTotal(range);
    low += model.Cum(s) * r;
    range = model.Freq(s) * r;
    if (s == kEndSymbol) break;
    model.Update(s);
    while ((low >> 24) == ((low + range) >> 24)) {
      out.push_back(static_cast<uint8_t>(low >> 24));
      low <<= 8;
      range <<= 8;
    }
    while (range < 0x10000) {
      range = 0x1000000u - ((low & 0xFFFF) << 8);
      out.push_back(static_cast<uint8_t>(low >> 24));
      low <<= 8;
    }
  }
  AppendBe32(out, low);
  return out;
}

std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> in) {
  using lzss::kMaxLength, lzss::kMinLength;
  constexpr size_t kWindow = lzss::kRing, kHashSize = 1 << 14, kMaxChain = 256;
  const size_t n = in.size();
  lzss::Writer out(n);
  // Kept from call to call: a fresh 160 KB a call is mapped and faulted in anew, more than a small entry's parse.
  thread_local std::vector<int64_t> head, prev;
  head.assign(kHashSize, -1);
  prev.assign(kWindow, -1);
  auto hash = [&](size_t i) { return ((in[i] << 6) ^ (in[i + 1] << 3) ^ in[i + 2] ^ (in[i] >> 3)) & (kHashSize - 1); };
  auto insert = [&](size_t i) {
    if (i + 2 >= n) return;
    size_t h = hash(i);
    prev[i & (kWindow - 1)] = head[h];
    head[h] = static_cast<int64_t>(i);
  };
  size_t i = 0;
  while (i < n) {
    size_t bestLength = 0, bestPos = 0;
    if (i + 2 < n) {
      // A source must still be in the ring when it is read: positions later than i - 4096.
      int64_t j = head[hash(i)];
      size_t chain = 0;
      while (j >= 0 && static_cast<int64_t>(i) - j < static_cast<int64_t>(kWindow) && chain++ < kMaxChain) {
        const size_t most = std::min<size_t>(kMaxLength, n - i);
        const uint8_t* from = in.data() + static_cast<size_t>(j);
        size_t len = 0;
        // Eight bytes at a time while both stay inside the input (the source lies before i).
        for (; len + 8 <= most; len += 8) {
          const uint64_t diff = plat::ReadLe64(from + len) ^ plat::ReadLe64(in.data() + i + len);
          if (diff != 0) {
            len += static_cast<size_t>(__builtin_ctzll(diff) >> 3);
            break;
          }
        }
        if (len + 8 > most) {
          while (len < most && from[len] == in[i + len]) ++len;
        }
        if (len > bestLength) {
          bestLength = len;
          bestPos = static_cast<size_t>(j);
          if (len == kMaxLength) break;
        }
        j = prev[static_cast<size_t>(j) & (kWindow - 1)];
      }
    }
    if (bestLength >= kMinLength) {
      out.Pair(static_cast<uint32_t>((0xFEE + bestPos) & 0xFFF), static_cast<int>(bestLength));
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      out.Literal(in[i]);
      insert(i);
      ++i;
    }
  }
  return out.Take();
}

namespace {

// The last column of the sorted rotations of `in`, from the suffixes of `text` (the input followed by its first
// `tail` bytes) that start in the input. A rotation and the suffix at its start agree on at least tail + 1 bytes, so
// the suffix order is the rotation order wherever neighbours differ within that many bytes; with a shorter tail than
// the input, neighbours that do not (or a check that grows too long) are reported (false), and the caller sorts again
// with the whole input as tail.
// Equal rotations (a periodic input) may come out in any order: they are equal rows with the same last byte.
bool LastColumn(std::span<const uint8_t> in, size_t tail, std::vector<uint8_t>& out, uint32_t& primary) {
  const size_t n = in.size();
  std::vector<uint8_t> text(n + tail);
  std::memcpy(text.data(), in.data(), n);
  std::memcpy(text.data() + n, in.data(), tail);
  std::vector<int32_t> sa(n + tail);
  if (!plat::SortSuffixes(text, sa)) throw std::bad_alloc();
  const bool whole = tail == n;
  // Long runs make neighbours agree far: the check gives up after comparing 64 bytes per input byte in all. Most
  // neighbours differ within their first 16 bytes.
  uint64_t budget = 64 * uint64_t{n};
  auto agree = [&](size_t a, size_t b) {
    for (size_t at = 0, step = 16; at <= tail; at += step, step = 256) {
      const size_t len = std::min<size_t>(step, tail + 1 - at);
      budget -= std::min<uint64_t>(budget, len);
      if (std::memcmp(&text[a + at], &text[b + at], len) != 0) return budget == 0;
      if (budget == 0) return true;
    }
    return true;
  };
  size_t row = 0;
  int32_t previous = -1;
  for (int32_t start : sa) {
    if (static_cast<size_t>(start) >= n) continue;
    if (!whole && previous >= 0 && agree(static_cast<size_t>(previous), static_cast<size_t>(start))) return false;
    previous = start;
    if (start == 0) primary = static_cast<uint32_t>(row);
    out[row++] = in[start == 0 ? n - 1 : static_cast<size_t>(start) - 1];
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeBwt(std::span<const uint8_t> in) {
  // Most inputs sort with a short tail; writing the input twice over costs the suffix sort far more, since every
  // suffix then repeats the whole input.
  constexpr size_t kTail = 64 * 1024;
  const size_t n = in.size();
  std::vector<uint8_t> out(n);
  uint32_t primary = 0;
  if (n > 0 && !LastColumn(in, std::min(n, kTail), out, primary)) LastColumn(in, n, out, primary);
  AppendBe32(out, primary);
  return out;
}

std::vector<uint8_t> ApplyPackStages(uint32_t flags, std::span<const uint8_t> in, int lzssRangePasses,
                                     LzssSearch search) {
  std::vector<uint8_t> data(in.begin(), in.end());
  if (HasStage(flags, PackStage::InverseBwt)) data = EncodeBwt(data);
  if (HasStage(flags, PackStage::Lzss) && HasStage(flags, PackStage::RangeCode)) {
    data = EncodeLzssRange(data, {}, lzssRangePasses, search);
  } else {
    if (HasStage(flags, PackStage::Lzss)) data = EncodeLzss(data);
    if (HasStage(flags, PackStage::RangeCode)) data = EncodeRangeCode(data);
  }
  if (HasStage(flags, PackStage::RecencyCode)) data = EncodeRecencyCode(data);
  if (HasStage(flags, PackStage::Scrambled)) Scramble(data);
  return data;
}
