// Transitions made of blocks: the mosaics and the flying blocks (codes 3, 19-21, 38).
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

int32_t Mosaic(const Step& s, bool grow) {
  const int64_t amount = grow ? s.level : 256 - int64_t{s.level};
  const int64_t n = std::max<int64_t>(FloorDiv(amount * 32, 256) + 1, 1);  // levels past the ends: blocks of 1
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return 0;
  const int64_t rowEnd = std::min<int64_t>(std::max(s.h, 0), d.height);
  const int64_t columnEnd = std::min<int64_t>(std::max(s.w, 0), d.width);
  for (int64_t top = 0; top < rowEnd && top < nw.height; top += n) {
    const uint32_t* source = nw.Row(static_cast<int32_t>(top));
    uint32_t* target = d.Row(static_cast<int32_t>(top));
    int64_t filled = 0;  // blocks whose corner lies outside the new picture keep what they showed
    if (n == 1) {
      filled = std::min<int64_t>(columnEnd, nw.width);
      std::memmove(target, source, static_cast<size_t>(filled) * 4);
    } else {
      for (int64_t left = 0; left < columnEnd && left < nw.width; left += n) {
        const int64_t right = std::min(left + n, columnEnd);
        std::fill(target + left, target + right, source[left]);
        filled = right;
      }
    }
    const int64_t bottom = std::min(top + n, rowEnd);
    for (int64_t row = top + 1; row < bottom; ++row) {
      std::memcpy(d.Row(static_cast<int32_t>(row)), target, static_cast<size_t>(filled) * 4);
    }
  }
  return 0;
}

namespace {

using E = TransitionEffect;

// The rectangle an unscaled blit of the source rectangle (l, t, w, h) to (x, y) touches, clipped as the blits clip:
// cut to the destination's bounds, and nothing at all when the cut source reaches outside its own picture.
struct UnscaledSpan {
  int32_t sl, st, dl, dt, w, h;
};

bool ClipUnscaled(int64_t l, int64_t t, int64_t w, int64_t h, int64_t x, int64_t y, const Surface& dst,
                  const Surface& src, UnscaledSpan& out) {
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

// a / b truncated toward zero. Divisors below 1024 go through a reciprocal table: for |a| < 2^24, floor(|a| * M / 2^40)
// with M = floor(2^40 / b) + 1 is floor(|a| / b) exactly, since the error |a| (M - 2^40 / b) / 2^40 stays below 1 / b.
struct Reciprocals {
  uint64_t m[1024];
  Reciprocals() {
    m[0] = 0;
    for (uint64_t b = 1; b < 1024; ++b) m[b] = (uint64_t{1} << 40) / b + 1;
  }
};

inline int64_t Quotient(int64_t a, int64_t b) {
  static const Reciprocals reciprocals;
  constexpr int64_t kLimit = int64_t{1} << 24;
  if (b >= 1 && b < 1024 && a > -kLimit && a < kLimit) {
    const int64_t q = static_cast<int64_t>((static_cast<uint64_t>(a < 0 ? -a : a) * reciprocals.m[b]) >> 40);
    return a < 0 ? -q : q;
  }
  if (a >= INT32_MIN && a <= INT32_MAX && b >= 1 && b <= INT32_MAX) {
    return static_cast<int32_t>(a) / static_cast<int32_t>(b);
  }
  return a / b;
}

// The blend of the picture operations with weights p + q <= 255, where no channel sum can pass 254; alpha 0.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t p, uint32_t q) {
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
  if (ClipUnscaled(o, f, bw, bh, X, Y, d, d, c) && (c.sl != c.dl || c.st != c.dt)) {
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
  if (source == s.dst) {
    Blend(s.dst, source, o, f, bw, bh, X, Y, static_cast<int32_t>(p), static_cast<int32_t>(q));
    return;
  }
  UnscaledSpan b;
  if (src.Empty() || !ClipUnscaled(o, f, bw, bh, X, Y, d, src, b)) return;
#if defined(__SSE2__)
  using namespace sse2;
  const __m128i p16 = Lanes16(static_cast<int32_t>(p)), q16 = Lanes16(static_cast<int32_t>(q));
  auto half = [&](__m128i d16, __m128i s16) { return _mm_add_epi16(Weigh(s16, q16), Weigh(d16, p16)); };
#endif
  for (int32_t k = 0; k < b.h; ++k) {
    uint32_t* dp = d.Row(b.dt + k) + b.dl;
    const uint32_t* sp = src.Row(b.st + k) + b.sl;
#if defined(__SSE2__)
    if (b.w == 4) {
      Store(dp, DropAlpha(ByHalves(half, Load(dp), Load(sp))));
      continue;
    }
#endif
    for (int32_t i = 0; i < b.w; ++i) dp[i] = BlendPixel(dp[i], sp[i], p, q);
  }
}

// A keyed copy of the source picture's block to (X, Y), moved directly (the source is not the destination).
void KeyedBlock(const Step& s, const Surface& d, const Surface& src, int64_t o, int64_t f, int64_t bw, int64_t bh,
                int64_t X, int64_t Y) {
  if (s.nw == s.dst) {
    Keyed(s.dst, s.nw, o, f, bw, bh, X, Y);
    return;
  }
  UnscaledSpan b;
  if (src.Empty() || !ClipUnscaled(o, f, bw, bh, X, Y, d, src, b)) return;
  const uint32_t key = s.nw->image->colorKey;
  for (int32_t k = 0; k < b.h; ++k) {
    uint32_t* dp = d.Row(b.dt + k) + b.dl;
    const uint32_t* sp = src.Row(b.st + k) + b.sl;
#if defined(__SSE2__)
    if (b.w == 4) {
      const __m128i sv = sse2::Load(sp);
      const __m128i skip = _mm_cmpeq_epi32(sv, _mm_set1_epi32(static_cast<int32_t>(key)));
      sse2::Store(dp, sse2::Select(skip, sse2::Load(dp), sv));
      continue;
    }
#endif
    for (int32_t i = 0; i < b.w; ++i) {
      if (sp[i] != key) dp[i] = sp[i];
    }
  }
}

#if defined(__x86_64__)
// a / b truncated toward zero per lane, for |a| < 2^24 and 1 <= b where the lane is taken: exact in single precision,
// since a quotient short of an integer falls short by at least 1 / b, more than the division's rounding (|a| / b
// 2^-24). The places' numerators stay below 2^18 (offsets within the distance table, times 256).
MV_AVX2 inline __m256i TruncatedQuotients(__m256i a, __m256i b) {
  const __m256i safe = _mm256_max_epi32(b, _mm256_set1_epi32(1));  // lanes not taken divide by 1
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(safe)));
}

// The places of the fine blocks of one block row, eight at a time, as the scalar formula works them out; every value
// checked by the caller to fit 32-bit lanes (offsets within the distance table, spread below 2^12, the rectangle's
// corner within 2^29). Returns the first column not done.
MV_AVX2 int64_t FinePlacesAvx2(const int32_t* distanceRow, const int32_t* sineTerms, int32_t cosineTerm, int32_t f,
                               int32_t g0, int32_t halfW, int32_t spread, int32_t atX, int32_t atY, int64_t columns,
                               int32_t* xs, int32_t* ys) {
  const __m256i steps = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28), half = _mm256_set1_epi32(halfW);
  const __m256i unit = _mm256_set1_epi32(0xFFFF), spreadLanes = _mm256_set1_epi32(spread);
  const __m256i rowG = _mm256_set1_epi32(g0), cosineTerms = _mm256_set1_epi32(cosineTerm);
  const __m256i originX = _mm256_set1_epi32(atX), originY = _mm256_set1_epi32(atY + f);
  int64_t c = 0;
  for (; c + 8 <= columns; c += 8) {
    const __m256i o = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(4 * c)), steps);
    const __m256i t0 = _mm256_sub_epi32(o, half);
    const __m256i dd = _mm256_i32gather_epi32(distanceRow, _mm256_abs_epi32(t0), 4);
    const __m256i far = _mm256_cmpgt_epi32(dd, unit);
    const __m256i b = _mm256_srai_epi32(dd, 16);
    const __m256i sines = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sineTerms + c));
    const __m256i t = _mm256_blendv_epi8(t0, TruncatedQuotients(sines, b), far);
    const __m256i g = _mm256_blendv_epi8(rowG, TruncatedQuotients(cosineTerms, b), far);
    const __m256i x =
        _mm256_add_epi32(_mm256_add_epi32(o, _mm256_srai_epi32(_mm256_mullo_epi32(t, spreadLanes), 8)), originX);
    const __m256i y = _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(g, spreadLanes), 8), originY);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + c), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + c), y);
  }
  return c;
}

// The places of the blocks of one block row of the other two codes, eight at a time, as the scalar formula works them
// out, under the same checks as the fine blocks'; randomX and randomY are the random bytes' positions for column 0.
MV_AVX2 int64_t BlockPlacesAvx2(const int32_t* distanceRow, const int32_t* random, int32_t randomX, int32_t randomY,
                                int32_t f, int32_t g0, int32_t halfW, int32_t spread, int32_t atX, int32_t atY,
                                int64_t columns, int32_t* xs, int32_t* ys) {
  const __m256i steps = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28), half = _mm256_set1_epi32(halfW);
  const __m256i unit = _mm256_set1_epi32(0xFFFF), spreadLanes = _mm256_set1_epi32(spread);
  const __m256i rowG = _mm256_set1_epi32(g0), scaledG = _mm256_set1_epi32(g0 * 256), bytes = _mm256_set1_epi32(255);
  const __m256i originX = _mm256_set1_epi32(atX), originY = _mm256_set1_epi32(atY + f);
  // floor(a * spread / 65536) from the full 64-bit products; the results fit 32 bits.
  auto mulShift = [&](__m256i a) MV_AVX2 {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, spreadLanes), 16);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), spreadLanes), 16);
    return _mm256_blend_epi32(even, odd, 0xAA);
  };
  int64_t c = 0;
  for (; c + 8 <= columns; c += 8) {
    const __m256i column4 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(4 * c)), steps);
    const __m256i t0 = _mm256_sub_epi32(column4, half);
    const __m256i dd = _mm256_i32gather_epi32(distanceRow, _mm256_abs_epi32(t0), 4);
    const __m256i far = _mm256_cmpgt_epi32(dd, unit);
    const __m256i b = _mm256_srai_epi32(dd, 16);
    const __m256i t = _mm256_blendv_epi8(t0, TruncatedQuotients(_mm256_slli_epi32(t0, 8), b), far);
    const __m256i g = _mm256_blendv_epi8(rowG, TruncatedQuotients(scaledG, b), far);
    const __m256i rx = _mm256_i32gather_epi32(
        random, _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(randomX), column4), bytes), 4);
    const __m256i ry = _mm256_i32gather_epi32(
        random, _mm256_and_si256(_mm256_add_epi32(_mm256_set1_epi32(randomY), column4), bytes), 4);
    const __m256i x = _mm256_add_epi32(_mm256_add_epi32(column4, mulShift(_mm256_mullo_epi32(t, rx))), originX);
    const __m256i y = _mm256_add_epi32(mulShift(_mm256_mullo_epi32(g, ry)), originY);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + c), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + c), y);
  }
  return c;
}

// For groups of eight blocks placed at (xs, ys), bh rows high: the lanes landing wholly inside a destination of width x
// height, counting only columns before wholeEnd (`inside`), and those touching it at all, counting every block as four
// pixels wide (`touching`, so also some that narrower blocks miss).
MV_AVX2 void LandingMasksAvx2(const int32_t* xs, const int32_t* ys, int64_t groups, int32_t width, int32_t height,
                              int32_t bh, int64_t wholeEnd, uint8_t* inside, uint8_t* touching) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), none = _mm256_set1_epi32(-1);
  const __m256i lastX = _mm256_set1_epi32(width - 4), lastY = _mm256_set1_epi32(height - bh);
  const __m256i widths = _mm256_set1_epi32(width), heights = _mm256_set1_epi32(height);
  const __m256i leftOut = _mm256_set1_epi32(-4), topOut = _mm256_set1_epi32(-bh);
  const __m256i ends = _mm256_set1_epi32(static_cast<int32_t>(wholeEnd));
  for (int64_t g = 0; g < groups; ++g) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + 8 * g));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + 8 * g));
    const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(8 * g)), steps);
    const __m256i within = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(x, none), _mm256_cmpgt_epi32(y, none)),
        _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi32(x, lastX), _mm256_cmpgt_epi32(y, lastY)),
                            _mm256_cmpgt_epi32(ends, column)));
    const __m256i touches =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, leftOut), _mm256_cmpgt_epi32(widths, x)),
                         _mm256_and_si256(_mm256_cmpgt_epi32(y, topOut), _mm256_cmpgt_epi32(heights, y)));
    inside[g] = static_cast<uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(within)));
    touching[g] = static_cast<uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(touches)));
  }
}
#endif

}  // namespace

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
  const int64_t spread = disperse ? (w + h) - (((256 - l) * (w + h)) >> 8) : (w + h) - ((l * (w + h)) >> 8);
  if (code == E::BlocksConverge) {
    // The block pass below reads and writes this copy's lines straight after it, on this thread.
    const gfx::KeepOnCaller here;
    Keyed(s.dst, s.old, 0, 0, w, h, 0, 0);
  }
  Picture* sourcePicture = disperse ? s.old : s.nw;
  const Surface d = SurfaceOf(s.dst), source = SurfaceOf(sourcePicture);
  const int64_t blockHeight = fine ? 2 : 4;
  const int64_t angle = (256 - l) * 2;
  const uint32_t p = static_cast<uint32_t>(disperse ? l - 1 : 255 - l),
                 q = static_cast<uint32_t>(disperse ? 256 - l : l);
  // Whole blocks read from inside both pictures and landing wholly inside the destination are moved here in one pass;
  // the rest go through the blits' clipping. A block landing wholly outside draws nothing either way.
  const bool direct = !source.Empty() && !d.Empty() && sourcePicture != s.dst;
  const uint32_t key = direct ? sourcePicture->image->colorKey : 0;
#if defined(__SSE2__)
  using namespace sse2;
  const __m128i p16 = Lanes16(static_cast<int32_t>(p)), q16 = Lanes16(static_cast<int32_t>(q));
  const __m128i key4 = _mm_set1_epi32(static_cast<int32_t>(key));
  auto half = [&](__m128i d16, __m128i s16) { return _mm_add_epi16(Weigh(s16, q16), Weigh(d16, p16)); };
#endif
  // What depends on the column alone, worked out once: the offset from the centre and the fine blocks' sine term.
  const int64_t sine = Sin(*tables, angle), cosine = Cos(*tables, angle);
  std::vector<int64_t> sineTerms;
  if (fine) {
    sineTerms.reserve(static_cast<size_t>((std::max<int64_t>(w, 0) + 3) / 4));  // one a block column
    for (int64_t o = 0; o < w; o += 4) sineTerms.push_back((sine * (o - w / 2) * 256) >> 16);
  }
  // Where block (r, c), whose top-left pixel is (o, f), lands.
  struct BlockRow {
    int64_t f, r, g0, cosineTerm;
    const int32_t* distanceRow;
  };
  auto rowOf = [&](int64_t r) __attribute__((always_inline)) {
    const int64_t f = r * blockHeight, g0 = f - h / 2, gRow = g0 < 0 ? -g0 : g0;
    return BlockRow{f, r, g0, fine ? (cosine * g0 * 256) >> 16 : 0,
                    gRow < TransitionTables::kDistRows ? tables->distance[gRow] : nullptr};
  };
  auto place = [&](const BlockRow& b, int64_t o, int64_t c, int64_t& X, int64_t& Y) __attribute__((always_inline)) {
    const int64_t f = b.f, r = b.r;
    int64_t t = o - w / 2, g = b.g0;
    const int64_t tColumn = t < 0 ? -t : t;
    const int64_t dd =
        b.distanceRow && tColumn < TransitionTables::kDistColumns ? b.distanceRow[tColumn] : Dist(*tables, g, t);
    if (fine) {
      if (dd > 0xFFFF) {
        t = Quotient(sineTerms[static_cast<size_t>(c)], dd >> 16);
        g = Quotient(b.cosineTerm, dd >> 16);
      }
      X = o + ((t * spread) >> 8) + s.x;
      Y = f + ((g * spread) >> 8) + s.y;
      return;
    }
    if (dd > 0xFFFF) {
      t = Quotient(t * 256, dd >> 16);
      g = Quotient(g * 256, dd >> 16);
    }
    const int64_t rx = tables->random[disperse ? (12 * r + 4 * c) & 255 : (52 * r + 4 * c) & 255];
    const int64_t ry = tables->random[disperse ? (1 + 36 * r + 4 * c) & 255 : (1 + 76 * r + 4 * c) & 255];
    X = o + ((t * rx * spread) >> 16) + s.x;
    Y = f + ((g * ry * spread) >> 16) + s.y;
  };
  // The blocks' places eight at a time where every value fits 32-bit lanes: offsets within the distance table
  // (so divisors below 1024), products with the spread below 2^31, the rectangle's corner within 2^29.
  const int64_t columns = (std::max<int64_t>(w, 0) + 3) / 4;
  const bool vectorPlaces = cpu::UseAvx2() && w / 2 < TransitionTables::kDistColumns &&
                            4 * (columns - 1) - w / 2 < TransitionTables::kDistColumns && spread >= 0 &&
                            spread < 4096 && h < 65536 && s.x > -(1 << 29) && s.x < (1 << 29) && s.y > -(1 << 29) &&
                            s.y < (1 << 29);
  std::vector<int32_t> sineTerms32(vectorPlaces ? sineTerms.size() : 0);
  for (size_t c = 0; c < sineTerms32.size(); ++c) sineTerms32[c] = static_cast<int32_t>(sineTerms[c]);
  int32_t random32[256];
  for (int i = 0; i < 256; ++i) random32[i] = tables->random[i];
  auto placeRow = [&](const BlockRow& b, int32_t* xs, int32_t* ys) -> int64_t {
#if defined(__x86_64__)
    if (vectorPlaces && b.distanceRow && !fine) {
      const int32_t r = static_cast<int32_t>(b.r & 255);
      return BlockPlacesAvx2(b.distanceRow, random32, disperse ? 12 * r : 52 * r, disperse ? 1 + 36 * r : 1 + 76 * r,
                             static_cast<int32_t>(b.f), static_cast<int32_t>(b.g0), static_cast<int32_t>(w / 2),
                             static_cast<int32_t>(spread), s.x, s.y, columns, xs, ys);
    }
    if (vectorPlaces && b.distanceRow) {
      return FinePlacesAvx2(b.distanceRow, sineTerms32.data(), static_cast<int32_t>(b.cosineTerm),
                            static_cast<int32_t>(b.f), static_cast<int32_t>(b.g0), static_cast<int32_t>(w / 2),
                            static_cast<int32_t>(spread), s.x, s.y, columns, xs, ys);
    }
#endif
    return 0;
  };
  // A row's places worked out ahead where the vector loop can, the rest one by one.
  std::vector<int32_t> rowX(vectorPlaces ? static_cast<size_t>(columns) : 0), rowY(rowX.size());
  std::vector<uint8_t> inside(vectorPlaces ? static_cast<size_t>(columns / 8) : 0), touching(inside.size());
  // Blocks from this column on read from outside a picture or the rectangle, and are never drawn whole.
  const int64_t wholeEnd = std::min<int64_t>({w, d.width, source.width}) / 4;
  int64_t r = 0;
  for (int64_t f = 0; f < h; f += blockHeight, ++r) {
    const int64_t bh = std::min(blockHeight, h - f);
    const bool rowsInside = direct && bh == blockHeight && f + bh <= d.height && f + bh <= source.height;
    const BlockRow blockRow = rowOf(r);
    const int64_t placed = vectorPlaces ? placeRow(blockRow, rowX.data(), rowY.data()) : 0;
    auto drawBlock = [&](int64_t o, int64_t X, int64_t Y) __attribute__((always_inline)) {
      const int64_t bw = std::min<int64_t>(4, w - o);
      if (X >= d.width || X + bw <= 0 || Y >= d.height || Y + bh <= 0) return;
      const bool whole = rowsInside && bw == 4 && o + 4 <= d.width && o + 4 <= source.width && X >= 0 && Y >= 0 &&
                         X + 4 <= d.width && Y + bh <= d.height;
      if (fine) {
        if (!whole) {
          KeyedBlock(s, d, source, o, f, bw, bh, X, Y);
          return;
        }
        for (int64_t k = 0; k < bh; ++k) {
          uint32_t* dp = d.Row(static_cast<int32_t>(Y + k)) + X;
          const uint32_t* sp = source.Row(static_cast<int32_t>(f + k)) + o;
#if defined(__SSE2__)
          const __m128i sv = Load(sp);
          const __m128i keyed = _mm_cmpeq_epi32(sv, key4);
          // Blocks land all over the destination: a block without the key is stored without reading its place first,
          // and the store's miss then holds nothing up.
          Store(dp, _mm_movemask_epi8(keyed) == 0 ? sv : Select(keyed, Load(dp), sv));
#else
          for (int i = 0; i < 4; ++i)
            if (sp[i] != key) dp[i] = sp[i];
#endif
        }
        return;
      }
      // The copy onto itself and the blend in one pass, when the block's old and new places do not partly overlap.
      const bool apart = (X == o && Y == f) || X >= o + 4 || X + 4 <= o || Y >= f + bh || Y + bh <= f;
      if (!whole || !apart) {
        CopyThenBlendBlock(s, d, sourcePicture, source, o, f, bw, bh, X, Y, p, q);
        return;
      }
      for (int64_t k = 0; k < bh; ++k) {
        uint32_t* dp = d.Row(static_cast<int32_t>(Y + k)) + X;
        const uint32_t* bp = d.Row(static_cast<int32_t>(f + k)) + o;
        const uint32_t* sp = source.Row(static_cast<int32_t>(f + k)) + o;
#if defined(__SSE2__)
        Store(dp, DropAlpha(ByHalves(half, Load(bp), Load(sp))));
#else
        for (int i = 0; i < 4; ++i) dp[i] = BlendPixel(bp[i], sp[i], p, q);
#endif
      }
    };
    int64_t c = 0;
#if defined(__x86_64__)
    if (placed >= 8) {
      // Where a block lands is all but random: which of eight land wholly inside, and which touch the destination at
      // all, are worked out side by side, and only the touching ones are walked, in order, without a guess per block.
      const int64_t groups = placed / 8;
      LandingMasksAvx2(rowX.data(), rowY.data(), groups, d.width, d.height, static_cast<int32_t>(bh),
                       rowsInside ? wholeEnd : 0, inside.data(), touching.data());
      for (int64_t g = 0; g < groups; ++g) {
        const uint32_t whole = inside[static_cast<size_t>(g)];
        for (uint32_t m = touching[static_cast<size_t>(g)]; m != 0; m &= m - 1) {
          const int lane = __builtin_ctz(m);
          const size_t at = static_cast<size_t>(8 * g + lane);
          const int64_t o = 4 * static_cast<int64_t>(at);
          const int32_t X = rowX[at], Y = rowY[at];
          // The other blocks' copy onto itself and blend go in one pass when their places do not partly overlap.
          if (!((whole >> lane) & 1) ||
              (!fine && !((X == o && Y == f) || X >= o + 4 || X + 4 <= o || Y >= f + bh || Y + bh <= f))) {
            drawBlock(o, X, Y);
            continue;
          }
          for (int64_t k = 0; k < bh; ++k) {
            uint32_t* dp = d.Row(Y + static_cast<int32_t>(k)) + X;
            const __m128i sv = Load(source.Row(static_cast<int32_t>(f + k)) + o);
            if (fine) {
              const __m128i keyed = _mm_cmpeq_epi32(sv, key4);
              Store(dp, _mm_movemask_epi8(keyed) == 0 ? sv : Select(keyed, Load(dp), sv));
            } else {
              Store(dp, DropAlpha(ByHalves(half, Load(d.Row(static_cast<int32_t>(f + k)) + o), sv)));
            }
          }
        }
      }
      c = 8 * groups;
    }
#endif
    for (int64_t o = 4 * c; o < w; o += 4, ++c) {
      int64_t X, Y;
      if (c < placed) {
        X = rowX[static_cast<size_t>(c)];
        Y = rowY[static_cast<size_t>(c)];
      } else {
        place(blockRow, o, c, X, Y);
      }
      drawBlock(o, X, Y);
    }
  }
  return 0;
}

}  // namespace transition_detail
