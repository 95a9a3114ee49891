// Transitions that fade or dissolve in place: interlaced, cross, table, grey and dither (codes 4, 15, 37, 39, 68, 73).
#include <algorithm>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

namespace {

// The interlaced fades: rows phase, phase + 2, ... below h; D from column x, N from column sx, O from column x.
template <typename Kernel>
void InterlacedRows(const Step& s, bool readsOld, Kernel kernel) {
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw), old = SurfaceOf(s.old);
  Region region(s.w, s.h);
  region.Within(d, s.x, 0).Within(nw, s.sx, 0);
  if (readsOld) region.Within(old, s.x, 0);
  const int32_t phase = s.nw->interlacePhase;
  if (!region.Empty()) {
    int64_t first = phase;
    // Moves first up to the first row at or after rowBegin with the phase's parity: phase 1 with
    // rowBegin 4 gives 1 + ((4 - 1 + 1) / 2) * 2 = 5, and phase 0 with rowBegin 3 gives 4.
    if (first < region.rowBegin) first += ((region.rowBegin - first + 1) / 2) * 2;
    // A row reads only its own row of each picture: bands of rows give the same pixels in any order.
    const int64_t rows = (region.rowEnd - first + 1) / 2;
    // Bands are split over row indices, not row numbers; index i stands for row first + 2i, so
    // with first 5 and rowEnd 10 there are (10 - 5 + 1) / 2 = 3 rows: 5, 7 and 9.
    gfx::SplitRows(0, rows, region.columnEnd - region.columnBegin, [&](int64_t from, int64_t to) {
      for (int64_t row = first + 2 * from; row < first + 2 * to; row += 2) {
        const int32_t r = static_cast<int32_t>(row);
        const int32_t count = region.columnEnd - region.columnBegin;
        uint32_t* dp = d.Row(r) + s.x + region.columnBegin;
        const uint32_t* np = nw.Row(r) + s.sx + region.columnBegin;
        const uint32_t* op = readsOld ? old.Row(r) + s.x + region.columnBegin : nullptr;
        kernel(dp, np, op, count);
      }
    });
  }
  // The phase is flipped on every call that reaches here, even when the region was empty, so
  // successive steps alternate between even and odd rows.
  s.nw->interlacePhase = phase == 0 ? 1 : 0;
}

#if defined(__x86_64__)
// The table fade's four-pixel loop eight pixels at a time, for levels 1-256; returns the first pixel not done.
MV_AVX2 int32_t TableFadeRowAvx2(uint32_t* dp, const uint32_t* np, const uint32_t* op, int32_t count, int32_t level) {
  using namespace avx2;
  // Old is weighed by 256 - level and new by level; each weighted channel is cut to a byte before
  // the sum and the sum is cut again, matching the byte tables and their byte sum in the scalar
  // loop.
  const __m256i la = Lanes16(256 - level), lb = Lanes16(level), byteMask = Lanes16(0xFF);
  auto half = [&](__m256i o16, __m256i n16) MV_AVX2 {
    return _mm256_and_si256(
        _mm256_add_epi16(_mm256_and_si256(Weigh(o16, la), byteMask), _mm256_and_si256(Weigh(n16, lb), byteMask)),
        byteMask);
  };
  int32_t i = 0;
  // Each destination pixel keeps its alpha byte; the caller's four-pixel and one-pixel loops
  // finish the row from the returned index.
  for (; i + 8 <= count; i += 8) Store(dp + i, KeepAlpha(ByHalves(half, Load(op + i), Load(np + i)), Load(dp + i)));
  return i;
}

// The grey fade's four-pixel loop eight pixels at a time (op null: towards the colours of new); returns the first
// pixel not done.
MV_AVX2 int32_t GreyFadeRowAvx2(uint32_t* dp, const uint32_t* np, const uint32_t* op, int32_t count, int32_t m) {
  using namespace avx2;
  // halfM plays the same part as in the four-pixel loop; 0xAAAB times a sum below 768 fits a
  // 32-bit lane, so the low product is the full product.
  const __m256i halfM = Lanes16(m / 2), byte = _mm256_set1_epi32(0xFF), third = _mm256_set1_epi32(0xAAAB);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i dv = Load(dp + i), nv = Load(np + i);
    // Without old these lanes are zero and never used, since the half lambda then reads only new
    // and grey.
    const __m256i ov = op ? Load(op + i) : _mm256_setzero_si256();
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(nv, byte), _mm256_and_si256(_mm256_srli_epi32(nv, 8), byte)),
                         _mm256_and_si256(_mm256_srli_epi32(nv, 16), byte));
    // sum / 3 for sums below 768, as (sum x 0xAAAB) >> 17, the same as the four-pixel loop's high product.
    __m256i greyLo, greyHi;
    Spread(_mm256_srli_epi32(_mm256_mullo_epi32(sum, third), 17), greyLo, greyHi);
    auto half = [&](__m256i n16, __m256i o16, __m256i grey) MV_AVX2 {
      // Towards new's colours: grey + (new - grey) * m / 256; otherwise old + (grey - old) * m /
      // 256. Each 16-bit product stays within 255 x 127.
      if (!op) {
        return _mm256_add_epi16(grey, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(n16, grey), halfM), 7));
      }
      return _mm256_add_epi16(o16, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(grey, o16), halfM), 7));
    };
    const __m256i out = Narrow(half(WidenLow(nv), WidenLow(ov), greyLo), half(WidenHigh(nv), WidenHigh(ov), greyHi));
    Store(dp + i, KeepAlpha(out, dv));
  }
  return i;
}
#endif

}  // namespace

// Levels at or below 0, or an empty new picture, change nothing, not even the phase. Levels from
// 256 copy all of new's rectangle keyed, not only one phase's rows.
int32_t InterlacedFade(const Step& s) {
  if (s.level <= 0 || IsEmpty(s.nw)) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  const int32_t level = s.level;
  // Each channel moves from the destination towards new as d + n * l / 256 - d * l / 256, with
  // each product truncated on its own: at level 128, d 200 and n 0 give 0 + 200 - 100 = 100.
  InterlacedRows(s, false, [level](uint32_t* dp, const uint32_t* np, const uint32_t*, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    using namespace sse2;
    const __m128i l16 = Lanes16(level), byteMask = Lanes16(0xFF);
    // The same sum in 16-bit lanes, cut to a byte as the scalar loop's & 0xFF does.
    auto half = [&](__m128i d16, __m128i n16) {
      return _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d16, Weigh(n16, l16)), Weigh(d16, l16)), byteMask);
    };
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = Load(dp + i);
      Store(dp + i, KeepAlpha(ByHalves(half, dv, Load(np + i)), dv));
    }
#endif
    for (; i < count; ++i) {
      const uint32_t dv = dp[i], nv = np[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t dc = Channel(dv, shift), nc = Channel(nv, shift);
        out |= ((((nc * level) >> 8) + dc - ((dc * level) >> 8)) & 0xFF) << shift;
      }
      dp[i] = WithAlphaOf(out, dv);
    }
  });
  return 0;
}

// Like InterlacedFade, but written from old and the inverse of new rather than from the
// destination; at full level the keyed copy is of new itself.
int32_t InterlacedFade3(const Step& s) {
  if (s.level <= 0 || IsEmpty(s.nw)) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  const int32_t level = s.level;
  // Each channel is (255 - n) * l / 256 + o * (256 - l) / 256: at level 128, n 255 and o 200 give
  // 0 + 100 = 100.
  InterlacedRows(s, true, [level](uint32_t* dp, const uint32_t* np, const uint32_t* op, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    using namespace sse2;
    const __m128i u16 = Lanes16(level), v16 = Lanes16(256 - level), full = Lanes16(255), byteMask = Lanes16(0xFF);
    auto half = [&](__m128i n16, __m128i o16) {
      return _mm_and_si128(_mm_add_epi16(Weigh(_mm_sub_epi16(full, n16), u16), Weigh(o16, v16)), byteMask);
    };
    for (; i + 4 <= count; i += 4) {
      Store(dp + i, KeepAlpha(ByHalves(half, Load(np + i), Load(op + i)), Load(dp + i)));
    }
#endif
    for (; i < count; ++i) {
      const uint32_t nv = np[i], ov = op[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t nc = Channel(nv, shift), oc = Channel(ov, shift);
        out |= (((((255 - nc) * level) >> 8) + ((oc * (256 - level)) >> 8)) & 0xFF) << shift;
      }
      dp[i] = WithAlphaOf(out, dp[i]);
    }
  });
  return 0;
}

// The density entry is picked by level / 32: level 100 picks entry 3, and level 300 is held at
// entry 7.
int32_t DitherDissolve(const Step& s) {
  // Levels past either end take the nearest density.
  const uint16_t density = kDitherDensity[std::clamp(s.level / 32, 0, 7)];
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  // The area is always 800 x 600 from the corner of both pictures, cut to their sizes; the step's
  // rectangle and offsets play no part.
  Region region(800, 600);
  region.Within(d, 0, 0).Within(nw, 0, 0);
  if (region.Empty()) return 0;
  gfx::SplitRows(region.rowBegin, region.rowEnd, region.columnEnd, [&](int64_t first, int64_t last) {
    for (int32_t r = static_cast<int32_t>(first); r < last; ++r) {
      uint32_t lane[4];
      // Pixel (r, c) takes new where the density has the bit picked by both r & 3 and c & 3; the
      // pattern repeats every four columns, so one four-lane vector serves the whole row.
      for (int c = 0; c < 4; ++c) {
        lane[c] = (density & kDitherRowSelect[r & 3] & kDitherColumnSelect[c]) ? kColourMask : 0u;
      }
      uint32_t* dp = d.Row(r);
      const uint32_t* np = nw.Row(r);
      int32_t c = region.columnBegin;  // always 0: the effect starts at the screen's corner
#if defined(__SSE2__)
      using namespace sse2;
      const __m128i take = Load(lane);
      // Bits set in a lane come from new and the rest stay, as the one-pixel loop's and-or does.
      for (; c + 4 <= region.columnEnd; c += 4) Store(dp + c, Select(take, Load(np + c), Load(dp + c)));
#endif
      for (; c < region.columnEnd; ++c) {
        const uint32_t take = lane[c & 3];
        dp[c] = (np[c] & take) | (dp[c] & ~take);
      }
    }
  });
  return 0;
}

int32_t CrossFade(const Step& s) {
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  // Levels 1-255 go to the destination's own copy-then-blend of old and new, with the level as its
  // weight.
  s.dst->CopyThenBlend(s.old, s.x, s.y, s.nw, s.sx, s.sy, s.w, s.h, s.level);
  return 0;
}

int32_t TableFade(const Step& s) {
  if (s.level <= 0) return 0;
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  const bool ownOld = s.old == nullptr;  // without an old picture the destination fades itself
  const Surface old = ownOld ? d : SurfaceOf(s.old);
  Region region(s.w, s.h);
  // The destination and old share the offset (s.x, s.y), while new is read from (s.sx, s.sy).
  region.Within(d, s.x, s.y).Within(nw, s.sx, s.sy).Within(old, s.x, s.y);
  if (region.Empty()) return 0;
  const int32_t level = s.level;
  // a weighs old and b weighs new: at level 64, old 200 and new 100 give a[200] = 150 and b[100] =
  // 25, so 175. Levels above 256 skip both vector loops and use only these tables.
  uint8_t a[256], b[256];
  for (int32_t i = 0; i < 256; ++i) {
    a[i] = static_cast<uint8_t>((i * (256 - level)) >> 8);
    b[i] = static_cast<uint8_t>((i * level) >> 8);
  }
  const int32_t count = region.columnEnd - region.columnBegin;
  // New is read from its own offset: bands run apart only when it is another picture or the same place.
  const bool apart = Apart(d, nw) || (s.sx == s.x && s.sy == s.y);
  auto rows = [&](int64_t first, int64_t last) {
    for (int32_t j = static_cast<int32_t>(first); j < last; ++j) {
      uint32_t* dp = d.Row(s.y + j) + s.x + region.columnBegin;
      const uint32_t* np = nw.Row(s.sy + j) + s.sx + region.columnBegin;
      const uint32_t* op = old.Row(s.y + j) + s.x + region.columnBegin;
      int32_t i = 0;
#if defined(__x86_64__)
      // Eight pixels are read before eight are written: only where new is not the destination shifted.
      if (level <= 256 && apart && cpu::UseAvx2()) i = TableFadeRowAvx2(dp, np, op, count, level);
#endif
#if defined(__SSE2__)
      if (level <= 256) {
        using namespace sse2;
        const __m128i la = Lanes16(256 - level), lb = Lanes16(level), byteMask = Lanes16(0xFF);
        // Both products stay below 65536 for levels 1-256, so unsigned 16-bit lanes hold them exactly.
        auto half = [&](__m128i o16, __m128i n16) {
          return _mm_and_si128(
              _mm_add_epi16(_mm_and_si128(Weigh(o16, la), byteMask), _mm_and_si128(Weigh(n16, lb), byteMask)),
              byteMask);
        };
        for (; i + 4 <= count; i += 4) {
          Store(dp + i, KeepAlpha(ByHalves(half, Load(op + i), Load(np + i)), Load(dp + i)));
        }
      }
#endif
      for (; i < count; ++i) {
        const uint32_t ov = op[i], nv = np[i];
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          out |= static_cast<uint32_t>(static_cast<uint8_t>(a[Channel(ov, shift)] + b[Channel(nv, shift)])) << shift;
        }
        dp[i] = WithAlphaOf(out, dp[i]);
      }
    }
  };
  if (apart) {
    gfx::SplitRows(region.rowBegin, region.rowEnd, count, rows);
  } else {
    // Otherwise rows run top to bottom on this thread, so the result does not depend on how bands
    // would be split.
    rows(region.rowBegin, region.rowEnd);
  }
  return 0;
}

int32_t GreyFade(const Step& s) {
  // Below 128, old moves towards grey; from 128, grey moves towards new's colours. m restarts in
  // each half: level 64 and level 192 both give m 128 (halfway), and level 128 gives m 0, grey
  // alone.
  const bool toColour = s.level >= 128;
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw), old = SurfaceOf(s.old);
  Region region(s.w, s.h);
  // New is read at the destination's offset (s.x, s.y), and old is clipped only when it is read.
  region.Within(d, s.x, s.y).Within(nw, s.x, s.y);
  if (!toColour) region.Within(old, s.x, s.y);
  if (region.Empty()) return 0;
  const int32_t m = (2 * s.level) & 255;  // always even
  const int32_t count = region.columnEnd - region.columnBegin;
  gfx::SplitRows(region.rowBegin, region.rowEnd, count, [&](int64_t first, int64_t last) {
    for (int32_t j = static_cast<int32_t>(first); j < last; ++j) {
      uint32_t* dp = d.Row(s.y + j) + s.x + region.columnBegin;
      const uint32_t* np = nw.Row(s.y + j) + s.x + region.columnBegin;
      const uint32_t* op = toColour ? nullptr : old.Row(s.y + j) + s.x + region.columnBegin;
      int32_t i = 0;
#if defined(__x86_64__)
      // AVX2 does eight pixels at a time, the four-pixel loop carries on from where it stopped,
      // and the scalar loop finishes the row.
      if (cpu::UseAvx2()) i = GreyFadeRowAvx2(dp, np, op, count, m);
#endif
#if defined(__SSE2__)
      using namespace sse2;
      const __m128i halfM = Lanes16(m / 2), third = Lanes16(0xAAAB);
      const __m128i byte = _mm_set1_epi32(0xFF);
      for (; i + 4 <= count; i += 4) {
        const __m128i dv = Load(dp + i), nv = Load(np + i);
        const __m128i ov = op ? Load(op + i) : _mm_setzero_si128();
        // The grey of each of the four pixels (sum of its three channels / 3, exact for sums below 768), then
        // spread over that pixel's four 16-bit lanes.
        const __m128i sum =
            _mm_add_epi32(_mm_add_epi32(_mm_and_si128(nv, byte), _mm_and_si128(_mm_srli_epi32(nv, 8), byte)),
                          _mm_and_si128(_mm_srli_epi32(nv, 16), byte));
        // Sums are at most 765, so the signed pack keeps them whole; mulhi by 0xAAAB then >> 1
        // equals (sum x 0xAAAB) >> 17, for example 765 gives 255.
        const __m128i sum16 = _mm_packs_epi32(sum, sum);
        __m128i greyLo, greyHi;
        Spread(_mm_srli_epi16(_mm_mulhi_epu16(sum16, third), 1), greyLo, greyHi);
        // floor(a * m / 256) == floor(a * (m / 2) / 128) since m is even, and a * (m / 2) fits 16 bits.
        auto half = [&](__m128i n16, __m128i o16, __m128i grey) {
          if (toColour) {
            return _mm_add_epi16(grey, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(n16, grey), halfM), 7));
          }
          return _mm_add_epi16(o16, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(grey, o16), halfM), 7));
        };
        const __m128i out =
            Narrow(half(WidenLow(nv), WidenLow(ov), greyLo), half(WidenHigh(nv), WidenHigh(ov), greyHi));
        Store(dp + i, KeepAlpha(out, dv));
      }
#endif
      for (; i < count; ++i) {
        const uint32_t nv = np[i];
        // Plain integer division gives the same grey as the vector loops' reciprocal for these
        // sums below 768.
        const int32_t grey = static_cast<int32_t>(Channel(nv, 0) + Channel(nv, 8) + Channel(nv, 16)) / 3;
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          int32_t v;
          if (toColour) {
            v = grey + (((static_cast<int32_t>(Channel(nv, shift)) - grey) * m) >> 8);
          } else {
            const int32_t oc = static_cast<int32_t>(Channel(op[i], shift));
            v = oc + (((grey - oc) * m) >> 8);
          }
          out |= static_cast<uint32_t>(v & 0xFF) << shift;
        }
        dp[i] = WithAlphaOf(out, dp[i]);
      }
    }
  });
  return 0;
}

}  // namespace transition_detail
