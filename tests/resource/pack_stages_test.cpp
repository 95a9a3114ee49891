// Decode stages: the format's own vectors, round trips through the encoders, and damaged streams.
#include "engine/resource/pack_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/archive_samples.h"
#include "support/script_like_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}

Bytes FromString(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes ToBytes(const ByteBlock& b) { return Bytes(b.data(), b.data() + b.size()); }

using Decoder = StageResult (*)(std::span<const uint8_t>, ByteBlock&);

Bytes Decode(Decoder d, const Bytes& in, StageResult expect = StageResult::Ok) {
  ByteBlock out;
  EXPECT_EQ(d(in, out), expect);
  return ToBytes(out);
}

Bytes Undo(uint32_t flags, const Bytes& stored, StageResult* result = nullptr) {
  ByteBlock block;
  EXPECT_TRUE(block.Allocate(stored.size()));
  std::copy(stored.begin(), stored.end(), block.data());
  StageResult r = UndoPackStages(flags, block);
  if (result)
    *result = r;
  else
    EXPECT_EQ(r, StageResult::Ok);
  return r == StageResult::Ok ? ToBytes(block) : Bytes();
}

// Script-like text: Shift-JIS words and markup, repeated with variation.
Bytes ScriptLike(size_t n, uint32_t seed) { return testsupport::ScriptLikeBytes(n, seed); }

// Picture-like: a 32-bit BMP body of gradients, flat areas and a little noise.
Bytes PictureLike(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    size_t px = i / 4, x = px % 800, y = px / 800;
    int channel = static_cast<int>(i % 4);
    int v = channel == 3 ? 0 : (y < 200 ? 40 : static_cast<int>((x * (channel + 1) + y) / 7));
    if (rng() % 16 == 0) v += static_cast<int>(rng() % 3);
    out[i] = static_cast<uint8_t>(v);
  }
  return out;
}

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

TEST(PackStages, LzssVectors) {
  EXPECT_EQ(Decode(DecodeLzss, B({0, 0, 0, 1, 0x01, 0x41})), B({0x41}));
  // A copy from the ring position itself, 0xFEE, of the zero-filled ring.
  EXPECT_EQ(Decode(DecodeLzss, B({0, 0, 0, 3, 0x00, 0xEE, 0xF0})), B({0, 0, 0}));
  // A copy that overlaps its own output: "ab" then 6 bytes from 0xFEE -> "abababab".
  EXPECT_EQ(Decode(DecodeLzss, B({0, 0, 0, 8, 0x03, 'a', 'b', 0xEE, 0xF3})), FromString("abababab"));
}

TEST(PackStages, RangeCodeVectors) {
  // r = 0xFFFFFFFF / 257 = 0xFF00FF; a code of 256 r decodes the end symbol first: no bytes.
  EXPECT_EQ(Decode(DecodeRangeCode, B({0, 0, 0, 0, 0xFF, 0x00, 0xFF, 0x00})), Bytes());
  // The header's length still stands: the bytes after the end symbol stay zero.
  EXPECT_EQ(Decode(DecodeRangeCode, B({0, 0, 0, 3, 0xFF, 0x00, 0xFF, 0x00})), B({0, 0, 0}));
  // The first symbol 'A' (65) sits at 65 r; then the end symbol.
  EXPECT_EQ(Decode(DecodeRangeCode, EncodeRangeCode(FromString("A"))), FromString("A"));
  EXPECT_EQ(EncodeRangeCode({}), B({0, 0, 0, 0, 0xFF, 0x00, 0xFF, 0x00}));
}

TEST(PackStages, RecencyCodeVectors) {
  // 0, the byte 0x5A, then 1 and the gamma code of 1: "0 01011010 1 1" -> 0x2D 0x60.
  EXPECT_EQ(Decode(DecodeRecencyCode, B({0, 0, 0, 2, 0x2D, 0x60})), B({0x5A, 0x5A}));
  EXPECT_EQ(EncodeRecencyCode(B({0x5A, 0x5A})), B({0, 0, 0, 2, 0x2D, 0x60}));
  // Ages: a b c then c (age 1), a (age 3 = gamma "011"), b (age 3 again after a moved up).
  Bytes abc = FromString("abccab");
  EXPECT_EQ(Decode(DecodeRecencyCode, EncodeRecencyCode(abc)), abc);
}

TEST(PackStages, InverseBwtVectors) {
  EXPECT_EQ(Decode(DecodeInverseBwt, B({0, 0, 0, 0})), Bytes());
  EXPECT_EQ(Decode(DecodeInverseBwt, B({'n', 'n', 'b', 'a', 'a', 'a', 0, 0, 0, 3})), FromString("banana"));
  EXPECT_EQ(EncodeBwt(FromString("banana")), B({'n', 'n', 'b', 'a', 'a', 'a', 0, 0, 0, 3}));
}

TEST(PackStages, StagesAreUndoneInFixedOrder) {
  // 0x300: LZSS first (all literals here), then the inverse BWT.
  Bytes bwt = B({'n', 'n', 'b', 'a', 'a', 'a', 0, 0, 0, 3});
  Bytes lzss = B({0, 0, 0, 10, 0xFF, 'n', 'n', 'b', 'a', 'a', 'a', 0, 0, 0x03, 0, 3});
  EXPECT_EQ(Undo(0x300, lzss), FromString("banana"));
  // 0x0301: recency code, LZSS, inverse BWT; the top byte of the flags does not count.
  Bytes recency = EncodeRecencyCode(lzss);
  EXPECT_EQ(Undo(0x0301, recency), FromString("banana"));
  EXPECT_EQ(Undo(0xFF000301, recency), FromString("banana"));
  // The scramble comes first of all and keeps the length.
  Bytes scrambled = recency;
  Scramble(scrambled);
  EXPECT_NE(scrambled, recency);
  EXPECT_EQ(Undo(0x10301, scrambled), FromString("banana"));
}

TEST(PackStages, ScrambleKeySchedule) {
  // Two zero words: key (2 x 0x9E3779B9) ^ 0x5041434B = 0x6C2FB039, then rotated left by 0 % 31 + 1.
  Bytes zeros(9, 0);
  Scramble(zeros);
  EXPECT_EQ(zeros, B({0x39, 0xB0, 0x2F, 0x6C, 0x72, 0x60, 0x5F, 0xD8, 0}));
  // The rotation follows the plain word: 31 % 31 + 1 = 1 as well, 30 % 31 + 1 = 31.
  Bytes words = B({31, 0, 0, 0, 0, 0, 0, 0});
  Scramble(words);
  EXPECT_EQ(words, B({0x39 ^ 31, 0xB0, 0x2F, 0x6C, 0x72, 0x60, 0x5F, 0xD8}));
  words = B({30, 0, 0, 0, 0, 0, 0, 0});
  Scramble(words);
  EXPECT_EQ(words, B({0x39 ^ 30, 0xB0, 0x2F, 0x6C, 0x1C, 0xD8, 0x17, 0xB6}));  // rotl(0x6C2FB039, 31)
}

TEST(PackStages, ScrambleKeepsLengthAndTail) {
  for (size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 1001u}) {
    Bytes data = ScriptLike(n, static_cast<uint32_t>(n));
    Bytes s = data;
    Scramble(s);
    ASSERT_EQ(s.size(), n);
    size_t tail = n % 4;
    EXPECT_TRUE(std::equal(s.end() - static_cast<long>(tail), s.end(), data.end() - static_cast<long>(tail)));
    if (n >= 8) {
      EXPECT_NE(s, data);
    }
    Descramble(s);
    EXPECT_EQ(s, data) << n;
  }
  // The key depends on the word count: the same words scramble differently in a longer buffer.
  Bytes a(8, 0), b(12, 0);
  Scramble(a);
  Scramble(b);
  EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin()));
}

struct RoundTrip {
  const char* kind;
  Bytes (*make)(size_t, uint32_t);
  size_t size;
};

TEST(PackStages, RoundTripsEveryStageAndCombination) {
  const uint32_t kStages[] = {
      0x100, 0x200, 0x2,   0x1,   0x10000,                                // each alone
      0x300, 0x202, 0x102, 0x201, 0x10200, 0x302, 0x301, 0x10303, 0x303,  // combinations
  };
  const RoundTrip kData[] = {
      {"text", ScriptLike, 0},         {"text", ScriptLike, 1},     {"text", ScriptLike, 2},
      {"text", ScriptLike, 3},         {"text", ScriptLike, 5},     {"text", ScriptLike, 4096},
      {"text", ScriptLike, 70001},     {"picture", PictureLike, 1}, {"picture", PictureLike, 19},
      {"picture", PictureLike, 65536}, {"random", RandomBytes, 1},  {"random", RandomBytes, 18},
      {"random", RandomBytes, 40000},
  };
  for (uint32_t flags : kStages) {
    for (const auto& d : kData) {
      Bytes data = d.make(d.size, static_cast<uint32_t>(d.size + flags));
      Bytes stored = ApplyPackStages(flags, data);
      EXPECT_EQ(Undo(flags, stored), data) << d.kind << " " << d.size << " flags " << std::hex << flags;
      EXPECT_LE(data.size(), PackStagesOutputLimit(flags, stored.size()))
          << d.kind << " " << d.size << " flags " << std::hex << flags;
    }
  }
}

TEST(PackStages, RoundTripsAboveOneMegabyte) {
  Bytes picture = PictureLike(1'920'000, 7);  // an 800x600 32-bit picture
  Bytes stored = ApplyPackStages(0x302, picture);
  EXPECT_LT(stored.size(), picture.size() / 2);
  EXPECT_EQ(Undo(0x302, stored), picture);
  Bytes random = RandomBytes(1'100'000, 8);
  EXPECT_EQ(Undo(0x10203, ApplyPackStages(0x10203, random)), random);
  Bytes text = ScriptLike(1'300'000, 9);
  EXPECT_EQ(Undo(0x301, ApplyPackStages(0x301, text)), text);
}

// The LZSS parse made for the range coder: what the two decoders make of it is the input, it is never larger than the
// greedy parse range coded, and on data with repeats it is clearly smaller. Sources come from the ring's first zeros,
// from exactly 4,096 bytes back (a random block repeated: no nearer source exists) and across the parse's segments.
TEST(PackStages, LzssParseForTheRangeCoderRoundTripsAndBeatsTheGreedyOne) {
  auto zeros = [](size_t n, uint32_t) { return Bytes(n, 0); };
  auto period4096 = [](size_t n, uint32_t seed) {
    Bytes block = RandomBytes(4096, seed), out(n);
    for (size_t i = 0; i < n; ++i) out[i] = block[i % 4096];
    return out;
  };
  auto flatPicture = [](size_t, uint32_t seed) { return testsupport::FlatBmp(300, 200, seed); };
  auto sortedText = [](size_t n, uint32_t seed) {
    Bytes bwt = EncodeBwt(testsupport::TextLike(n, seed));
    return bwt;
  };
  struct Case {
    const char* kind;
    Bytes (*make)(size_t, uint32_t);
    size_t size;
    double mostOfGreedy;  // the largest share of the greedy parse's size that passes
  };
  const Case kCases[] = {
      {"empty", zeros, 0, 1.0},
      {"one zero", zeros, 1, 1.0},
      {"three zeros", zeros, 3, 1.0},
      {"zeros", zeros, 10000, 1.0},
      {"random", RandomBytes, 30000, 1.0},
      {"random block again and again", period4096, 40000, 0.8},
      {"drawn picture", flatPicture, 0, 0.8},
      {"sorted text", sortedText, 120000, 0.95},
      {"script", ScriptLike, 70001, 1.0},
      {"picture past a segment", PictureLike, (size_t{1} << 20) + 4099, 0.95},
  };
  for (const Case& c : kCases) {
    const Bytes data = c.make(c.size, 11);
    const Bytes greedy = EncodeLzss(data);
    const Bytes coded = EncodeLzssRange(data, greedy);
    EXPECT_EQ(coded, EncodeLzssRange(data)) << c.kind << ": the greedy parse handed in is the one it makes";
    const Bytes lzss = Decode(DecodeRangeCode, coded);
    EXPECT_EQ(Decode(DecodeLzss, lzss), data) << c.kind;
    const size_t greedySize = EncodeRangeCode(greedy).size();
    EXPECT_LE(coded.size(), greedySize) << c.kind;
    EXPECT_LE(static_cast<double>(coded.size()), c.mostOfGreedy * static_cast<double>(greedySize)) << c.kind;
    // The quick effort's narrower search: other bytes, the same guarantees.
    for (LzssSearch search : {LzssSearch{32, 32}, LzssSearch{1, 1}}) {
      const Bytes narrow = EncodeLzssRange(data, greedy, 1, search);
      EXPECT_EQ(Decode(DecodeLzss, Decode(DecodeRangeCode, narrow)), data) << c.kind << " search " << search.chain;
      EXPECT_LE(narrow.size(), greedySize) << c.kind << " search " << search.chain;
    }
  }
}

// The transform against a plain sort of every rotation, on inputs whose rotations repeat (periodic, flat runs, a
// picture's transparent rows) as well as varied ones; equal rotations may sit in any order, the output does not change.
TEST(PackStages, BwtEqualsSortedRotationsAndRoundTripsRepeats) {
  auto periodic = [](size_t n, size_t period) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("abcab\x01"[i % period]);
    return b;
  };
  Bytes flatThenText(3000, 0);
  for (size_t i = 2000; i < 2100; ++i) flatThenText[i] = static_cast<uint8_t>(i * 7);
  const Bytes cases[] = {FromString("a"), FromString("aaaa"), periodic(12, 3),     periodic(60, 6),
                         periodic(61, 5), flatThenText,       RandomBytes(500, 3), PictureLike(4000, 5)};
  for (const Bytes& in : cases) {
    const size_t n = in.size();
    std::vector<size_t> rows(n);
    for (size_t i = 0; i < n; ++i) rows[i] = i;
    auto rotation = [&](size_t r) {
      Bytes out(in.begin() + static_cast<long>(r), in.end());
      out.insert(out.end(), in.begin(), in.begin() + static_cast<long>(r));
      return out;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) { return rotation(a) < rotation(b); });
    Bytes last(n);
    for (size_t i = 0; i < n; ++i) last[i] = in[(rows[i] + n - 1) % n];
    const Bytes encoded = EncodeBwt(in);
    ASSERT_EQ(encoded.size(), n + 4);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + static_cast<long>(n)), last) << n;
    EXPECT_EQ(Undo(0x100, encoded), in) << n;
    EXPECT_EQ(Undo(0x302, ApplyPackStages(0x302, in)), in) << n;
  }
}

// ---- Damaged streams -------------------------------------------------------------------------------------------

Bytes WithHeader(Bytes stream, uint32_t n) {
  for (int i = 0; i < 4; ++i) stream[i] = static_cast<uint8_t>(n >> (24 - 8 * i));
  return stream;
}

bool AllZero(const Bytes& b, size_t from) {
  return std::all_of(b.begin() + static_cast<long>(from), b.end(), [](uint8_t x) { return x == 0; });
}

struct Coder {
  const char* name;
  Bytes (*encode)(std::span<const uint8_t>);
  Decoder decode;
  size_t mostPerByte;  // the most output one input byte can yield in a valid stream
  size_t slack;        // and the most without any
};

const Coder kHeaderCoders[] = {
    {"lzss", EncodeLzss, DecodeLzss, 9, 0},
    {"range", EncodeRangeCode, DecodeRangeCode, 8192, 8192},
    {"recency", EncodeRecencyCode, DecodeRecencyCode, 4, 0},
    {"range (portable)", EncodeRangeCode, DecodeRangeCodePortable, 8192, 8192},
};

// The decoder for processors without wide vectors gives the same bytes as the one this processor runs, on whole
// streams through many rescales, on streams cut short and on noise.
TEST(PackStages, PortableRangeDecoderAgreesWithTheWideOne) {
  Bytes skewed(300000, 'a');
  for (size_t i = 0; i < skewed.size(); i += 7) skewed[i] = static_cast<uint8_t>('b' + i % 3);
  const Bytes inputs[] = {RandomBytes(100000, 11), testsupport::ScriptLikeBytes(200000, 5), skewed, Bytes(300000, 0),
                          Bytes{}};
  for (const Bytes& data : inputs) {
    const Bytes stream = EncodeRangeCode(data);
    EXPECT_EQ(Decode(DecodeRangeCodePortable, stream), data) << data.size();
    EXPECT_EQ(Decode(DecodeRangeCode, stream), data) << data.size();
    const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() / 2));
    EXPECT_EQ(Decode(DecodeRangeCodePortable, cut), Decode(DecodeRangeCode, cut)) << data.size();
  }
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Bytes noise = RandomBytes(4096, seed);
    noise[0] = noise[1] = 0;  // a length the payload can reach
    EXPECT_EQ(Decode(DecodeRangeCodePortable, noise), Decode(DecodeRangeCode, noise)) << seed;
  }
}

TEST(PackStages, StreamEndingEarly) {
  Bytes data = RandomBytes(20000, 3);
  for (int i = 0; i < 20000; i += 3) data[i] = 'a';  // something for every coder to find
  for (const auto& c : kHeaderCoders) {
    Bytes stream = c.encode(data);
    // The fewest payload bytes that could still reach the header's length.
    size_t needed = data.size() > c.slack ? (data.size() - c.slack + c.mostPerByte - 1) / c.mostPerByte : 0;
    size_t keep = std::max(needed, (stream.size() - 4) / 2);
    ASSERT_LT(keep, stream.size() - 4) << c.name;
    // Cut where the header's length is still within reach: the rest of the output stays zero.
    Bytes out = Decode(c.decode, Bytes(stream.begin(), stream.begin() + 4 + static_cast<long>(keep)));
    ASSERT_EQ(out.size(), data.size()) << c.name;
    EXPECT_TRUE(AllZero(out, data.size() - data.size() / 8)) << c.name;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.begin())) << c.name;
    // Cut below what the length needs: refused.
    if (needed > 1)
      Decode(c.decode, Bytes(stream.begin(), stream.begin() + 4 + static_cast<long>(needed) - 1), StageResult::Damaged);
    Decode(c.decode, Bytes(stream.begin(), stream.begin() + 4), StageResult::Damaged);
    EXPECT_EQ(Decode(c.decode, B({0, 0, 0, 0})), Bytes()) << c.name;
    Decode(c.decode, B({0, 0}), StageResult::Damaged);
  }
}

TEST(PackStages, StreamRunningLongIsCutAtHeaderLength) {
  Bytes data = ScriptLike(5000, 4);
  for (const auto& c : kHeaderCoders) {
    Bytes stream = WithHeader(c.encode(data), 3000);
    EXPECT_EQ(Decode(c.decode, stream), Bytes(data.begin(), data.begin() + 3000)) << c.name;
  }
}

TEST(PackStages, ImpossibleLengthsAreRefused) {
  for (const auto& c : kHeaderCoders) {
    Bytes stream = WithHeader(c.encode(ScriptLike(100, 5)), 0xFFFFFFF0u);
    Decode(c.decode, stream, StageResult::Damaged);
  }
  // The entry-level limit is the one the headers are held to: a header at it decodes, one byte more is refused.
  for (const auto& [flags, c] :
       {std::pair{0x200u, kHeaderCoders[0]}, std::pair{0x2u, kHeaderCoders[1]}, std::pair{0x1u, kHeaderCoders[2]}}) {
    Bytes stream = c.encode(ScriptLike(100, 5));
    uint64_t limit = PackStagesOutputLimit(flags, stream.size());
    EXPECT_EQ(limit, (stream.size() - 4) * c.mostPerByte + c.slack) << c.name;
    EXPECT_EQ(Decode(c.decode, WithHeader(stream, uint32_t(limit))).size(), limit) << c.name;
    Decode(c.decode, WithHeader(stream, uint32_t(limit + 1)), StageResult::Damaged);
  }
  EXPECT_EQ(PackStagesOutputLimit(0x10000, 10), 10u);
  EXPECT_EQ(PackStagesOutputLimit(0x100, 10), 6u);
  EXPECT_EQ(PackStagesOutputLimit(0x100, 3), 0u);
  EXPECT_EQ(PackStagesOutputLimit(0x302, 1000), uint64_t{kMaxBwtPayload}) << "the BWT caps a chain";
  EXPECT_EQ(PackStagesOutputLimit(0x2, 0xFFFFFFFFu), 0xFFFFFFFFu) << "a length field holds no more";
  // A BWT payload above the 8 MiB limit.
  Bytes big(kMaxBwtPayload + 1 + 4, 'x');
  Decode(DecodeInverseBwt, big, StageResult::Damaged);
  Bytes limit(kMaxBwtPayload + 4, 'x');
  std::fill(limit.end() - 4, limit.end(), 0);
  EXPECT_EQ(Decode(DecodeInverseBwt, limit), Bytes(kMaxBwtPayload, 'x'));
}

TEST(PackStages, DamagedStreamsStayInsideTheirBuffers) {
  struct Case {
    const char* what;
    Decoder decode;
    Bytes in;
    Bytes out;
  } cases[] = {
      {"bwt: under 4 bytes", DecodeInverseBwt, B({1, 2, 3}), Bytes()},
      {"bwt: primary index = m", DecodeInverseBwt, B({'a', 'b', 0, 0, 0, 2}), B({0, 0})},
      {"bwt: primary index far out", DecodeInverseBwt, B({'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF}), B({0, 0})},
      {"recency: age beyond the list", DecodeRecencyCode, B({0, 0, 0, 2, 0xC0}), B({0, 0})},
      {"recency: gamma zeros past the end", DecodeRecencyCode, B({0, 0, 0, 2, 0x80, 0x00}), B({0, 0})},
      {"recency: byte cut short", DecodeRecencyCode, B({0, 0, 0, 2, 0x2D}), B({0, 0})},
      {"range: symbol past the model", DecodeRangeCode, B({0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}), B({0, 0})},
      {"range: code cut short", DecodeRangeCode, B({0, 0, 0, 2, 0xFF, 0x00}), B({0, 0})},
      {"lzss: pair cut short", DecodeLzss, B({0, 0, 0, 2, 0x00, 0xEE}), B({0, 0})},
      {"lzss: copy past n", DecodeLzss, B({0, 0, 0, 2, 0x01, 'q', 0xEE, 0xFF}), B({'q', 'q'})},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.decode, c.in), c.out) << c.what;
}

// The inverse block sort as one walk forwards from the start and one backwards from the end, straight from the
// transform vector: what the decoder yields for every payload, damaged ones included (whose cycle through the primary
// row may be short and need not divide the length).
Bytes TwoEndedInverseBwt(const Bytes& in) {
  const size_t m = in.size() - 4;
  const uint32_t p = (uint32_t{in[m]} << 24) | (uint32_t{in[m + 1]} << 16) | (uint32_t{in[m + 2]} << 8) | in[m + 3];
  Bytes out(m);
  if (p >= m) return out;
  std::vector<uint32_t> count(256), t(m), u(m);
  for (size_t j = 0; j < m; ++j) ++count[in[j]];
  for (int c = 1; c < 256; ++c) count[c] += count[c - 1];
  for (size_t j = m; j-- > 0;) {
    const uint32_t k = --count[in[j]];
    t[k] = static_cast<uint32_t>(j);
    u[j] = k;
  }
  uint32_t forward = t[p], backward = p;
  for (size_t j = 0; j < m - m / 2; ++j, forward = t[forward]) out[j] = in[forward];
  for (size_t j = 0; j < m / 2; ++j, backward = u[backward]) out[m - 1 - j] = in[backward];
  return out;
}

Bytes WithPrimary(Bytes payload, uint32_t p) {
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<uint8_t>(p >> shift));
  return payload;
}

TEST(PackStages, InverseBwtWalksInPiecesAsOneWalk) {
  // The decoder walks from every 256th row and from the primary row at once and links the pieces: lengths and
  // primary rows around those marks and the 16 KiB pieces of scratch space, periodic payloads (several cycles, one
  // walked), damaged ones (cycles that do not divide the length), and the largest block.
  struct Case {
    const char* what;
    Bytes in;
  };
  std::vector<Case> cases;
  for (size_t n : {1, 2, 255, 256, 257, 513, 16384, 16385, 70000}) {
    cases.push_back({"random text", EncodeBwt(RandomBytes(n, static_cast<uint32_t>(n)))});
    cases.push_back({"script", EncodeBwt(ScriptLike(n, 3))});
  }
  cases.push_back({"picture", EncodeBwt(PictureLike(300000, 4))});
  cases.push_back({"all zeros", EncodeBwt(Bytes(5000, 0))});
  Bytes periodic;
  for (int i = 0; i < 3000; ++i) periodic.push_back(static_cast<uint8_t>("abcab"[i % 5]));
  cases.push_back({"period 5", EncodeBwt(periodic)});
  for (uint32_t p : {0u, 1u, 255u, 256u, 512u, 4999u}) {
    cases.push_back({"damaged, random", WithPrimary(RandomBytes(5000, p + 7), p)});
    cases.push_back({"damaged, few values", WithPrimary(Bytes(5000, 'a'), p)});
  }
  Bytes twoValues(6000);
  for (size_t i = 0; i < twoValues.size(); ++i) twoValues[i] = i % 7 < 3 ? 'x' : 'y';
  cases.push_back({"damaged, two values", WithPrimary(twoValues, 300)});
  cases.push_back({"largest block, damaged", WithPrimary(RandomBytes(kMaxBwtPayload, 5), kMaxBwtPayload - 1)});
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(DecodeInverseBwt, c.in), TwoEndedInverseBwt(c.in)) << c.what << ", " << c.in.size() << " bytes";
  }
}

// LZSS straight from its ring of 4,096 bytes, one byte at a time.
Bytes RingLzss(const Bytes& in) {
  const uint32_t n = (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
  Bytes out(n), ring(4096);
  uint32_t o = 0, r = 0xFEE;
  size_t p = 4;
  unsigned flags = 0, left = 0;
  auto emit = [&](uint8_t b) {
    out[o++] = b;
    ring[r] = b;
    r = (r + 1) & 0xFFF;
  };
  while (o < n) {
    if (left == 0) {
      if (p >= in.size()) break;
      flags = in[p++];
      left = 8;
    }
    const bool literal = flags & 1;
    flags >>= 1;
    --left;
    if (literal) {
      if (p >= in.size()) break;
      emit(in[p++]);
    } else {
      if (p + 1 >= in.size()) break;
      const uint32_t offset = in[p] | ((in[p + 1] & 0xF0u) << 4), length = (in[p + 1] & 0x0Fu) + 3;
      p += 2;
      for (uint32_t k = 0; k < length && o < n; ++k) emit(ring[(offset + k) & 0xFFF]);
    }
  }
  return out;
}

TEST(PackStages, LzssCopiesAsTheRingDoes) {
  // Pairs copied in one piece and byte by byte: sources right behind the write position (overlapping), 17 and 18
  // bytes back, before the first output byte (the ring's zeros), far back, and copies cut by the end of the output.
  std::vector<Bytes> cases;
  for (uint32_t back : {1u, 2u, 17u, 18u, 19u, 40u, 4095u, 4096u}) {
    Bytes in = {0, 0, 0, 0, 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    for (int item = 0; item < 40; ++item) {
      in.push_back(0x00);  // eight pairs
      for (int k = 0; k < 8; ++k) {
        // The ring position after the 8 literals and the earlier pairs of 18 bytes, minus the distance.
        const uint32_t at = (0xFEE + 8 + 18 * (8 * item + k) - back) & 0xFFF;
        in.push_back(static_cast<uint8_t>(at));
        in.push_back(static_cast<uint8_t>(((at >> 4) & 0xF0) | 15));
      }
    }
    for (uint32_t n : {8u + 18 * 320, 8u + 18 * 320 - 5, 30u}) {
      in[0] = static_cast<uint8_t>(n >> 24), in[1] = static_cast<uint8_t>(n >> 16);
      in[2] = static_cast<uint8_t>(n >> 8), in[3] = static_cast<uint8_t>(n);
      cases.push_back(in);
    }
  }
  for (uint32_t seed = 0; seed < 40; ++seed) {
    Bytes in = RandomBytes(2000, seed);
    const uint32_t n = 1000 + seed * 300;
    in[0] = 0, in[1] = 0, in[2] = static_cast<uint8_t>(n >> 8), in[3] = static_cast<uint8_t>(n);
    cases.push_back(in);
  }
  for (const auto& in : cases) {
    Bytes a = Decode(DecodeLzss, in), b = RingLzss(in);
    size_t d = 0;
    while (d < a.size() && a[d] == b[d]) ++d;
    EXPECT_EQ(a, b) << in.size() << " bytes, first difference " << d;
  }
}

TEST(PackStages, RandomBytesNeverEscape) {
  const Decoder decoders[] = {DecodeLzss, DecodeRangeCode, DecodeRecencyCode, DecodeInverseBwt};
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    Bytes in = RandomBytes(rng() % 300, static_cast<uint32_t>(round));
    if (in.size() >= 4 && round % 2 == 0) in[0] = in[1] = 0;  // plausible lengths too
    for (Decoder d : decoders) {
      ByteBlock out;
      StageResult r = d(in, out);
      if (r == StageResult::Ok && d != DecodeInverseBwt && in.size() >= 4) {
        uint32_t n = (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
        EXPECT_EQ(out.size(), n);
      }
    }
  }
}

}  // namespace
