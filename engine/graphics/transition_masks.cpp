// Transitions driven by the mask picture: the mask wipes and the rule wipe (codes 32, 40-59, 69, 70).
#include <algorithm>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

namespace {

// The pictures of a mask wipe, clipped together; false when the mask is missing or smaller than the rectangle.
struct MaskWipeArea {
  // Views of the destination, new, old and mask pictures as Prepare found them; Rows reads all
  // four at the same screen coordinates.
  Surface d, nw, old, mask;
  // Clip rectangle relative to the step's corner (s.x, s.y), so Rows adds s.x and s.y back before
  // indexing any picture.
  Region region{0, 0};
  // Must return true before Rows is called. The mask has to cover the full s.w by s.h even when
  // the clipped region would be smaller, otherwise the step draws nothing.
  bool Prepare(const Step& s) {
    mask = SurfaceOf(TransitionMask);
    if (mask.Empty() || mask.width < s.w || mask.height < s.h) return false;
    d = SurfaceOf(s.dst);
    nw = SurfaceOf(s.nw);
    old = SurfaceOf(s.old);
    region = Region(s.w, s.h);
    // Each Within narrows the region to what lies inside that picture placed at (s.x, s.y), so
    // every pixel Rows visits exists in all four pictures.
    region.Within(d, s.x, s.y).Within(nw, s.x, s.y).Within(old, s.x, s.y).Within(mask, s.x, s.y);
    return !region.Empty();
  }
  // Calls row(d, new, old, mask) for each row of the region, at its first column, in bands over the pool: every
  // pixel reads only its own place in each picture, so any order gives the same pixels.
  template <class Row>
  void Rows(const Step& s, const Row& row) {
    gfx::SplitRows(region.rowBegin, region.rowEnd, region.columnEnd - region.columnBegin,
                   [&](int64_t first, int64_t last) {
                     for (int32_t j = static_cast<int32_t>(first); j < last; ++j) {
                       // j is relative to the step's corner, so y and x are absolute picture
                       // coordinates; the callback works out its own pixel count from the region.
                       const int32_t y = s.y + j, x = s.x + region.columnBegin;
                       row(d.Row(y) + x, nw.Row(y) + x, old.Row(y) + x, mask.Row(y) + x);
                     }
                   });
  }
};

#if defined(__x86_64__)
// The mask wipe's four-pixel loop eight pixels at a time; returns the first pixel not done.
MV_AVX2 int32_t MaskWipeRowAvx2(uint32_t* dp, const uint32_t* np, const uint32_t* op, const uint32_t* mp, int32_t count,
                                int32_t base) {
  using namespace avx2;
  const __m256i zero = _mm256_setzero_si256(), blue = _mm256_set1_epi32(0xFF), base32 = _mm256_set1_epi32(base);
  const __m256i top32 = _mm256_set1_epi32(255), full16 = Lanes16(256);
  auto half = [&](__m256i o16, __m256i n16, __m256i w)
                  MV_AVX2 { return Mix(o16, _mm256_sub_epi16(full16, w), n16, w); };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i mv = _mm256_and_si256(Load(mp + i), blue);
    // Weight (m + base) * 4 in 32-bit lanes, clamped to 0-255 before Spread, so neither the weight
    // nor 256 minus it passes 256.
    const __m256i w32 = _mm256_slli_epi32(_mm256_add_epi32(mv, base32), 2);
    __m256i wLo, wHi;
    Spread(_mm256_min_epi32(_mm256_max_epi32(w32, zero), top32), wLo, wHi);
    const __m256i dv = Load(dp + i), nv = Load(np + i), ov = Load(op + i);
    // dv goes to KeepAlpha, matching the scalar loop's use of WithAlphaOf with the destination
    // pixel.
    Store(dp + i,
          KeepAlpha(Narrow(half(WidenLow(ov), WidenLow(nv), wLo), half(WidenHigh(ov), WidenHigh(nv), wHi)), dv));
  }
  // A count below 8 returns 0, leaving every pixel to the narrower loops.
  return i;
}
#endif

}  // namespace

int32_t MaskWipe(const Step& s) {
  MaskWipeArea area;
  if (!area.Prepare(s)) return 0;
  // W[k] = clamp(4 * (d - (256 - k)), 0, 255): 0 until the threshold, then a 64-step ramp, then 255.
  const int32_t d = static_cast<int32_t>(int64_t{s.level} * 320 / 256);
  // Bounding base keeps 4 * (m + base) within about ±5100, which fits the SSE path's 16-bit pack;
  // levels far outside 0-256 act like the nearest end.
  const int32_t base = std::clamp(d - 256, -1024, 1024);
  auto weight = [base](uint32_t m) { return std::clamp(4 * (static_cast<int32_t>(m) + base), 0, 255); };
  const int32_t count = area.region.columnEnd - area.region.columnBegin;
  area.Rows(s, [&](uint32_t* dp, const uint32_t* np, const uint32_t* op, const uint32_t* mp) {
    int32_t i = 0;
#if defined(__x86_64__)
    // AVX2 handles whole groups of eight; the SSE loop takes up from i in groups of four and the
    // scalar loop finishes what remains.
    if (cpu::UseAvx2()) i = MaskWipeRowAvx2(dp, np, op, mp, count, base);
#endif
#if defined(__SSE2__)
    using namespace sse2;
    const __m128i zero = _mm_setzero_si128(), blue = _mm_set1_epi32(0xFF), base32 = _mm_set1_epi32(base);
    const __m128i top = Lanes16(255), full = Lanes16(256);
    // O + floor((N - O) * W / 256) == (O * (256 - W) + N * W) >> 8, and that sum stays below 65536.
    auto half = [&](__m128i o16, __m128i n16, __m128i w) { return Mix(o16, _mm_sub_epi16(full, w), n16, w); };
    for (; i + 4 <= count; i += 4) {
      const __m128i mv = _mm_and_si128(Load(mp + i), blue);
      const __m128i w32 = _mm_slli_epi32(_mm_add_epi32(mv, base32), 2);
      __m128i wLo, wHi;
      // _mm_packs_epi32 turns the 32-bit weights into 16-bit lanes, exact because base is bounded;
      // both register halves hold the same four weights for Spread.
      Spread(_mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(w32, w32), zero), top), wLo, wHi);
      const __m128i nv = Load(np + i), ov = Load(op + i);
      const __m128i out = Narrow(half(WidenLow(ov), WidenLow(nv), wLo), half(WidenHigh(ov), WidenHigh(nv), wHi));
      Store(dp + i, KeepAlpha(out, Load(dp + i)));
    }
#endif
    for (; i < count; ++i) {
      const int32_t w = weight(mp[i] & 0xFF);
      const uint32_t ov = op[i], nv = np[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t oc = static_cast<int32_t>(Channel(ov, shift)), nc = static_cast<int32_t>(Channel(nv, shift));
        // Example: old 200, new 0, weight 128 gives 200 + (-25600 >> 8) = 100. Only the colour
        // channels at shifts 0, 8 and 16 blend; the top byte comes from the destination pixel.
        out |= static_cast<uint32_t>(oc + (((nc - oc) * w) >> 8)) << shift;
      }
      dp[i] = WithAlphaOf(out, dp[i]);
    }
  });
  return 0;
}

namespace {

#if defined(__x86_64__)
// The rule wipe's four-pixel loop eight pixels at a time, for levels 0-255; returns the first pixel not done.
MV_AVX2 int32_t RuleWipeRowAvx2(uint32_t* dp, const uint32_t* np, const uint32_t* op, const uint32_t* mp, int32_t count,
                                int32_t level, int32_t levelTerm) {
  using namespace avx2;
  const __m256i zero = _mm256_setzero_si256(), blue = _mm256_set1_epi32(0xFF);
  const __m256i level32 = _mm256_set1_epi32(level), term32 = _mm256_set1_epi32(levelTerm);
  const __m256i full32 = _mm256_set1_epi32(256), top32 = _mm256_set1_epi32(255), full16 = Lanes16(256);
  auto half = [&](__m256i o16, __m256i n16, __m256i w)
                  MV_AVX2 { return Mix(o16, _mm256_sub_epi16(full16, w), n16, w); };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i mv = _mm256_and_si256(Load(mp + i), blue);
    // m = ((mask * level) >> 8) + levelTerm in 32-bit lanes, the scalar formula for levels 0-255.
    const __m256i m = _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(mv, level32), 8), term32);
    // m is never negative here because level and mask are non-negative, so m == 0 marks the pixels
    // left as they are.
    const __m256i untouched = _mm256_cmpeq_epi32(m, zero);
    const __m256i whole = _mm256_cmpgt_epi32(m, top32);
    __m256i wLo, wHi;
    Spread(_mm256_min_epi32(m, full32), wLo, wHi);
    const __m256i dv = Load(dp + i), nv = Load(np + i), ov = Load(op + i);
    __m256i out = KeepAlpha(Narrow(half(WidenLow(ov), WidenLow(nv), wLo), half(WidenHigh(ov), WidenHigh(nv), wHi)), dv);
    // Where m > 255 new replaces the whole pixel, alpha included; where m == 0 the destination
    // stays, as the scalar loop's two early exits do.
    out = _mm256_blendv_epi8(out, nv, whole);
    out = _mm256_blendv_epi8(out, dv, untouched);
    Store(dp + i, out);
  }
  return i;
}
#endif

}  // namespace

int32_t RuleWipe(const Step& s) {
  MaskWipeArea area;
  if (!area.Prepare(s)) return 0;
  // Each pixel's m is (mask byte * L) >> 8 plus (L * L) >> 8. At L = 128 the term is 64, so mask 0
  // gives m = 64 and mask 255 gives 127 + 64 = 191; at L = 255 m runs from 254 to 508.
  const int64_t l = s.level;
  const int64_t levelTerm = (l * l) >> 8;  // A[L]
  const int32_t count = area.region.columnEnd - area.region.columnBegin;
  area.Rows(s, [&](uint32_t* dp, const uint32_t* np, const uint32_t* op, const uint32_t* mp) {
    int32_t i = 0;
#if defined(__x86_64__)
    // The vector paths take only levels 0-255; any other level goes entirely through the 64-bit
    // scalar loop.
    if (l >= 0 && l <= 255 && cpu::UseAvx2())
      i = RuleWipeRowAvx2(dp, np, op, mp, count, static_cast<int32_t>(l), static_cast<int32_t>(levelTerm));
#endif
#if defined(__SSE2__)
    if (l >= 0 && l <= 255) {  // m = A[M] + A[L] then stays within 0-509, in 16-bit lanes
      using namespace sse2;
      const __m128i zero = _mm_setzero_si128(), blue = _mm_set1_epi32(0xFF);
      const __m128i level16 = Lanes16(static_cast<int32_t>(l)), term16 = Lanes16(static_cast<int32_t>(levelTerm));
      const __m128i full = Lanes16(256), top = Lanes16(255);
      // O + floor((N - O) * m / 256) == (O * (256 - m) + N * m) >> 8 for 0 < m < 256.
      auto half = [&](__m128i o16, __m128i n16, __m128i w) { return Mix(o16, _mm_sub_epi16(full, w), n16, w); };
      for (; i + 4 <= count; i += 4) {
        const __m128i mv = _mm_and_si128(Load(mp + i), blue);
        // Saturation is harmless because mask bytes are at most 255. Each pixel's m is computed
        // once in 16 bits and Spread widens it to that pixel's four channels.
        const __m128i m16 = _mm_packs_epi32(mv, mv);  // lanes 0-3 (and again 4-7)
        const __m128i m = _mm_add_epi16(Weigh(m16, level16), term16);
        // Interleaving each 16-bit compare result with itself widens it to one 32-bit mask per
        // pixel for the selects below.
        const __m128i untouched = _mm_unpacklo_epi16(_mm_cmpeq_epi16(m, zero), _mm_cmpeq_epi16(m, zero));
        const __m128i whole = _mm_unpacklo_epi16(_mm_cmpgt_epi16(m, top), _mm_cmpgt_epi16(m, top));
        __m128i wLo, wHi;
        Spread(_mm_min_epi16(m, full), wLo, wHi);
        const __m128i dv = Load(dp + i), nv = Load(np + i), ov = Load(op + i);
        __m128i out =
            KeepAlpha(Narrow(half(WidenLow(ov), WidenLow(nv), wLo), half(WidenHigh(ov), WidenHigh(nv), wHi)), dv);
        out = Select(whole, nv, out);
        out = Select(untouched, dv, out);
        Store(dp + i, out);
      }
    }
#endif
    for (; i < count; ++i) {
      // 64-bit, so levels past 255 or below 0 compute m without overflow; m <= 0 leaves the
      // destination pixel, m >= 256 copies the whole new pixel including alpha.
      const int64_t m = ((int64_t{mp[i] & 0xFF} * l) >> 8) + levelTerm;
      if (m <= 0) continue;
      const uint32_t nv = np[i];
      if (m >= 256) {
        dp[i] = nv;
        continue;
      }
      const uint32_t ov = op[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int64_t oc = Channel(ov, shift), nc = Channel(nv, shift);
        out |= static_cast<uint32_t>(oc + (((nc - oc) * m) >> 8)) << shift;
      }
      dp[i] = WithAlphaOf(out, dp[i]);
    }
  });
  return 0;
}

}  // namespace transition_detail
