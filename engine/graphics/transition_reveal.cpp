// Transition families made of reveals, bands, blocks, rows and plain fades (codes 0-15, 19-21, 26-31, 37-39, 68, 73).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/transition_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace transition_detail {

namespace {

using E = TransitionEffect;

// Division rounding toward negative infinity where / truncates: FloorDiv(-7, 2) has q = -3 and
// remainder -1 with mismatched signs, so it returns -4. b must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// floor(sqrt(n)), and 0 for n <= 0; the two loops step the double estimate until r * r <= n < (r +
// 1) * (r + 1).
int64_t IntegerSqrt(int64_t n) {
  if (n <= 0) return 0;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

// Draws a growing disc of new one keyed row at a time; level 256 or more hands over to Finished,
// level 0 or less draws nothing.
int32_t Iris(const Step& s) {
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  const int64_t w = s.w, h = s.h;
  // d is the disc's diameter and reaches w + h at level 256. Example w = 800, h = 600, level 128:
  // d = 700, so rows k run from -350 to 349 around centre row 300.
  const int64_t d = (s.level * (w + h)) >> 8;
  const int64_t half = d >> 1;
  for (int64_t k = -half; k < half; ++k) {
    // chord = sqrt(d^2 - 4k^2), the disc's width k rows from its centre; at k = 0 with d = 700 it
    // is 700, so left = 400 - 350 = 50.
    const int64_t chord = IntegerSqrt(d * d - 4 * k * k);
    const int64_t left = std::max<int64_t>((w >> 1) - (chord >> 1), 0);
    const int64_t width = std::min(chord, w - left);
    const int64_t row = std::max<int64_t>((h >> 1) + k, 0);  // rows above the rectangle land on its first row
    // Rows past the bottom are skipped; new and destination share the same place, offset by the
    // step's corner.
    if (row >= h) continue;
    Keyed(s.dst, s.nw, s.x + left, s.y + row, width, 1, s.x + left, s.y + row);
  }
  return 0;
}

int32_t RowJitter(const Step& s, bool settle) {
  if (settle) EnsureTransitionTables();  // the first call restarts the sequence the shifts come from
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  // spread is 1-255 here because levels at or past the ends returned above, so the modulo never
  // divides by zero.
  const int32_t spread = settle ? 256 - s.level : s.level;
  for (int64_t r = 0; r < s.h; ++r) {
    // With a non-negative Rand, spread 10 gives shifts from -5 to 4.
    const int32_t shift = Rand() % spread - (spread >> 1);
    // Every row's source starts at column 0 of new, while its destination column is s.x plus the
    // shift.
    Keyed(s.dst, s.nw, 0, s.y + r, s.w, 1, int64_t{s.x} + shift, s.y + r);
  }
  return 0;
}

int32_t Mosaic(const Step& s, bool grow) {
  const int64_t amount = grow ? s.level : 256 - int64_t{s.level};
  // Block size n: amount 0 gives 1, 128 gives 17, 256 gives 33; a negative amount floors below 1
  // and is raised to 1.
  const int64_t n = std::max<int64_t>(FloorDiv(amount * 32, 256) + 1, 1);  // levels past the ends: blocks of 1
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return 0;
  // Works from the pictures' own corner, ignoring s.x and s.y, over s.w by s.h cut to the
  // destination.
  const int64_t rowEnd = std::min<int64_t>(std::max(s.h, 0), d.height);
  const int64_t columnEnd = std::min<int64_t>(std::max(s.w, 0), d.width);
  // Each band of n rows is built from its first row, which must exist in new; every block takes
  // the new pixel at its top-left corner.
  for (int64_t top = 0; top < rowEnd && top < nw.height; top += n) {
    const uint32_t* source = nw.Row(static_cast<int32_t>(top));
    uint32_t* target = d.Row(static_cast<int32_t>(top));
    int64_t filled = 0;  // blocks whose corner lies outside the new picture keep what they showed
    if (n == 1) {
      filled = std::min<int64_t>(columnEnd, nw.width);
      // memmove tolerates source and target rows that overlap.
      std::memmove(target, source, static_cast<size_t>(filled) * 4);
    } else {
      for (int64_t left = 0; left < columnEnd && left < nw.width; left += n) {
        const int64_t right = std::min(left + n, columnEnd);
        std::fill(target + left, target + right, source[left]);
        filled = right;
      }
    }
    const int64_t bottom = std::min(top + n, rowEnd);
    // The band's later rows copy only the filled part of the first row and never read new, so
    // new's height limits only where bands start.
    for (int64_t row = top + 1; row < bottom; ++row) {
      std::memcpy(d.Row(static_cast<int32_t>(row)), target, static_cast<size_t>(filled) * 4);
    }
  }
  return 0;
}

namespace {

// The interlaced fades: rows phase, phase + 2, ... below h; D from column x, N from column sx, O from column x.
template <typename Kernel>
void InterlacedRows(const Step& s, bool readsOld, Kernel kernel) {
  // Each call handles rows of one parity, starting from new's interlacePhase, and flips that phase
  // at the end, so two calls in turn cover every row.
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw), old = SurfaceOf(s.old);
  Region region(s.w, s.h);
  // Columns are clipped for destination and old at x and for new at sx, but rows take no y offset.
  region.Within(d, s.x, 0).Within(nw, s.sx, 0);
  if (readsOld) region.Within(old, s.x, 0);
  const int32_t phase = s.nw->interlacePhase;
  if (!region.Empty()) {
    int64_t first = phase;
    // Moves first to the first row at or past rowBegin with the phase's parity: phase 0 with
    // rowBegin 5 gives 0 + 3 * 2 = 6; phase 1 with rowBegin 4 gives 1 + 2 * 2 = 5.
    if (first < region.rowBegin) first += ((region.rowBegin - first + 1) / 2) * 2;
    for (int64_t row = first; row < region.rowEnd; row += 2) {
      const int32_t r = static_cast<int32_t>(row);
      const int32_t count = region.columnEnd - region.columnBegin;
      uint32_t* dp = d.Row(r) + s.x + region.columnBegin;
      const uint32_t* np = nw.Row(r) + s.sx + region.columnBegin;
      const uint32_t* op = readsOld ? old.Row(r) + s.x + region.columnBegin : nullptr;
      kernel(dp, np, op, count);
    }
  }
  // The phase flips even when the region is empty.
  s.nw->interlacePhase = phase == 0 ? 1 : 0;
}

}  // namespace

// Blends new into the destination itself on alternate rows, so repeated calls move toward new.
// Level 0 or an empty new returns before the phase flips.
int32_t InterlacedFade(const Step& s) {
  if (s.level <= 0 || IsEmpty(s.nw)) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  const int32_t level = s.level;
  InterlacedRows(s, false, [level](uint32_t* dp, const uint32_t* np, const uint32_t*, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i l16 = _mm_set1_epi16(static_cast<int16_t>(level));
    const __m128i byteMask = _mm_set1_epi16(0x00FF);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      auto half = [&](__m128i d16, __m128i n16) {
        // Per channel d + (n * L >> 8) - (d * L >> 8): d = 200, n = 100, L = 128 gives 200 + 50 -
        // 100 = 150. Each product is below 65536, so the 16-bit multiply and logical shift are
        // exact.
        const __m128i tn = _mm_srli_epi16(_mm_mullo_epi16(n16, l16), 8);
        const __m128i td = _mm_srli_epi16(_mm_mullo_epi16(d16, l16), 8);
        return _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(d16, tn), td), byteMask);
      };
      const __m128i lo = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(nv, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(nv, zero));
      const __m128i out = _mm_packus_epi16(lo, hi);
      // Bits outside kColourMask come from the destination pixel, matching the scalar loop's
      // WithAlphaOf call.
      const __m128i merged = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), merged);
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

// Like InterlacedFade but reads old instead of the destination: each channel is ((255 - n) * L >>
// 8) + (o * (256 - L) >> 8), so new enters inverted. n = 255, o = 100, L = 128 gives 0 + 50 = 50.
int32_t InterlacedFade3(const Step& s) {
  if (s.level <= 0 || IsEmpty(s.nw)) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  const int32_t level = s.level;
  InterlacedRows(s, true, [level](uint32_t* dp, const uint32_t* np, const uint32_t* op, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i u16 = _mm_set1_epi16(static_cast<int16_t>(level));
    const __m128i v16 = _mm_set1_epi16(static_cast<int16_t>(256 - level));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i byteMask = _mm_set1_epi16(0x00FF);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i));
      auto half = [&](__m128i n16, __m128i o16) {
        // (255 - n) * L and o * (256 - L) stay below 65536 for levels 1-255, so the unsigned
        // 16-bit products are exact.
        const __m128i un = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, n16), u16), 8);
        const __m128i vo = _mm_srli_epi16(_mm_mullo_epi16(o16, v16), 8);
        return _mm_and_si128(_mm_add_epi16(un, vo), byteMask);
      };
      const __m128i lo = half(_mm_unpacklo_epi8(nv, zero), _mm_unpacklo_epi8(ov, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(nv, zero), _mm_unpackhi_epi8(ov, zero));
      const __m128i out = _mm_packus_epi16(lo, hi);
      const __m128i merged = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), merged);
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

// Blinds on a fixed 800 by 600 screen in 20-pixel stripes that open one after another; n is level
// * 40 / 256 for BlindsFromSides and level * 60 / 256 otherwise, floored.
int32_t Blinds(const Step& s, TransitionEffect code) {
  const int64_t n = FloorDiv(int64_t{s.level} * (code == E::BlindsFromSides ? 40 : 60), 256);
  // Stripe k is n - k wide, at most 20, and drawn only once n > k. At level 128 (n = 30), stripe 0
  // is full, stripe 15 is 15 wide, stripe 29 is 1 wide and stripes 30 on are not drawn yet.
  auto width = [n](int64_t k) { return std::min<int64_t>(n - k, 20); };
  switch (code) {
    case E::BlindsLeftToRight:
    case E::BlindsRightToLeft:
      // The four one-way kinds cover the whole screen with old first, then draw new's open
      // stripes, so each call redraws from scratch.
      Keyed(s.dst, s.old, 0, 0, 800, 600, 0, 0);
      for (int64_t k = 0; k < 40; ++k) {
        const int64_t x = code == E::BlindsLeftToRight ? 20 * k : 780 - 20 * k;
        // The four numbers are the stripe's left, top, right and bottom; each stripe opens from
        // its own left or top edge.
        if (width(k) > 0) KeyedSamePlace(s.dst, s.nw, x, 0, x + width(k), 600);
      }
      break;
    case E::BlindsTopToBottom:
    case E::BlindsBottomToTop:
      Keyed(s.dst, s.old, 0, 0, 800, 600, 0, 0);
      for (int64_t k = 0; k < 30; ++k) {
        const int64_t y = code == E::BlindsTopToBottom ? 20 * k : 580 - 20 * k;
        if (width(k) > 0) KeyedSamePlace(s.dst, s.nw, 0, y, 800, y + width(k));
      }
      break;
    default: {
      // Sides and centre lay no old down, so earlier stripes stay. Each k draws two stripes,
      // outward from 400 for BlindsFromCentre or inward from both edges otherwise.
      const bool fromCentre = code == E::BlindsFromCentre;
      for (int64_t k = 0; k < 40; ++k) {
        if (width(k) <= 0) continue;
        const int64_t a = fromCentre ? 400 + 20 * k : 20 * k;
        const int64_t b = fromCentre ? 400 - 20 * k : 800 - 20 * k;
        KeyedSamePlace(s.dst, s.nw, a, 0, a + width(k), 600);
        KeyedSamePlace(s.dst, s.nw, b, 0, b + width(k), 600);
      }
      break;
    }
  }
  return 0;
}

// Reveals a shape of new that grows with the level on the fixed 800 by 600 screen, keyed in place.
// At level 128 OpenHorizontal has b = 200 and draws columns 200-600; CloseHorizontal draws 0-200
// and 600-800.
int32_t ShapeReveal(const Step& s, TransitionEffect code) {
  const int64_t l = s.level;
  switch (code) {
    case E::OpenHorizontal: {
      const int64_t b = (l * 400) >> 8;
      KeyedSamePlace(s.dst, s.nw, 400 - b, 0, 400 + b, 600);
      break;
    }
    case E::CloseHorizontal: {
      const int64_t b = (l * 400) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 0, b, 600);
      KeyedSamePlace(s.dst, s.nw, 800 - b, 0, 800, 600);
      break;
    }
    case E::OpenVertical: {
      const int64_t b = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 300 - b, 800, 300 + b);
      break;
    }
    case E::CloseVertical: {
      const int64_t b = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 0, 800, b);
      KeyedSamePlace(s.dst, s.nw, 0, 600 - b, 800, 600);
      break;
    }
    case E::BoxOut: {
      const int64_t bx = (l * 400) >> 8, by = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 400 - bx, 300 - by, 400 + bx, 300 + by);
      break;
    }
    default:  // BoxFromCorner
      // Level 128 reaches (400, 300).
      KeyedSamePlace(s.dst, s.nw, 0, 0, (l * 800) >> 8, (l * 600) >> 8);
      break;
  }
  return 0;
}

// Copies new's colour into the pixels a 4 by 4 pattern picks; the density word is entry level / 32
// of the table, so level 100 picks entry 3.
int32_t DitherDissolve(const Step& s) {
  // Levels past either end take the nearest density.
  const uint16_t density = kDitherDensity[std::clamp(s.level / 32, 0, 7)];
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  Region region(800, 600);
  region.Within(d, 0, 0).Within(nw, 0, 0);
  if (region.Empty()) return 0;
  for (int32_t r = region.rowBegin; r < region.rowEnd; ++r) {
    uint32_t lane[4];
    for (int c = 0; c < 4; ++c) {
      // A pixel is taken when the density has the bit for its row (r & 3) and column (c & 3); lane
      // holds the masks for the four columns of this row.
      lane[c] = (density & kDitherRowSelect[r & 3] & kDitherColumnSelect[c]) ? kColourMask : 0u;
    }
    uint32_t* dp = d.Row(r);
    const uint32_t* np = nw.Row(r);
    int32_t c = region.columnBegin;  // always 0: the effect starts at the screen's corner
#if defined(__SSE2__)
    // Loading lane as one vector lines up because c steps by 4 from 0, so lane c matches column c
    // & 3.
    const __m128i take = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane));
    for (; c + 4 <= region.columnEnd; c += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + c));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + c),
                       _mm_or_si128(_mm_and_si128(take, nv), _mm_andnot_si128(take, dv)));
    }
#endif
    for (; c < region.columnEnd; ++c) {
      const uint32_t take = lane[c & 3];
      dp[c] = (np[c] & take) | (dp[c] & ~take);
    }
  }
  return 0;
}

namespace {

// The rectangle an unscaled blit of the source rectangle (l, t, w, h) to (x, y) touches, clipped as the blits clip:
// cut to the destination's bounds, and nothing at all when the cut source reaches outside its own picture.
struct UnscaledSpan {
  // sl, st: source corner; dl, dt: destination corner; w, h: size after clipping.
  int32_t sl, st, dl, dt, w, h;
};

bool ClipUnscaled(int64_t l, int64_t t, int64_t w, int64_t h, int64_t x, int64_t y, const Surface& dst,
                  const Surface& src, UnscaledSpan& out) {
  // Destination edges are cut first, moving the source corner with them: l = 0, w = 4, x = -2
  // gives sl = 2, dl = 0 and width 2. Only then is the source checked, and any overhang drops the
  // whole copy.
  int64_t sl = l, st = t, sr = l + w, sb = t + h, dl = x, dt = y;
  if (x < 0) sl -= x, dl = 0;
  if (y < 0) st -= y, dt = 0;
  if (x + w > dst.width) sr -= x + w - dst.width;
  if (y + h > dst.height) sb -= y + h - dst.height;
  if (sl >= sr || st >= sb) return false;
  if (sl < 0 || st < 0 || sr > src.width || sb > src.height) return false;
  out = UnscaledSpan{static_cast<int32_t>(sl), static_cast<int32_t>(st),      static_cast<int32_t>(dl),
                     static_cast<int32_t>(dt), static_cast<int32_t>(sr - sl), static_cast<int32_t>(sb - st)};
  return true;
}

// a / b truncated, in 32-bit arithmetic whenever the operands allow (a 64-bit division per block is most of the work).
inline int64_t Quotient(int64_t a, int64_t b) {
  // The 32-bit path gives the same truncated quotient. Callers here pass dd >> 16 with dd above
  // 0xFFFF, so b is at least 1.
  if (a >= INT32_MIN && a <= INT32_MAX && b >= 1 && b <= INT32_MAX) {
    return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  }
  return a / b;
}

// The blend of the picture operations with weights p + q <= 255, where no channel sum can pass 254; alpha 0.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t p, uint32_t q) {
  // Red and blue share one multiply because each byte times q stays below 65536, so the mask keeps
  // the results apart; green's product masked to bits 8-15 is (g * q >> 8) << 8. Example: d red
  // 255, s red 0, p = 128 gives red 127.
  const uint32_t redBlue = ((((s & 0xFF00FF) * q) >> 8) & 0xFF00FF) + ((((d & 0xFF00FF) * p) >> 8) & 0xFF00FF);
  const uint32_t green = ((((s >> 8) & 0xFF) * q) & 0xFF00) + ((((d >> 8) & 0xFF) * p) & 0xFF00);
  return redBlue + green;
}

// One flying block: the destination's own block copied opaque to (X, Y), then the source picture's block blended
// there. Blocks are small and many, so the pixels are moved here directly; a copy whose source and target overlap
// goes through the blit, whose two forms order such copies differently.
void CopyThenBlendBlock(const Step& s, const Surface& d, Picture* source, const Surface& src, int64_t o, int64_t f,
                        int64_t bw, int64_t bh, int64_t X, int64_t Y, uint32_t p, uint32_t q) {
  UnscaledSpan c;
  // The destination's own block moves only when it lands somewhere else; clipping against d on
  // both sides gives the span.
  if (ClipUnscaled(o, f, bw, bh, X, Y, d, d, c) && (c.sl != c.dl || c.st != c.dt)) {
    // Overlapping spans go through Opaque, which decides the copy order; apart spans are copied
    // pixel by pixel.
    const bool overlap = c.sl < c.dl + c.w && c.dl < c.sl + c.w && c.st < c.dt + c.h && c.dt < c.st + c.h;
    if (overlap) {
      Opaque(s.dst, s.dst, o, f, bw, bh, X, Y);
    } else {
      for (int32_t k = 0; k < c.h; ++k) {
        const uint32_t* from = d.Row(c.st + k) + c.sl;
        uint32_t* to = d.Row(c.dt + k) + c.dl;
        for (int32_t i = 0; i < c.w; ++i) to[i] = from[i];
      }
    }
  }
  // When the source is the destination itself, Blend does the work instead of direct reads.
  if (source == s.dst) {
    Blend(s.dst, source, o, f, bw, bh, X, Y, static_cast<int32_t>(p), static_cast<int32_t>(q));
    return;
  }
  UnscaledSpan b;
  if (src.Empty() || !ClipUnscaled(o, f, bw, bh, X, Y, d, src, b)) return;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), p16 = _mm_set1_epi16(static_cast<int16_t>(p)),
                q16 = _mm_set1_epi16(static_cast<int16_t>(q));
#endif
  for (int32_t k = 0; k < b.h; ++k) {
    uint32_t* dp = d.Row(b.dt + k) + b.dl;
    const uint32_t* sp = src.Row(b.st + k) + b.sl;
#if defined(__SSE2__)
    // Only rows exactly 4 wide take the vector path, which computes the same (s * q >> 8) + (d * p
    // >> 8) per channel and then cuts the result to kColourMask.
    if (b.w == 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
      auto half = [&](__m128i d16, __m128i s16) {
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, q16), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d16, p16), 8));
      };
      const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero)),
                                           half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm_and_si128(out, _mm_set1_epi32(kColourMask)));
      continue;
    }
#endif
    for (int32_t i = 0; i < b.w; ++i) dp[i] = BlendPixel(dp[i], sp[i], p, q);
  }
}

// A keyed copy of the source picture's block to (X, Y), moved directly (the source is not the destination).
void KeyedBlock(const Step& s, const Surface& d, const Surface& src, int64_t o, int64_t f, int64_t bw, int64_t bh,
                int64_t X, int64_t Y) {
  // When new is the destination itself, the keyed blit is used instead of direct reads.
  if (s.nw == s.dst) {
    Keyed(s.dst, s.nw, o, f, bw, bh, X, Y);
    return;
  }
  UnscaledSpan b;
  if (src.Empty() || !ClipUnscaled(o, f, bw, bh, X, Y, d, src, b)) return;
  // Pixels equal to new's colour key are skipped; in the vector form those lanes keep the
  // destination pixel.
  const uint32_t key = s.nw->image->colorKey;
  for (int32_t k = 0; k < b.h; ++k) {
    uint32_t* dp = d.Row(b.dt + k) + b.dl;
    const uint32_t* sp = src.Row(b.st + k) + b.sl;
#if defined(__SSE2__)
    if (b.w == 4) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
      const __m128i skip = _mm_cmpeq_epi32(sv, _mm_set1_epi32(static_cast<int32_t>(key)));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp),
                       _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, sv)));
      continue;
    }
#endif
    for (int32_t i = 0; i < b.w; ++i) {
      if (sp[i] != key) dp[i] = sp[i];
    }
  }
}

}  // namespace

// Splits the rectangle into 4-pixel-wide blocks that fly out from or in to its centre: old
// disperses, new converges, and the fine kind uses 2-row blocks turned by an angle and keyed
// instead of blended.
int32_t FlyingBlocks(const Step& s, TransitionEffect code) {
  const TransitionTables* tables = EnsureTransitionTables();
  if (!tables) return 0;
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  const int64_t w = s.w, h = s.h, l = s.level;
  const bool disperse = code == E::BlocksDisperse;
  const bool fine = code == E::BlocksConvergeFine;
  // spread is the flight distance. For w + h = 1400 at level 128 both forms give 700; dispersing
  // grows from 6 at level 1 to 1395 at 255, converging does the reverse.
  const int64_t spread = disperse ? (w + h) - (((256 - l) * (w + h)) >> 8) : (w + h) - ((l * (w + h)) >> 8);
  // Only BlocksConverge lays old down first; the other kinds draw over whatever the destination
  // holds.
  if (code == E::BlocksConverge) Keyed(s.dst, s.old, 0, 0, w, h, 0, 0);
  const Surface d = SurfaceOf(s.dst), source = SurfaceOf(disperse ? s.old : s.nw);
  const int64_t blockHeight = fine ? 2 : 4;
  const int64_t angle = (256 - l) * 2;
  int64_t r = 0;
  for (int64_t f = 0; f < h; f += blockHeight, ++r) {
    int64_t c = 0;
    for (int64_t o = 0; o < w; o += 4, ++c) {
      const int64_t bw = std::min<int64_t>(4, w - o), bh = std::min(blockHeight, h - f);
      // t and g are the block corner's offsets from the rectangle's centre.
      int64_t t = o - w / 2, g = f - h / 2;
      const int64_t dd = Dist(*tables, g, t);
      if (fine) {
        // Past 0xFFFF the offsets are scaled by 256 (with Sin or Cos of the angle here) and
        // divided by dd >> 16.
        if (dd > 0xFFFF) {
          t = Quotient((Sin(*tables, angle) * t * 256) >> 16, dd >> 16);
          g = Quotient((Cos(*tables, angle) * g * 256) >> 16, dd >> 16);
        }
        KeyedBlock(s, d, source, o, f, bw, bh, o + ((t * spread) >> 8) + s.x, f + ((g * spread) >> 8) + s.y);
        continue;
      }
      if (dd > 0xFFFF) {
        t = Quotient(t * 256, dd >> 16);
        g = Quotient(g * 256, dd >> 16);
      }
      // Two factors per block from the 256-entry random table, indexed by row r and column c with
      // different strides for dispersing and converging; the move is (t * rx * spread) >> 16.
      const int64_t rx = tables->random[disperse ? (12 * r + 4 * c) & 255 : (52 * r + 4 * c) & 255];
      const int64_t ry = tables->random[disperse ? (1 + 36 * r + 4 * c) & 255 : (1 + 76 * r + 4 * c) & 255];
      const int64_t X = o + ((t * rx * spread) >> 16) + s.x;
      const int64_t Y = f + ((g * ry * spread) >> 16) + s.y;
      if (disperse) {
        // Weights add to 255, as BlendPixel needs. Dispersing uses p = l - 1 and q = 256 - l, so
        // old's share drops as it flies; converging uses p = 255 - l and q = l, e.g. 191 and 64 at
        // level 64.
        CopyThenBlendBlock(s, d, s.old, source, o, f, bw, bh, X, Y, static_cast<uint32_t>(l - 1),
                           static_cast<uint32_t>(256 - l));
      } else {
        CopyThenBlendBlock(s, d, s.nw, source, o, f, bw, bh, X, Y, static_cast<uint32_t>(255 - l),
                           static_cast<uint32_t>(l));
      }
    }
  }
  return 0;
}

namespace {

// Column i of new, rows [tops[i], bottoms[i]), keyed onto the same place: the same pixels as one-column keyed copies,
// each cut at the destination's bottom and drawn only when the cut column lies inside the new picture.
void KeyedColumns(const Step& s, const std::vector<int64_t>& tops, const std::vector<int64_t>& bottoms) {
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return;
  // Columns past tops.size(), the destination's width or new's width are not drawn.
  const int32_t columns = std::min({static_cast<int32_t>(tops.size()), d.width, nw.width});
  std::vector<int32_t> from(static_cast<size_t>(columns) + 4, 0), to(static_cast<size_t>(columns) + 4, 0);
  for (int32_t i = 0; i < columns; ++i) {
    const int64_t top = std::max<int64_t>(tops[i], 0), bottom = std::min<int64_t>(bottoms[i], d.height);
    // A column is kept only when its cut range is non-empty and ends within new; otherwise from
    // and to stay 0 and no row satisfies 0 <= r < 0.
    if (top < bottom && bottom <= nw.height) from[i] = static_cast<int32_t>(top), to[i] = static_cast<int32_t>(bottom);
  }
  const uint32_t key = s.nw->image->colorKey;
  const int32_t rows = std::min(d.height, nw.height);  // no drawn column reaches past either
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* dp = d.Row(r);
    const uint32_t* np = nw.Row(r);
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i row = _mm_set1_epi32(r);
    const __m128i keyv = _mm_set1_epi32(static_cast<int32_t>(key));
    for (; i + 4 <= columns; i += 4) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from[i]));
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&to[i]));
      // inside is from <= r < to for each of four columns; take also drops lanes where new holds
      // the colour key.
      const __m128i inside = _mm_andnot_si128(_mm_cmpgt_epi32(f, row), _mm_cmpgt_epi32(t, row));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      const __m128i take = _mm_andnot_si128(_mm_cmpeq_epi32(nv, keyv), inside);
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i),
                       _mm_or_si128(_mm_and_si128(take, nv), _mm_andnot_si128(take, dv)));
    }
#endif
    for (; i < columns; ++i) {
      if (r >= from[i] && r < to[i] && np[i] != key) dp[i] = np[i];
    }
  }
}

}  // namespace

// Draws streaks of new, keyed in place, from one edge of the fixed 800 by 600 screen, with random
// lengths that grow with the level.
int32_t Streaks(const Step& s, TransitionEffect code) {
  const uint32_t now = NowMs();
  // k = floor(level * 5 / 32) + 1: level 128 gives 21 and level 256 gives 41. Each reach is k
  // times 16 to 25, so at level 128 a streak is 336 to 525 long.
  const int64_t k = static_cast<int16_t>(FloorDiv(int64_t{s.level} * 5, 32)) + 1;
  auto reach = [&]() {
    // Rand times the current time wraps in 32-bit unsigned arithmetic; its last decimal digit
    // picks the length.
    const uint32_t product = static_cast<uint32_t>(Rand()) * now;
    return k * ((product % 10) + 16);
  };
  switch (code) {
    case E::StreaksFromLeft:
      for (int64_t i = 0; i < 600; ++i) KeyedSamePlace(s.dst, s.nw, 0, i, reach(), i + 1);
      break;
    case E::StreaksFromRight:
      for (int64_t i = 0; i < 600; ++i) KeyedSamePlace(s.dst, s.nw, 800 - reach(), i, 800, i + 1);
      break;
    default: {  // the column streaks: [i, top, i + 1, bottom] of new, keyed, at the same place
      std::vector<int64_t> tops(800), bottoms(800);
      for (size_t i = 0; i < 800; ++i) {
        const int64_t r = reach();
        if (code == E::StreaksFromTop) {
          tops[i] = 0, bottoms[i] = r;
        } else {
          // Bottom streaks start at 600 - reach, held at row 0 when the reach passes the screen's
          // height.
          tops[i] = 600 - r > 0 ? 600 - r : 0, bottoms[i] = 600;
        }
      }
      KeyedColumns(s, tops, bottoms);
      break;
    }
  }
  return 0;
}

int32_t RollDown(const Step& s) {
  const int64_t line = static_cast<int16_t>((int64_t{s.level} * 599) >> 8);
  for (int64_t r = 0; r < 600; ++r) Keyed(s.dst, s.nw, 0, r < line ? line : r, 800, 1, 0, r);
  return 0;
}

int32_t RollRight(const Step& s) {
  // line = level * 799 >> 8; level 128 gives 399.
  const int64_t line = static_cast<int16_t>((int64_t{s.level} * 799) >> 8);
  // Columns right of the line: one keyed copy of new's own columns.
  const int64_t split = std::clamp<int64_t>(line, 0, 800);
  KeyedSamePlace(s.dst, s.nw, split, 0, 800, 600);
  // Columns left of it repeat new's column `line`, keyed, as 1-pixel column copies at (c, 0) would: those are cut
  // at the destination's bottom, and draw only when the cut column lies inside the new picture.
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (split <= 0 || d.Empty() || nw.Empty()) return 0;
  const int32_t rows = std::min(600, d.height);
  // If column `line` or any needed row lies outside new, the left part is not drawn.
  if (line >= nw.width || rows > nw.height) return 0;
  const uint32_t key = s.nw->image->colorKey;
  const int32_t columns = static_cast<int32_t>(std::min<int64_t>(split, d.width));
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t v = nw.At(static_cast<int32_t>(line), r);
    // A key-coloured pixel in that column leaves that row's whole left part as it was.
    if (v == key) continue;
    std::fill(d.Row(r), d.Row(r) + columns, v);
  }
  return 0;
}

// Level 0 or less draws nothing and 256 or more is a keyed copy of new; levels between go to the
// destination's CopyThenBlend with old, new and the level.
int32_t CrossFade(const Step& s) {
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, s.w, s.h, s.x, s.y);
    return 0;
  }
  s.dst->CopyThenBlend(s.old, s.x, s.y, s.nw, s.sx, s.sy, s.w, s.h, s.level);
  return 0;
}

// Fades old to new with two tables, out = a[o] + b[n] per channel cut to 8 bits. L = 64, o = 200,
// n = 100 gives 150 + 25 = 175; at L = 256, a is all 0 and b[i] = i, so new's channels result.
int32_t TableFade(const Step& s) {
  if (s.level <= 0) return 0;
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  const bool ownOld = s.old == nullptr;  // without an old picture the destination fades itself
  // Old and destination are read at (x, y), new at (sx, sy).
  const Surface old = ownOld ? d : SurfaceOf(s.old);
  Region region(s.w, s.h);
  region.Within(d, s.x, s.y).Within(nw, s.sx, s.sy).Within(old, s.x, s.y);
  if (region.Empty()) return 0;
  const int32_t level = s.level;
  uint8_t a[256], b[256];
  for (int32_t i = 0; i < 256; ++i) {
    a[i] = static_cast<uint8_t>((i * (256 - level)) >> 8);
    b[i] = static_cast<uint8_t>((i * level) >> 8);
  }
  const int32_t count = region.columnEnd - region.columnBegin;
  for (int32_t j = region.rowBegin; j < region.rowEnd; ++j) {
    uint32_t* dp = d.Row(s.y + j) + s.x + region.columnBegin;
    const uint32_t* np = nw.Row(s.sy + j) + s.sx + region.columnBegin;
    const uint32_t* op = old.Row(s.y + j) + s.x + region.columnBegin;
    int32_t i = 0;
#if defined(__SSE2__)
    // The vector path needs 256 - level to be non-negative; higher levels run only the table loop.
    if (level <= 256) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i la = _mm_set1_epi16(static_cast<int16_t>(256 - level));
      const __m128i lb = _mm_set1_epi16(static_cast<int16_t>(level));
      const __m128i byteMask = _mm_set1_epi16(0x00FF);
      const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
      for (; i + 4 <= count; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
        const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i));
        auto half = [&](__m128i o16, __m128i n16) {
          // Both products stay below 65536 for levels 1-256, so unsigned 16-bit lanes hold them exactly.
          const __m128i ao = _mm_srli_epi16(_mm_mullo_epi16(o16, la), 8);
          const __m128i bn = _mm_srli_epi16(_mm_mullo_epi16(n16, lb), 8);
          return _mm_and_si128(_mm_add_epi16(_mm_and_si128(ao, byteMask), _mm_and_si128(bn, byteMask)), byteMask);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(nv, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(nv, zero));
        const __m128i out = _mm_packus_epi16(lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i),
                         _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv)));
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
  return 0;
}

// Two halves: below level 128 old fades to new's grey, from 128 on new's grey fades to new's
// colour. m restarts in each half: levels 64 and 192 both give 128, level 128 gives 0 (pure grey)
// and 255 gives 254.
int32_t GreyFade(const Step& s) {
  const bool toColour = s.level >= 128;
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw), old = SurfaceOf(s.old);
  Region region(s.w, s.h);
  region.Within(d, s.x, s.y).Within(nw, s.x, s.y);
  // Old is read, and clipped against, only in the first half.
  if (!toColour) region.Within(old, s.x, s.y);
  if (region.Empty()) return 0;
  const int32_t m = (2 * s.level) & 255;  // always even
  const int32_t count = region.columnEnd - region.columnBegin;
  for (int32_t j = region.rowBegin; j < region.rowEnd; ++j) {
    uint32_t* dp = d.Row(s.y + j) + s.x + region.columnBegin;
    const uint32_t* np = nw.Row(s.y + j) + s.x + region.columnBegin;
    const uint32_t* op = toColour ? nullptr : old.Row(s.y + j) + s.x + region.columnBegin;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i halfM = _mm_set1_epi16(static_cast<int16_t>(m / 2));
    const __m128i third = _mm_set1_epi16(static_cast<int16_t>(0xAAAB));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      const __m128i ov = op ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i)) : zero;
      // The grey of each of the four pixels (sum of its three channels / 3, exact for sums below 768), then
      // spread over that pixel's four 16-bit lanes.
      const __m128i sum =
          _mm_add_epi32(_mm_add_epi32(_mm_and_si128(nv, byte), _mm_and_si128(_mm_srli_epi32(nv, 8), byte)),
                        _mm_and_si128(_mm_srli_epi32(nv, 16), byte));
      const __m128i sum16 = _mm_packs_epi32(sum, sum);
      // For example, a channel sum of 300 gives 100.
      const __m128i grey4 = _mm_srli_epi16(_mm_mulhi_epu16(sum16, third), 1);
      const __m128i pairs = _mm_unpacklo_epi16(grey4, grey4);
      const __m128i greyLo = _mm_unpacklo_epi32(pairs, pairs), greyHi = _mm_unpackhi_epi32(pairs, pairs);
      // floor(a * m / 256) == floor(a * (m / 2) / 128) since m is even, and a * (m / 2) fits 16 bits.
      auto half = [&](__m128i n16, __m128i o16, __m128i grey) {
        if (toColour) {
          return _mm_add_epi16(grey, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(n16, grey), halfM), 7));
        }
        return _mm_add_epi16(o16, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(grey, o16), halfM), 7));
      };
      const __m128i lo = half(_mm_unpacklo_epi8(nv, zero), _mm_unpacklo_epi8(ov, zero), greyLo);
      const __m128i hi = half(_mm_unpackhi_epi8(nv, zero), _mm_unpackhi_epi8(ov, zero), greyHi);
      const __m128i out = _mm_packus_epi16(lo, hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i),
                       _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv)));
    }
#endif
    for (; i < count; ++i) {
      const uint32_t nv = np[i];
      // Grey is the plain average of new's three colour channels.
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
        // First-half example: old 90, grey 100, m = 128 gives 90 + (10 * 128 >> 8) = 95.
        out |= static_cast<uint32_t>(v & 0xFF) << shift;
      }
      dp[i] = WithAlphaOf(out, dp[i]);
    }
  }
  return 0;
}

}  // namespace transition_detail
