// The LZSS parse for entries whose LZSS bytes are range coded next.
//
// The range coder puts flag bytes, literals and both bytes of every pair through one adaptive order-0 model, so what
// a pair costs is what its two bytes cost in that model, and the same match can be taken from any ring offset that
// holds it: the cheapest is an offset whose bytes the model already expects. The parse is a shortest path over the
// entry's positions with byte costs taken from the previous parse (first the greedy one, then its own), and the
// smallest of the three range codes is kept, so it is never worse than the greedy parse.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/resource/lzss_writer.h"
#include "engine/resource/pack_stages.h"
#include "platform/byte_order.h"

namespace {

using lzss::kMaxLength;
using lzss::kMinLength;
using lzss::kRing;
constexpr uint32_t kUnitsPerBit = 256;
// Sources tried per position (LzssSearch): the most recent sources of the same three bytes, and the ring offsets the
// model likes best. Each stops early once enough of its sources match at full length (flat runs, where nearly every
// offset does).
constexpr int kMostProbes = 64;
constexpr int kEnoughChained = 32, kEnoughProbed = 16;
// Flat runs match at full length from many offsets: after a position with this many, the next few positions start
// no pair of their own (they are nearly always inside one).
constexpr int kFlatSources = 24;
constexpr size_t kFlatSkip = 16;
constexpr size_t kSegment = size_t{1} << 20;
// Positions are kept in 32 bits; larger entries keep the greedy parse.
constexpr size_t kMostForCostParse = size_t{1} << 30;

using ByteCosts = std::array<uint32_t, 256>;

// The cost of each byte value in the model that coded `lz` (after its 4-byte header): its share of all bytes.
ByteCosts CostsOf(std::span<const uint8_t> lz) {
  std::array<uint64_t, 256> count{};
  for (size_t k = 4; k < lz.size(); ++k) ++count[lz[k]];
  const double total = static_cast<double>(lz.size() - std::min<size_t>(lz.size(), 4)) + 128.0;
  ByteCosts cost;
  for (int b = 0; b < 256; ++b) {
    cost[b] =
        static_cast<uint32_t>(std::lround(-std::log2((static_cast<double>(count[b]) + 0.5) / total) * kUnitsPerBit));
  }
  return cost;
}

// A step of the parse: a literal (length 1, the byte) or a pair (length 3-18, the ring offset).
struct Step {
  uint16_t value = 0;
  uint8_t length = 0;
};

std::vector<uint8_t> ParseByCost(std::span<const uint8_t> in, const ByteCosts& cost, LzssSearch search) {
  const int probes = std::clamp(search.probes, 1, kMostProbes);
  const size_t n = in.size();
  // The ring's first content is zeros: the input behind 4,096 zeros, and padding for 8-byte reads past its end.
  std::vector<uint8_t> buf(kRing + n + 24, 0);
  if (n > 0) std::memcpy(buf.data() + kRing, in.data(), n);

  // A pair's second byte: the offset's top four bits over the length. Its cost is kept shifted like a source's key
  // (below), by length and top bits.
  uint32_t highKey[kMaxLength + 1][16];
  uint32_t cheapestHigh[16];
  for (int top = 0; top < 16; ++top) {
    cheapestHigh[top] = std::numeric_limits<uint32_t>::max();
    for (int len = kMinLength; len <= kMaxLength; ++len) {
      const uint32_t c = cost[(top << 4) | (len - kMinLength)];
      highKey[len][top] = c << 12;
      cheapestHigh[top] = std::min(cheapestHigh[top], c);
    }
  }
  // The probes: the `probes` cheapest ring offsets, the lower offset first on equal costs. Only these are read, so
  // they are picked out of the 4,096 rather than sorting them all.
  std::vector<uint64_t> byCost(kRing);
  for (uint32_t off = 0; off < kRing; ++off) {
    byCost[off] = uint64_t{cost[off & 0xFF] + cheapestHigh[off >> 8]} << 12 | off;
  }
  std::partial_sort(byCost.begin(), byCost.begin() + probes, byCost.end());
  std::array<uint16_t, kMostProbes> probeOrder;
  // A probe's source key (below) depends on its offset alone.
  std::array<uint32_t, kMostProbes> probeKey;
  for (int k = 0; k < probes; ++k) {
    probeOrder[k] = static_cast<uint16_t>(byCost[k] & 0xFFF);
    probeKey[k] = cost[probeOrder[k] & 0xFF] << 12 | probeOrder[k];
  }

  constexpr int kHashBits = 15;
  thread_local std::vector<int32_t> head;  // kept from call to call, as the greedy parse's tables
  head.assign(size_t{1} << kHashBits, -1);
  std::array<int32_t, kRing> previous;
  previous.fill(-1);
  auto key = [&](size_t q) { return (plat::ReadLe32(&buf[q]) & 0xFFFFFF) * 2654435761u >> (32 - kHashBits); };
  auto insert = [&](size_t q) {
    const uint32_t k = key(q);
    previous[q & (kRing - 1)] = head[k];
    head[k] = static_cast<int32_t>(q);
  };
  for (size_t q = 0; q < kRing; ++q) insert(q);

  // A flag byte spread over its eight steps.
  const uint32_t flagCost = kUnitsPerBit;
  lzss::Writer writer(n);
  constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> price;
  std::vector<Step> how;
  std::vector<Step> steps;

  // Sources are kept as keys: cost << 12 | ring offset, so that the smallest key is the cheapest source (the lower
  // offset on a tie) and a sum with a high byte's cost shifted alike is a whole pair's key. A byte's cost is below
  // 2^14 units (its share of at most 2^32 bytes), so pair keys stay below 2^27.
  // lowKey[m][top]: the cheapest low byte among the sources that match exactly m bytes and whose offset has these top
  // bits; kNone where there was none (every entry is kNone again between positions).
  constexpr uint32_t kNone = 1u << 30;
  uint32_t lowKey[kMaxLength + 1][16];
  for (auto& row : lowKey) std::fill(std::begin(row), std::end(row), kNone);
  // touched[m]: the tops of lowKey[m] that hold a source (a bit each).
  uint32_t touched[kMaxLength + 1] = {};
  size_t quietUntil = 0;
  // The shortest path is found a segment at a time (no pair crosses a segment's end), so that its tables stay small
  // whatever the entry's size.
  for (size_t start = 0; start < n; start += kSegment) {
    const size_t end = std::min(n, start + kSegment);
    price.assign(end - start + 1, kUnreached);
    how.assign(end - start + 1, Step{});
    price[0] = 0;
    for (size_t i = start; i < end; ++i) {
      const size_t p = kRing + i;
      const uint64_t base = price[i - start];
      if (const uint64_t c = base + cost[in[i]] + flagCost; c < price[i - start + 1]) {
        price[i - start + 1] = c;
        how[i - start + 1] = {in[i], 1};
      }
      if (i + kMinLength <= end && i >= quietUntil) {
        const int maxLength = static_cast<int>(std::min<size_t>(kMaxLength, end - i));
        const uint32_t write = static_cast<uint32_t>((0xFEE + i) & 0xFFF);
        const uint64_t want0 = plat::ReadLe64(&buf[p]), want1 = plat::ReadLe64(&buf[p + 8]),
                       want2 = plat::ReadLe64(&buf[p + 16]);
        // How far the source at q repeats the input at p (a source may run into the bytes it produces).
        auto lengthFrom = [&](size_t q) {
          int m;
          if (uint64_t x = plat::ReadLe64(&buf[q]) ^ want0) {
            m = __builtin_ctzll(x) >> 3;
          } else if ((x = plat::ReadLe64(&buf[q + 8]) ^ want1) != 0) {
            m = 8 + (__builtin_ctzll(x) >> 3);
          } else {
            x = plat::ReadLe64(&buf[q + 16]) ^ want2;
            m = x != 0 ? 16 + (__builtin_ctzll(x) >> 3) : kMaxLength;
          }
          return std::min(m, maxLength);
        };
        int longest = 0, full = 0;
        // A source shorter than a pair gives nothing.
        auto add = [&](uint32_t sourceKey, int m) {
          if (m < kMinLength) return;
          const uint32_t top = (sourceKey >> 8) & 0xF;
          uint32_t& slot = lowKey[m][top];
          slot = std::min(slot, sourceKey);
          touched[m] |= 1u << top;
          longest = std::max(longest, m);
          full += m == kMaxLength ? 1 : 0;
        };
        int chain = 0;
        int32_t q = head[key(p)];
        for (; q >= 0 && p - static_cast<size_t>(q) <= kRing && chain < search.chain && full < kEnoughChained;
             q = previous[static_cast<size_t>(q) & (kRing - 1)], ++chain) {
          const uint32_t off = (write - static_cast<uint32_t>(p - static_cast<size_t>(q))) & 0xFFF;
          add(cost[off & 0xFF] << 12 | off, lengthFrom(static_cast<size_t>(q)));
        }
        // A chain walked to its end has shown every source: the probes could only find them again.
        const bool allSeen = q < 0 || p - static_cast<size_t>(q) > kRing;
        const int chainedFull = full;
        for (int k = 0; k < probes && !allSeen && full - chainedFull < kEnoughProbed; ++k) {
          const uint32_t off = probeOrder[k];
          const uint32_t back = ((write - off - 1) & 0xFFF) + 1;  // 1-4,096 bytes back
          add(probeKey[k], lengthFrom(p - back));
        }
        if (full >= kFlatSources) quietUntil = i + kFlatSkip;
        // A source that matches m bytes also gives every shorter pair: from the longest length down, each top's
        // cheapest low byte so far, with the high byte of this length.
        // Only the tops some source has are walked: the others hold kNone and give no pair.
        uint32_t low[16];
        uint32_t active = 0;
        for (int len = longest; len >= kMinLength; --len) {
          const uint32_t fresh = touched[len] & ~active;
          for (uint32_t t = fresh; t != 0; t &= t - 1) low[__builtin_ctz(t)] = kNone;
          for (uint32_t t = touched[len]; t != 0; t &= t - 1) {
            const int top = __builtin_ctz(t);
            low[top] = std::min(low[top], lowKey[len][top]);
            lowKey[len][top] = kNone;
          }
          touched[len] = 0;
          active |= fresh;
          uint32_t pair = kNone;
          for (uint32_t t = active; t != 0; t &= t - 1) {
            const int top = __builtin_ctz(t);
            pair = std::min(pair, low[top] + highKey[len][top]);
          }
          if (pair >= kNone) continue;
          if (const uint64_t c = base + (pair >> 12) + flagCost; c < price[i - start + len]) {
            price[i - start + len] = c;
            how[i - start + len] = {static_cast<uint16_t>(pair & 0xFFF), static_cast<uint8_t>(len)};
          }
        }
      }
      insert(p);
    }
    steps.clear();
    for (size_t k = end - start; k > 0; k -= how[k].length) steps.push_back(how[k]);
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
      if (step->length == 1) {
        writer.Literal(static_cast<uint8_t>(step->value));
      } else {
        writer.Pair(step->value, step->length);
      }
    }
  }
  return writer.Take();
}

}  // namespace

std::vector<uint8_t> EncodeLzssRange(std::span<const uint8_t> in, std::span<const uint8_t> greedyLzss, int passes,
                                     LzssSearch search) {
  std::vector<uint8_t> parse;
  if (greedyLzss.empty()) parse = EncodeLzss(in);
  std::span<const uint8_t> lz = greedyLzss.empty() ? std::span<const uint8_t>(parse) : greedyLzss;
  std::vector<uint8_t> best = EncodeRangeCode(lz);
  for (int pass = 0; pass < passes && in.size() <= kMostForCostParse; ++pass) {
    parse = ParseByCost(in, CostsOf(lz), search);
    lz = parse;
    std::vector<uint8_t> coded = EncodeRangeCode(lz);
    if (coded.size() < best.size()) best = std::move(coded);
  }
  return best;
}
