// The archive packer: the stage choice per entry, in-order parallel packing, and the block sort against the
// packer's earlier hand-written suffix sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/resource/pack_builder.h"
#include "engine/resource/pack_stages.h"
#include "platform/byte_order.h"
#include "support/archive_samples.h"
#include "support/script_like_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Undo(uint32_t flags, const Bytes& stored) {
  ByteBlock block;
  EXPECT_TRUE(block.Allocate(stored.size()));
  std::copy(stored.begin(), stored.end(), block.data());
  EXPECT_EQ(UndoPackStages(flags, block), StageResult::Ok) << std::hex << flags;
  return Bytes(block.data(), block.data() + block.size());
}

struct Sample {
  std::string name;
  Bytes bytes;
};

// A small game folder of every kind the packer meets: photographs, drawn art, scripts, text, and sounds that are
// already compressed. The last photograph is large enough for the choice on a sample.
std::vector<Sample> SampleFolder() {
  using namespace testsupport;
  return {
      {"bmp\\photo1.bmp", PhotoLikeBmp(96, 64, 1)},
      {"bmp\\photo2.bmp", PhotoLikeBmp(33, 17, 2)},
      {"bmp\\flat1.bmp", FlatBmp(120, 90, 3)},
      {"bmp\\flat2.bmp", FlatBmp(7, 5, 4)},
      {"script\\0101.s", ScriptLikeBytes(30000, 5)},
      {"script\\tiny.s", ScriptLikeBytes(3, 6)},
      {"text\\story.txt", TextLike(50000, 7)},
      {"voice\\v001.ogg", OggLike(20000, 8)},
      {"empty.bin", {}},
      {"bmp\\large.bmp", PhotoLikeBmp(420, 420, 9)},
  };
}

// Every set of the compression stages, and a few with the scramble on top.
std::vector<uint32_t> AllStageSets() {
  std::vector<uint32_t> sets;
  const uint32_t bits[] = {0x1, 0x2, 0x100, 0x200};
  for (uint32_t mask = 0; mask < 16; ++mask) {
    uint32_t flags = 0;
    for (int i = 0; i < 4; ++i) {
      if (mask & (1u << i)) flags |= bits[i];
    }
    sets.push_back(flags);
  }
  sets.push_back(0x10000);
  sets.push_back(0x10302);
  return sets;
}

TEST(PackChoice, EveryEntryRoundTripsThroughEverySetAndTheChosenOne) {
  for (const Sample& s : SampleFolder()) {
    SCOPED_TRACE(s.name);
    size_t smallest = s.bytes.size();
    std::vector<PackedBytes> every;
    for (uint32_t flags : AllStageSets()) {
      auto packed = PackEntryBytes(s.bytes, flags);
      ASSERT_TRUE(packed.has_value());
      EXPECT_EQ(packed->flags, flags);
      EXPECT_EQ(Undo(flags, packed->stored), s.bytes) << std::hex << flags;
      smallest = std::min(smallest, packed->stored.size());
      if ((flags & 0x10000) == 0) every.push_back(std::move(*packed));
    }
    auto chosen = PackEntryBytes(s.bytes, kChooseStages);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(Undo(chosen->flags, chosen->stored), s.bytes) << StageSetName(chosen->flags);
    EXPECT_LE(chosen->stored.size(), s.bytes.size());
    if (s.bytes.size() <= 512 * 1024) {
      // Below the sampling size the choice is exhaustive: within 1% of the smallest any set makes, and no set that
      // comes as close decodes faster.
      EXPECT_LE(chosen->stored.size(), smallest + smallest / 100) << StageSetName(chosen->flags);
      const uint64_t cost = PackDecodeCost(chosen->flags, chosen->stored, s.bytes.size());
      for (const PackedBytes& other : every) {
        if (other.stored.size() > smallest + smallest / 100) continue;
        EXPECT_LE(cost, PackDecodeCost(other.flags, other.stored, s.bytes.size()))
            << StageSetName(chosen->flags) << " chosen over " << StageSetName(other.flags);
      }
    } else {
      // A large entry chooses on a sample: it may miss the best set, but not by much.
      EXPECT_LE(chosen->stored.size(), smallest + smallest / 20) << StageSetName(chosen->flags);
    }
    auto scrambled = PackEntryBytes(s.bytes, kChooseStages | 0x10000);
    ASSERT_TRUE(scrambled.has_value());
    EXPECT_EQ(scrambled->flags, chosen->flags | 0x10000);
    EXPECT_EQ(Undo(scrambled->flags, scrambled->stored), s.bytes);
  }
}

TEST(PackChoice, ChoosesPlainForCompressedBytesAndShrinksTheRest) {
  const auto ogg = testsupport::OggLike(50000, 1);
  EXPECT_EQ(PackEntryBytes(ogg, kChooseStages)->flags, 0u);
  EXPECT_EQ(PackEntryBytes(ogg, kChooseStages)->stored, ogg);
  const auto flat = testsupport::FlatBmp(200, 100, 2);
  EXPECT_LT(PackEntryBytes(flat, kChooseStages)->stored.size(), flat.size() / 8);
  const auto photo = testsupport::PhotoLikeBmp(128, 128, 3);
  EXPECT_LT(PackEntryBytes(photo, kChooseStages)->stored.size(), photo.size());
}

TEST(PackChoice, StoresPlainWhatNoSetShrinksByOnePercent) {
  // Noise with a few more zeros than the other values: the range code saves well under 1%, not worth a decode.
  Bytes bytes(60000);
  std::mt19937 random(11);
  for (auto& b : bytes) b = random() % 100 < 3 ? 0 : static_cast<uint8_t>(random());
  const size_t ranged = EncodeRangeCode(bytes).size();
  ASSERT_LT(ranged, bytes.size()) << "the fixture must shrink a little";
  ASSERT_GT(ranged, bytes.size() - bytes.size() / 100) << "but by less than 1%";
  for (PackEffort effort : {PackEffort::Thorough, PackEffort::Quick}) {
    auto chosen = PackEntryBytes(bytes, kChooseStages, effort);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->flags, 0u) << StageSetName(chosen->flags);
    EXPECT_EQ(chosen->stored, bytes);
  }
}

TEST(PackChoice, DecodeCostFollowsTheStagesAndTheirLengths) {
  // A stored stream whose first stage's header claims `first` output bytes.
  auto coded = [](uint32_t first) {
    Bytes b(16, 0);
    plat::WriteBe32(b.data(), first);
    return b;
  };
  const uint64_t n = 100000;
  EXPECT_EQ(PackDecodeCost(0, coded(0), n), 0u);
  struct Case {
    uint32_t cheaper, dearer;
    uint32_t cheaperFirst, dearerFirst;  // each one's first header
    const char* why;
  };
  const Case cases[] = {
      {0x202, 0x302, 20000, 20000, "the inverse block sort adds a pass over every byte"},
      {0x200, 0x202, n, 20000, "range decoding 20,000 symbols costs more than a copy of the LZSS stream"},
      {0x201, 0x202, 20000, 20000, "the recency code undoes a byte faster than the range code"},
      {0x202, 0x202, 10000, 20000, "fewer LZSS bytes to range decode"},
      {0x200, 0x2, n, n, "LZSS copies where the range code decodes every byte"},
  };
  for (const Case& c : cases) {
    EXPECT_LT(PackDecodeCost(c.cheaper, coded(c.cheaperFirst), n), PackDecodeCost(c.dearer, coded(c.dearerFirst), n))
        << c.why;
  }
  // The costs rank real streams as the decoders take them: a flat picture through LZSS and the range code needs
  // fewer range-decoded symbols than the picture range coded alone.
  const Bytes flat = testsupport::FlatBmp(200, 100, 2);
  EXPECT_LT(PackDecodeCost(0x202, ApplyPackStages(0x202, flat), flat.size()),
            PackDecodeCost(0x2, ApplyPackStages(0x2, flat), flat.size()));
}

// Reads an archive's index and undoes every entry.
void CheckArchive(const Bytes& archive, const std::vector<Sample>& folder) {
  ASSERT_GE(archive.size(), 16u);
  ASSERT_EQ(plat::ReadLe32(archive.data() + 12), folder.size());
  for (size_t i = 0; i < folder.size(); ++i) {
    const uint8_t* rec = archive.data() + 16 + 48 * i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec)), folder[i].name);
    const uint32_t offset = plat::ReadLe32(rec + 32), flags = plat::ReadLe32(rec + 36);
    const uint32_t unpacked = plat::ReadLe32(rec + 40), stored = plat::ReadLe32(rec + 44);
    EXPECT_EQ(unpacked, folder[i].bytes.size());
    EXPECT_LE(stored, unpacked) << folder[i].name << " stored larger than its input";
    ASSERT_LE(uint64_t{offset} + stored, archive.size());
    const Bytes bytes(archive.begin() + offset, archive.begin() + offset + stored);
    EXPECT_EQ(Undo(flags, bytes), folder[i].bytes) << folder[i].name;
  }
}

TEST(PackChoice, ChosenArchiveIsNeverLargerThanTheStoredOne) {
  const std::vector<Sample> folder = SampleFolder();
  std::vector<PackInput> plain, chosen;
  for (const Sample& s : folder) {
    plain.push_back({s.name, s.bytes, 0});
    chosen.push_back({s.name, s.bytes, kChooseStages});
  }
  auto plainArchive = BuildPackArchive(plain);
  std::vector<PackProgress> seen;
  auto chosenArchive = BuildPackArchive(chosen, [&](const PackProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(plainArchive && chosenArchive);
  uint64_t input = 0;
  for (const Sample& s : folder) input += s.bytes.size();
  EXPECT_EQ(plainArchive->size(), 16 + 48 * folder.size() + input);
  EXPECT_LT(chosenArchive->size(), plainArchive->size());
  CheckArchive(*plainArchive, folder);
  CheckArchive(*chosenArchive, folder);
  // Progress arrives once per entry, in order, adding up to the archive's data.
  ASSERT_EQ(seen.size(), folder.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].done, i + 1);
  EXPECT_EQ(seen.back().bytesIn, input);
  EXPECT_EQ(seen.back().bytesOut + 16 + 48 * folder.size(), chosenArchive->size());
  // The same inputs make the same bytes, however the workers were scheduled.
  EXPECT_EQ(BuildPackArchive(chosen), chosenArchive);
}

TEST(PackChoice, QuickEffortRoundTripsStaysCloseAndTakesPackedBytesAsGiven) {
  const std::vector<Sample> folder = SampleFolder();
  std::vector<PackSource> sources;
  std::vector<PackedBytes> packed;
  packed.reserve(folder.size());
  for (const Sample& s : folder) {
    auto quick = PackEntryBytes(s.bytes, kChooseStages, PackEffort::Quick);
    auto thorough = PackEntryBytes(s.bytes, kChooseStages, PackEffort::Thorough);
    ASSERT_TRUE(quick && thorough);
    EXPECT_EQ(Undo(quick->flags, quick->stored), s.bytes) << s.name;
    EXPECT_LE(quick->stored.size(), s.bytes.size()) << s.name;
    EXPECT_LE(quick->stored.size(), thorough->stored.size() + thorough->stored.size() / 5 + 16) << s.name;
    packed.push_back(std::move(*quick));
  }
  for (size_t i = 0; i < folder.size(); ++i) {
    sources.push_back({folder[i].name, folder[i].bytes, kChooseStages, nullptr});
  }
  auto quickArchive = BuildPackArchive(sources, {}, PackEffort::Quick);
  ASSERT_TRUE(quickArchive);
  CheckArchive(*quickArchive, folder);
  // Bytes packed beforehand are stored as they are: the same archive as packing them in the builder.
  for (size_t i = 0; i < folder.size(); ++i) sources[i].packed = &packed[i];
  EXPECT_EQ(BuildPackArchive(sources, {}, PackEffort::Quick), quickArchive);
  // And they are taken as given, not packed again: a forced set's bytes under a choosing flag stay forced.
  ASSERT_EQ(folder[2].name, "bmp\\flat1.bmp");
  PackedBytes forced{0x200, EncodeLzss(folder[2].bytes)};
  sources[2].packed = &forced;
  auto withForced = BuildPackArchive(sources, {}, PackEffort::Quick);
  ASSERT_TRUE(withForced);
  EXPECT_EQ(plat::ReadLe32(withForced->data() + 16 + 2 * 48 + 36), 0x200u);
  CheckArchive(*withForced, folder);
}

TEST(PackChoice, PackInOrderHandsResultsInIndexOrderAndStopsOnFailure) {
  std::vector<size_t> order;
  std::atomic<int> running{0}, most{0};
  auto pack = [&](size_t i) -> std::optional<PackedBytes> {
    int now = ++running;
    for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 5 * 300));
    --running;
    return PackedBytes{static_cast<uint32_t>(i), {}};
  };
  EXPECT_TRUE(PackInOrder(40, 4, pack, [&](size_t i, PackedBytes& p) {
    EXPECT_EQ(p.flags, i);
    order.push_back(i);
    return true;
  }));
  ASSERT_EQ(order.size(), 40u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_LE(most.load(), 4);
  // A failed pack and a refused put both end the run.
  EXPECT_FALSE(PackInOrder(
      10, 3,
      [](size_t i) -> std::optional<PackedBytes> { return i == 6 ? std::nullopt : std::optional(PackedBytes{}); },
      [](size_t, PackedBytes&) { return true; }));
  size_t puts = 0;
  EXPECT_FALSE(PackInOrder(
      10, 3, [](size_t) -> std::optional<PackedBytes> { return PackedBytes{}; },
      [&](size_t i, PackedBytes&) { return ++puts, i < 4; }));
  EXPECT_EQ(puts, 5u);
}

// What a pack throws on a worker (a failed allocation) and what a put throws on the caller both reach the caller, and
// only once no pack runs any more: the caller's unwinding may free what the packs read.
TEST(PackChoice, PackInOrderThrowsOnWhatAPackOrAPutThrewOnceItsWorkersHaveStopped) {
  std::atomic<int> running{0};
  auto slowPack = [&](size_t) -> std::optional<PackedBytes> {
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --running;
    return PackedBytes{};
  };
  struct Case {
    const char* what;
    std::function<std::optional<PackedBytes>(size_t)> pack;
    std::function<bool(size_t, PackedBytes&)> put;
  };
  const Case cases[] = {
      {"a pack",
       [&](size_t i) -> std::optional<PackedBytes> {
         if (i == 7) throw std::bad_alloc();
         return slowPack(i);
       },
       [](size_t, PackedBytes&) { return true; }},
      {"a put", slowPack,
       [](size_t i, PackedBytes&) -> bool {
         if (i == 3) throw std::bad_alloc();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool thrown = false;
    try {
      PackInOrder(40, 4, c.pack, c.put);
    } catch (const std::bad_alloc&) {
      thrown = true;
      EXPECT_EQ(running.load(), 0);
    }
    EXPECT_TRUE(thrown);
  }
}

// ---- The block sort against the earlier hand-written one -----------------------------------------------------

// The hand-written induced sort the packer used before the library: suffix array of s (values 0..upper).
std::vector<int> SuffixArray(const std::vector<int>& s, int upper) {
  const int n = static_cast<int>(s.size());
  if (n == 0) return {};
  if (n == 1) return {0};
  if (n == 2) return s[0] < s[1] ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
  std::vector<int> sa(n);
  std::vector<uint8_t> ls(n, 0);  // 1: an S-type suffix
  for (int i = n - 2; i >= 0; --i) ls[i] = s[i] == s[i + 1] ? ls[i + 1] : uint8_t(s[i] < s[i + 1]);
  std::vector<int> sumL(upper + 1), sumS(upper + 1);
  for (int i = 0; i < n; ++i) {
    if (!ls[i]) {
      ++sumS[s[i]];
    } else {
      ++sumL[s[i] + 1];
    }
  }
  for (int i = 0; i <= upper; ++i) {
    sumS[i] += sumL[i];
    if (i < upper) sumL[i + 1] += sumS[i];
  }
  std::vector<int> buf(upper + 1);
  auto induce = [&](const std::vector<int>& lms) {
    std::fill(sa.begin(), sa.end(), -1);
    std::copy(sumS.begin(), sumS.end(), buf.begin());
    for (int d : lms) {
      if (d != n) sa[buf[s[d]]++] = d;
    }
    std::copy(sumL.begin(), sumL.end(), buf.begin());
    sa[buf[s[n - 1]]++] = n - 1;
    for (int i = 0; i < n; ++i) {
      const int v = sa[i];
      if (v >= 1 && !ls[v - 1]) sa[buf[s[v - 1]]++] = v - 1;
    }
    std::copy(sumL.begin(), sumL.end(), buf.begin());
    for (int i = n - 1; i >= 0; --i) {
      const int v = sa[i];
      if (v >= 1 && ls[v - 1]) sa[--buf[s[v - 1] + 1]] = v - 1;
    }
  };
  std::vector<int> lmsMap(n + 1, -1), lms;
  int m = 0;
  for (int i = 1; i < n; ++i) {
    if (!ls[i - 1] && ls[i]) {
      lmsMap[i] = m++;
      lms.push_back(i);
    }
  }
  induce(lms);
  if (m != 0) {
    std::vector<int> sortedLms;
    sortedLms.reserve(m);
    for (int v : sa) {
      if (lmsMap[v] != -1) sortedLms.push_back(v);
    }
    std::vector<int> reduced(m);
    int reducedUpper = 0;
    reduced[lmsMap[sortedLms[0]]] = 0;
    for (int i = 1; i < m; ++i) {
      int l = sortedLms[i - 1], r = sortedLms[i];
      const int endL = lmsMap[l] + 1 < m ? lms[lmsMap[l] + 1] : n;
      const int endR = lmsMap[r] + 1 < m ? lms[lmsMap[r] + 1] : n;
      bool same = true;
      if (endL - l != endR - r) {
        same = false;
      } else {
        while (l < endL && s[l] == s[r]) {
          ++l;
          ++r;
        }
        if (l == n || s[l] != s[r]) same = false;
      }
      if (!same) ++reducedUpper;
      reduced[lmsMap[sortedLms[i]]] = reducedUpper;
    }
    const std::vector<int> reducedSa = SuffixArray(reduced, reducedUpper);
    for (int i = 0; i < m; ++i) sortedLms[i] = lms[reducedSa[i]];
    induce(sortedLms);
  }
  return sa;
}

Bytes ReferenceBwt(const Bytes& in) {
  const size_t n = in.size();
  std::vector<int> twice(2 * n);
  for (size_t i = 0; i < n; ++i) twice[i] = twice[i + n] = in[i];
  Bytes out;
  out.reserve(n + 4);
  uint32_t primary = 0;
  for (int start : SuffixArray(twice, 255)) {
    if (static_cast<size_t>(start) >= n) continue;
    if (start == 0) primary = static_cast<uint32_t>(out.size());
    out.push_back(in[(start + n - 1) % n]);
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(primary >> shift));
  return out;
}

TEST(PackChoice, BlockSortMatchesTheEarlierSortOnRandomAndRepetitiveInputs) {
  auto periodic = [](size_t n, std::string_view period) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(period[i % period.size()]);
    return b;
  };
  std::mt19937 rng(11);
  auto random = [&](size_t n, int alphabet) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng() % alphabet);
    return b;
  };
  const struct {
    const char* what;
    Bytes bytes;
  } kCases[] = {
      {"one byte", {7}},
      {"random", random(100000, 256)},
      {"two letters", random(50000, 2)},
      {"all zeros", Bytes(70000, 0)},
      {"short period", periodic(65537, "abcab")},
      {"picture", testsupport::PhotoLikeBmp(200, 150, 4)},
      {"zeros at the format's limit", Bytes(kMaxBwtPayload, 0)},
      {"short period at the format's limit", periodic(kMaxBwtPayload, "\x01\x02\x01")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes encoded = EncodeBwt(c.bytes);
    ASSERT_EQ(encoded.size(), c.bytes.size() + 4);
    const Bytes reference = ReferenceBwt(c.bytes);
    // Equal rotations may take either order, and the primary index may then name any of them; the last column may
    // not differ, and the transform must undo to the input.
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end() - 4, reference.begin())) << c.what;
    EXPECT_EQ(Undo(0x100, encoded), c.bytes);
  }
}

}  // namespace
