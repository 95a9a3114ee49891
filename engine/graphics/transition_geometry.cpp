// Transition families that move pixels through geometry or a mask: swirls, waves, ripple, mask wipes, zooms, soft,
// diagonal and tile wipes (codes 16-18, 22-25, 32-36, 40-59, 62-67, 69-72, 74-79).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/transition_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace transition_detail {

namespace {

using E = TransitionEffect;

// One row of a swirl as the vector loop needs it. Every value is checked to fit 32-bit lanes before it is used.
struct SwirlRow {
  const int32_t* distanceRow;   // the distance table's row for this row's offset
  const int32_t* columnOffset;  // |j - cx| per column
  const int32_t* scaledColumn;  // u per column
  const int32_t* cosine;
  const uint32_t* source;
  int32_t sourceWidth, sourceHeight, sourcePitch;
  int32_t corner, k, cx, cy, v;
  uint32_t* dp;
  uint32_t* mirror;     // the row at the opposite offset from the centre (same distances, -v), or null
  bool copy;            // Swirl: the source colour; else the weighted mix
  uint32_t destWeight;  // of the mix; the source weighs 256 minus it
};

#if defined(__x86_64__)
// The AVX2 helpers are inlined into AVX2 functions only, so the wider return type never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// floor(a * b / 65536) per 32-bit lane, from the full 64-bit products (the results fit 32 bits).
__attribute__((target("avx2"))) inline __m256i MulShift16(__m256i a, __m256i b) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 16);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 16);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// Eight pixels of one row from their angles' cosines and sines.
__attribute__((target("avx2"))) inline void SwirlPixels8(const SwirlRow& r, uint32_t* dp, __m256i u, __m256i v,
                                                         __m256i c, __m256i sn) {
  const __m256i minusOne = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(kColourMask));
  const __m256i column =
      _mm256_sub_epi32(_mm256_add_epi32(MulShift16(u, c), _mm256_set1_epi32(r.cx)), MulShift16(v, sn));
  const __m256i row = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(r.cy), MulShift16(v, c)), MulShift16(u, sn));
  const __m256i inside =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(column, minusOne), _mm256_cmpgt_epi32(row, minusOne)),
                       _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(r.sourceWidth), column),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(r.sourceHeight), row)));
  if (_mm256_testz_si256(inside, inside)) return;
  const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(row, _mm256_set1_epi32(r.sourcePitch)), column);
  const __m256i sp = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(r.source), index, inside, 4);
  const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
  __m256i out;
  if (r.copy) {
    out = _mm256_or_si256(_mm256_and_si256(sp, colour), _mm256_andnot_si256(colour, dv));
  } else {
    // (D dw + S sw) >> 8 per channel in 16-bit lanes; the sum stays below 65536.
    const __m256i dw = _mm256_set1_epi16(static_cast<int16_t>(r.destWeight));
    const __m256i sw = _mm256_set1_epi16(static_cast<int16_t>(256 - r.destWeight));
    const __m256i low = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), dw),
                                                           _mm256_mullo_epi16(_mm256_unpacklo_epi8(sp, zero), sw)),
                                          8);
    const __m256i high = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), dw),
                                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(sp, zero), sw)),
                                           8);
    out = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(low, high), colour), _mm256_andnot_si256(colour, dv));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), _mm256_blendv_epi8(dv, out, inside));
}

// Eight pixels at a time of the scalar loop's arithmetic, for the row and its mirror, which share every distance
// and so every angle; returns how many columns it did.
__attribute__((target("avx2"))) int32_t SwirlRowAvx2(const SwirlRow& r, int32_t columns) {
  const __m256i corner = _mm256_set1_epi32(r.corner), k = _mm256_set1_epi32(r.k);
  const __m256i v = _mm256_set1_epi32(r.v), mirrorV = _mm256_set1_epi32(-r.v);
  const __m256i turn = _mm256_set1_epi32(511), quarter = _mm256_set1_epi32(128);
  const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  int32_t j = 0;
  for (; j + 8 <= columns; j += 8) {
    // Distances by |j - cx|: read straight on the right of the centre, backwards on its left.
    __m256i g;
    if (j >= r.cx) {
      g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.distanceRow + (j - r.cx)));
    } else if (j + 7 < r.cx) {
      g = _mm256_permutevar8x32_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.distanceRow + (r.cx - j - 7))), reversed);
    } else {
      const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columnOffset + j));
      g = _mm256_i32gather_epi32(r.distanceRow, offsets, 4);
    }
    const __m256i t = _mm256_mullo_epi32(_mm256_srai_epi32(_mm256_sub_epi32(corner, g), 16), k);
    const __m256i a = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), _mm256_srai_epi32(t, 7)), turn);
    const __m256i c = _mm256_i32gather_epi32(r.cosine, a, 4);
    const __m256i sn = _mm256_i32gather_epi32(r.cosine, _mm256_and_si256(_mm256_sub_epi32(a, quarter), turn), 4);
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.scaledColumn + j));
    SwirlPixels8(r, r.dp + j, u, v, c, sn);
    if (r.mirror) SwirlPixels8(r, r.mirror + j, u, mirrorV, c, sn);
  }
  return j;
}
#endif

}  // namespace

int32_t Swirl(const Step& s, TransitionEffect code) {
  const TransitionTables* tables = EnsureTransitionTables();
  if (!tables) return 0;
  const bool twist = code == E::Twist;
  const int64_t l = s.level;
  if (l <= 0) return 0;
  if (l >= (twist ? 255 : 256)) {
    Finished(s);
    return 0;
  }
  const bool forward = s.direction == 0;
  Picture* source = s.nw;
  int64_t k = 2 * (255 - l);
  int64_t scale = 0;  // 0: offsets unscaled; else offsets x 256 / scale
  if (!twist) {
    Keyed(s.dst, forward ? s.nw : s.old, s.x, s.y, s.w, s.h, s.x, s.y);
    source = forward ? s.old : s.nw;
    k = forward ? 2 * l : 2 * (256 - l);
    scale = forward ? 256 - l : l;
  }
  const Surface d = SurfaceOf(s.dst), src = SurfaceOf(source);
  if (d.Empty() || src.Empty()) return 0;
  const int32_t columns = std::min(std::max(s.w, 0), d.width), rows = std::min(std::max(s.h, 0), d.height);
  if (columns <= 0 || rows <= 0) return 0;
  const int64_t cx = s.w / 2, cy = s.h / 2;
  const int64_t corner = Dist(*tables, cy, cx);
  std::vector<int64_t> scaledColumn(static_cast<size_t>(columns));
  std::vector<int32_t> scaledColumn32(static_cast<size_t>(columns));
  std::vector<int32_t> columnOffset(static_cast<size_t>(columns));
  bool columnsInTable = true;
  // The vector loop works in 32-bit lanes: offsets below 2^24 keep every product with a cosine within 64 bits and
  // every shifted product, position and source index within 32.
  constexpr int64_t kLaneLimit = int64_t{1} << 24;
  bool fitsLanes = corner < (int64_t{1} << 30) && int64_t{src.height} * src.pitch < (int64_t{1} << 31) &&
                   cx < kLaneLimit && cy < kLaneLimit;
  for (int32_t j = 0; j < columns; ++j) {
    scaledColumn[j] = scale ? (j - cx) * 256 / scale : j - cx;
    scaledColumn32[j] = static_cast<int32_t>(scaledColumn[j]);
    columnOffset[j] = static_cast<int32_t>(j - cx < 0 ? cx - j : j - cx);
    columnsInTable = columnsInTable && columnOffset[j] < TransitionTables::kDistColumns;
    fitsLanes = fitsLanes && scaledColumn[j] > -kLaneLimit && scaledColumn[j] < kLaneLimit;
  }
  // The vector loop reads its eight source pixels before it writes: only for a source apart from the destination.
  const bool sharesPixels =
      d.pixels < src.pixels + src.height * src.pitch && src.pixels < d.pixels + d.height * d.pitch;
  const bool vector = cpu::UseAvx2() && fitsLanes && columnsInTable && !sharesPixels;
  // SwirlFade weighs the destination by L going forward; Twist weighs the source by L.
  const uint32_t dw = twist     ? static_cast<uint32_t>(256 - l)
                      : forward ? static_cast<uint32_t>(l)
                                : static_cast<uint32_t>(256 - l);
  const uint32_t sw = 256 - dw;
  auto distanceRowOf = [&](int64_t e) -> const int32_t* {
    const int64_t rowOffset = e < 0 ? -e : e;
    return columnsInTable && rowOffset < TransitionTables::kDistRows ? tables->distance[rowOffset] : nullptr;
  };
  auto vOf = [&](int64_t e) { return scale ? e * 256 / scale : e; };
  // A row above the centre takes its mirror below along when the vector loop can do both.
  auto pairs = [&](int32_t i) {
    const int64_t e = i - cy, v = vOf(e);
    return vector && e < 0 && 2 * cy - i < rows && distanceRowOf(e) && v > -kLaneLimit && v < kLaneLimit;
  };
  // The scalar loop, from column j of row i on.
  auto rowTail = [&](int32_t i, int32_t j) {
    const int64_t e = i - cy;
    const int64_t v = vOf(e);
    uint32_t* dp = d.Row(i);
    const int32_t* distanceRow = distanceRowOf(e);
    for (; j < columns; ++j) {
      const int64_t g = distanceRow ? distanceRow[columnOffset[j]] : Dist(*tables, e, j - cx);
      const int64_t t = ((corner - g) >> 16) * k;
      // t is never negative (no pixel lies further out than the corner, k >= 0), so the remainder is a mask.
      const int64_t a = (512 - ((t >> 7) & 511)) & 511;
      const int64_t c = Cos(*tables, a), sn = Sin(*tables, a);
      const int64_t u = scaledColumn[j];
      const int64_t column = ((u * c) >> 16) + cx - ((v * sn) >> 16);
      const int64_t row = cy + ((v * c) >> 16) + ((u * sn) >> 16);
      if (!src.Contains(column, row)) continue;
      const uint32_t sp = src.At(static_cast<int32_t>(column), static_cast<int32_t>(row));
      const uint32_t dv = dp[j];
      if (code == E::Swirl) {
        dp[j] = WithAlphaOf(sp, dv);
        continue;
      }
      // Red and blue share one multiply: each weighted sum is below 65536, so neither spills into the other.
      const uint32_t redBlue = (((dv & 0xFF00FF) * dw + (sp & 0xFF00FF) * sw) >> 8) & 0xFF00FF;
      const uint32_t green = ((((dv >> 8) & 0xFF) * dw + ((sp >> 8) & 0xFF) * sw) & 0xFF00);
      dp[j] = redBlue | green | (dv & ~kColourMask);
    }
  };
  for (int32_t i = 0; i < rows; ++i) {
    const int64_t e = i - cy;
    if (e > 0 && 2 * cy - i >= 0 && pairs(static_cast<int32_t>(2 * cy - i))) continue;  // done with its mirror
    int32_t j = 0;
#if defined(__x86_64__)
    const int64_t v = vOf(e);
    const int32_t* distanceRow = distanceRowOf(e);
    if (vector && distanceRow && v > -kLaneLimit && v < kLaneLimit) {
      const bool paired = pairs(i);
      const SwirlRow row{distanceRow,
                         columnOffset.data(),
                         scaledColumn32.data(),
                         tables->cosine,
                         src.pixels,
                         src.width,
                         src.height,
                         static_cast<int32_t>(src.pitch),
                         static_cast<int32_t>(corner),
                         static_cast<int32_t>(k),
                         static_cast<int32_t>(cx),
                         static_cast<int32_t>(cy),
                         static_cast<int32_t>(v),
                         d.Row(i),
                         paired ? d.Row(static_cast<int32_t>(2 * cy - i)) : nullptr,
                         code == E::Swirl,
                         dw};
      j = SwirlRowAvx2(row, columns);
      if (paired) rowTail(static_cast<int32_t>(2 * cy - i), j);
    }
#endif
    rowTail(i, j);
  }
  return 0;
}

int32_t Wave(const Step& s, TransitionEffect code) {
  const TransitionTables* tables = EnsureTransitionTables();
  if (!tables) return 0;
  const int64_t l = s.level;
  const bool fades = code == E::WaveFade || code == E::WaveFadeAlt;
  if (fades && l >= 256) {  // past the end the fading waves show the finished picture
    Finished(s);
    return 0;
  }
  if (fades && code == E::WaveFadeAlt && IsEmpty(s.old)) return 0;
  for (int64_t i = 0; i < s.h; ++i) {
    const int64_t rowAt = s.y + i;
    switch (code) {
      case E::Wave:
      case E::WaveAlt: {
        const int64_t phase = code == E::Wave ? i : i + 256;
        const int64_t X = s.x + ((Cos(*tables, phase) * (255 - l) * 2) >> 16);
        Keyed(s.dst, s.nw, 0, i, s.w, 1, X, rowAt);
        break;
      }
      case E::WaveFade: {
        const int64_t X = s.x + (((255 - l) * Cos(*tables, (i & 63) * 8)) >> 16);
        if (s.old) Keyed(s.dst, s.old, 0, i, 800, 1, X, rowAt);
        if (l != 0) {
          Opaque(s.dst, s.dst, 0, i, 800, 1, X, rowAt);
          Blend(s.dst, s.nw, 0, i, 800, 1, X, rowAt, static_cast<int32_t>(255 - l), static_cast<int32_t>(l));
        }
        break;
      }
      default: {  // WaveFadeAlt
        const int64_t q = l * Cos(*tables, (i & 63) * 8);
        const int64_t X = s.x + (q >> 16);
        Keyed(s.dst, s.nw, s.x, rowAt, q < 0 ? s.w : X - s.x, 1, s.x, rowAt);
        Keyed(s.dst, s.nw, 0, i, 800, 1, X, rowAt);
        const int64_t v = 255 - l * l / 256;
        if (v != 0) {
          Opaque(s.dst, s.dst, 0, i, 800, 1, X, rowAt);
          Blend(s.dst, s.old, 0, i, 800, 1, X, rowAt, static_cast<int32_t>(255 - v), static_cast<int32_t>(v));
        }
        break;
      }
    }
  }
  return 0;
}

namespace {

// The ripple's geometry per offset (|dy| <= 300, |dx| <= 400) from (400, 300), one word each: bits 0-9 hold
// m = floor(sqrt(dy^2 + dx^2) + 1); for each amplitude a = 0-7, bits 10 + 3a hold |dy| x a / m and bits 34 + 3a hold
// |dx| x a / m (both below 7, since |dy| and |dx| are below m). The displacements then need no division.
const uint64_t* RippleGeometry() {
  static const std::unique_ptr<uint64_t[]> table = [] {
    auto t = std::make_unique<uint64_t[]>(301 * 401);
    for (uint64_t dy = 0; dy <= 300; ++dy) {
      for (uint64_t dx = 0; dx <= 400; ++dx) {
        const uint64_t m = static_cast<uint64_t>(std::floor(std::sqrt(static_cast<double>(dy * dy + dx * dx)) + 1));
        uint64_t cell = m;
        for (uint64_t a = 0; a < 8; ++a) cell |= (dy * a / m) << (10 + 3 * a) | (dx * a / m) << (34 + 3 * a);
        t[dy * 401 + dx] = cell;
      }
    }
    return t;
  }();
  return table.get();
}

#if defined(__x86_64__)
// Eight pixels at a time of row i of the ripple, for columns [j, end) while eight remain; new covers the reach. The
// distance comes from a single-precision square root, whose floor is exact below 2^24 (no root of a non-square lies
// within 1/1024 of an integer there); the quotients from a single-precision division, which cannot round across an
// integer when the divisor is below 2^12. Returns the first column not done.
// The fade and the light of eight pixels whose displaced new pixels and vertical displacements are known.
__attribute__((target("avx2"))) inline void RippleMix8(uint32_t* dp, const uint32_t* op, __m256i nv, __m256i oy,
                                                       uint32_t level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i oldWeight = _mm256_set1_epi16(static_cast<int16_t>(256 - level));
  const __m256i newWeight = _mm256_set1_epi16(static_cast<int16_t>(level));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(~kColourMask));
  const __m256i ov = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(op));
  const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
  // The light 2 oy in both 16-bit halves of each pixel's word, then spread over the pixel's four channel lanes.
  const __m256i light32 = _mm256_and_si256(_mm256_add_epi32(oy, oy), _mm256_set1_epi32(0xFFFF));
  const __m256i light = _mm256_or_si256(light32, _mm256_slli_epi32(light32, 16));
  const __m256i low = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(ov, zero), oldWeight), 8),
                       _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(nv, zero), newWeight), 8)),
      _mm256_unpacklo_epi32(light, light));
  const __m256i high = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(ov, zero), oldWeight), 8),
                       _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(nv, zero), newWeight), 8)),
      _mm256_unpackhi_epi32(light, light));
  const __m256i out = _mm256_packus_epi16(low, high);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp),
                      _mm256_or_si256(_mm256_andnot_si256(alpha, out), _mm256_and_si256(alpha, dv)));
}

// Eight pixels at a time of row i of the ripple, for columns [j, end) while eight remain; new covers the reach. The
// distance comes from a single-precision square root, whose floor is exact below 2^24 (no root of a non-square lies
// within 1/1024 of an integer there); the quotients from a single-precision division, which cannot round across an
// integer when the divisor is below 2^12. Row 600 - i (mirrorDp/mirrorOp, when given) has the same distances and
// amplitudes, the same sideways and the opposite vertical displacement (the quotients truncate toward zero), so it is
// done in the same pass. Returns the first column not done.
__attribute__((target("avx2"))) int32_t RippleRowAvx2(uint32_t* dp, const uint32_t* op, uint32_t* mirrorDp,
                                                      const uint32_t* mirrorOp, const uint32_t* nw, int32_t nwPitch,
                                                      int32_t i, int32_t j, int32_t end, const int32_t* amplitude,
                                                      uint32_t level) {
  const __m256i dy2 = _mm256_set1_epi32((i - 300) * (i - 300));
  const __m256 dyF = _mm256_set1_ps(static_cast<float>(i - 300));
  const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  const __m256i columnMax = _mm256_set1_epi32(792), rowMax = _mm256_set1_epi32(592);
  const __m256i pitch = _mm256_set1_epi32(nwPitch), row0 = _mm256_set1_epi32(i),
                mirrorRow0 = _mm256_set1_epi32(600 - i);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (; j + 8 <= end; j += 8) {
    const __m256i column0 = _mm256_add_epi32(_mm256_set1_epi32(j), steps);
    const __m256i dx = _mm256_sub_epi32(column0, _mm256_set1_epi32(400));
    const __m256i squared = _mm256_add_epi32(dy2, _mm256_mullo_epi32(dx, dx));
    const __m256i m = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(squared))), one);
    const __m256i amp = _mm256_i32gather_epi32(amplitude, m, 4);
    const __m256 ampF = _mm256_cvtepi32_ps(amp), mF = _mm256_cvtepi32_ps(m);
    // Products below 2^12 in magnitude: exact in single precision, and so are the truncated quotients.
    const __m256i oy = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(dyF, ampF), mF));
    const __m256i ox = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(dx), ampF), mF));
    const __m256i column = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(column0, ox), zero), columnMax);
    const __m256i row = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(row0, oy), zero), rowMax);
    const __m256i nv = _mm256_i32gather_epi32(reinterpret_cast<const int*>(nw),
                                              _mm256_add_epi32(_mm256_mullo_epi32(row, pitch), column), 4);
    RippleMix8(dp + j, op + j, nv, oy, level);
    if (mirrorDp) {
      const __m256i mirrorOy = _mm256_sub_epi32(zero, oy);
      const __m256i mirrorRow =
          _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(mirrorRow0, mirrorOy), zero), rowMax);
      const __m256i mirrorNv = _mm256_i32gather_epi32(
          reinterpret_cast<const int*>(nw), _mm256_add_epi32(_mm256_mullo_epi32(mirrorRow, pitch), column), 4);
      RippleMix8(mirrorDp + j, mirrorOp + j, mirrorNv, mirrorOy, level);
    }
  }
  return j;
}
#endif

}  // namespace

int32_t Ripple(const Step& s) {
  const TransitionTables* tables = EnsureTransitionTables();
  if (!tables) return 0;
  if (s.level <= 0) return 0;
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw), old = SurfaceOf(s.old);
  Region region(800, 600);
  region.Within(d, 0, 0).Within(old, 0, 0);
  if (region.Empty() || nw.Empty()) return 0;
  const uint64_t* geometry = RippleGeometry();
  const uint32_t level = static_cast<uint32_t>(s.level);
  const int32_t front = 8 * s.level + 16;
  // The amplitude depends only on the distance (at most 501 on the screen, so the cap at 512 never acts) and the
  // level: (512 - m) x (q >> 13) / 512, from -7 to 7.
  int32_t amplitude[1024] = {};
  for (int32_t m = 0; m <= 512; ++m) {
    const int32_t q = tables->cosine[((m - front) * 8) & 511];
    amplitude[m] = (512 - m) * (q >> 13) / 512;
  }
  const bool newCoversReach = nw.width > 792 && nw.height > 592;
  // The vector loop reads eight displaced pixels of new before it writes eight: only when new is not the destination.
  const bool vector =
      cpu::UseAvx2() && (nw.pixels >= d.pixels + d.height * d.pitch || d.pixels >= nw.pixels + nw.height * nw.pitch);
  for (int32_t i = region.rowBegin; i < region.rowEnd; ++i) {
    const int32_t dy = i - 300, dySign = dy >> 31;
    const uint64_t* geometryRow = geometry + (dy < 0 ? -dy : dy) * 401;
    uint32_t* dp = d.Row(i);
    const uint32_t* op = old.Row(i);
    // Where the displaced pixel of new lands, and the light of the pixel (2 x oy).
    auto displaced = [&](int32_t j, uint32_t& nv, int32_t& light) {
      const int32_t dx = j - 400, dxSign = dx >> 31;
      const uint64_t cell = geometryRow[dx < 0 ? -dx : dx];
      const int32_t amp = amplitude[cell & 1023];
      const int32_t ampSign = amp >> 31, a = (amp ^ ampSign) - ampSign;
      // Quotients truncate toward zero: the magnitude from the table, the sign of the product.
      const int32_t ySign = ampSign ^ dySign, xSign = ampSign ^ dxSign;
      const int32_t oy = (static_cast<int32_t>((cell >> (10 + 3 * a)) & 7) ^ ySign) - ySign;
      const int32_t ox = (static_cast<int32_t>((cell >> (34 + 3 * a)) & 7) ^ xSign) - xSign;
      const int32_t column = std::clamp(j + ox, 0, 792), row = std::clamp(i + oy, 0, 592);
      light = 2 * oy;
      if (!newCoversReach && (column >= nw.width || row >= nw.height)) return false;
      nv = nw.At(column, row);
      return true;
    };
    int32_t j = region.columnBegin;
#if defined(__x86_64__)
    if (newCoversReach && vector) {
      // A row below the centre whose mirror above was drawn with it; the mirror above takes it along.
      const int32_t mirror = 600 - i;
      const bool paired = mirror != i && mirror >= region.rowBegin && mirror < region.rowEnd;
      if (paired && i > 300) {
        j += (region.columnEnd - j) / 8 * 8;
      } else {
        j = RippleRowAvx2(dp, op, paired ? d.Row(mirror) : nullptr, paired ? old.Row(mirror) : nullptr, nw.pixels,
                          static_cast<int32_t>(nw.pitch), i, j, region.columnEnd, amplitude, level);
      }
    }
#endif
#if defined(__SSE2__)
    if (newCoversReach) {
      // Four pixels at a time: D_c = clamp(2 oy + (O_c (256 - L) >> 8) + (N_c L >> 8)), by the saturating pack.
      const __m128i zero = _mm_setzero_si128();
      const __m128i oldWeight = _mm_set1_epi16(static_cast<int16_t>(256 - level));
      const __m128i newWeight = _mm_set1_epi16(static_cast<int16_t>(level));
      const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
      for (; j + 4 <= region.columnEnd; j += 4) {
        uint32_t n[4];
        int32_t light[4];
        for (int k = 0; k < 4; ++k) displaced(j + k, n[k], light[k]);
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n));
        const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + j));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + j));
        auto half = [&](__m128i o16, __m128i n16, __m128i lit) {
          const __m128i faded = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(o16, oldWeight), 8),
                                              _mm_srli_epi16(_mm_mullo_epi16(n16, newWeight), 8));
          return _mm_add_epi16(faded, lit);
        };
        const __m128i litLo = _mm_set_epi16(static_cast<int16_t>(light[1]), static_cast<int16_t>(light[1]),
                                            static_cast<int16_t>(light[1]), static_cast<int16_t>(light[1]),
                                            static_cast<int16_t>(light[0]), static_cast<int16_t>(light[0]),
                                            static_cast<int16_t>(light[0]), static_cast<int16_t>(light[0]));
        const __m128i litHi = _mm_set_epi16(static_cast<int16_t>(light[3]), static_cast<int16_t>(light[3]),
                                            static_cast<int16_t>(light[3]), static_cast<int16_t>(light[3]),
                                            static_cast<int16_t>(light[2]), static_cast<int16_t>(light[2]),
                                            static_cast<int16_t>(light[2]), static_cast<int16_t>(light[2]));
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(nv, zero), litLo),
                                             half(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(nv, zero), litHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + j),
                         _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv)));
      }
    }
#endif
    for (; j < region.columnEnd; ++j) {
      uint32_t nv;
      int32_t light;
      if (!displaced(j, nv, light)) continue;
      const uint32_t ov = op[j];
      // (O * (256 - L) >> 8) + (N * L >> 8) per channel, two channels per multiply; the sum never passes 255.
      const uint32_t faded = ((((ov & 0xFF00FF) * (256 - level)) >> 8) & 0xFF00FF) +
                             ((((ov >> 8) & 0xFF) * (256 - level)) & 0xFF00) +
                             ((((nv & 0xFF00FF) * level) >> 8) & 0xFF00FF) + ((((nv >> 8) & 0xFF) * level) & 0xFF00);
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= static_cast<uint32_t>(std::clamp(light + static_cast<int32_t>(Channel(faded, shift)), 0, 255)) << shift;
      }
      dp[j] = WithAlphaOf(out, dp[j]);
    }
  }
  return 0;
}

namespace {

// The pictures of a mask wipe, clipped together; false when the mask is missing or smaller than the rectangle.
struct MaskWipeArea {
  Surface d, nw, old, mask;
  Region region{0, 0};
  bool Prepare(const Step& s) {
    mask = SurfaceOf(TransitionMask);
    if (mask.Empty() || mask.width < s.w || mask.height < s.h) return false;
    d = SurfaceOf(s.dst);
    nw = SurfaceOf(s.nw);
    old = SurfaceOf(s.old);
    region = Region(s.w, s.h);
    region.Within(d, s.x, s.y).Within(nw, s.x, s.y).Within(old, s.x, s.y).Within(mask, s.x, s.y);
    return !region.Empty();
  }
};

}  // namespace

int32_t MaskWipe(const Step& s) {
  MaskWipeArea area;
  if (!area.Prepare(s)) return 0;
  // W[k] = clamp(4 * (d - (256 - k)), 0, 255): 0 until the threshold, then a 64-step ramp, then 255.
  const int32_t d = static_cast<int32_t>(int64_t{s.level} * 320 / 256);
  const int32_t base = std::clamp(d - 256, -1024, 1024);
  auto weight = [base](uint32_t m) { return std::clamp(4 * (static_cast<int32_t>(m) + base), 0, 255); };
  const Region& r = area.region;
  const int32_t count = r.columnEnd - r.columnBegin;
  for (int32_t j = r.rowBegin; j < r.rowEnd; ++j) {
    const int32_t row = s.y + j, column = s.x + r.columnBegin;
    uint32_t* dp = area.d.Row(row) + column;
    const uint32_t* np = area.nw.Row(row) + column;
    const uint32_t* op = area.old.Row(row) + column;
    const uint32_t* mp = area.mask.Row(row) + column;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i blue = _mm_set1_epi32(0xFF);
    const __m128i base32 = _mm_set1_epi32(base);
    const __m128i top = _mm_set1_epi16(255);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
    for (; i + 4 <= count; i += 4) {
      const __m128i mv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mp + i)), blue);
      const __m128i w32 = _mm_slli_epi32(_mm_add_epi32(mv, base32), 2);
      __m128i w16 = _mm_packs_epi32(w32, w32);
      w16 = _mm_min_epi16(_mm_max_epi16(w16, zero), top);
      const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
      const __m128i wLo = _mm_unpacklo_epi32(pairs, pairs), wHi = _mm_unpackhi_epi32(pairs, pairs);
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i));
      // O + floor((N - O) * W / 256) == (O * (256 - W) + N * W) >> 8, and that sum stays below 65536.
      auto half = [&](__m128i o16, __m128i n16, __m128i w) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(o16, _mm_sub_epi16(full, w)), _mm_mullo_epi16(n16, w));
        return _mm_srli_epi16(sum, 8);
      };
      const __m128i lo = half(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(nv, zero), wLo);
      const __m128i hi = half(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(nv, zero), wHi);
      const __m128i out = _mm_packus_epi16(lo, hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i),
                       _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dv)));
    }
#endif
    for (; i < count; ++i) {
      const int32_t w = weight(mp[i] & 0xFF);
      const uint32_t ov = op[i], nv = np[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t oc = static_cast<int32_t>(Channel(ov, shift)), nc = static_cast<int32_t>(Channel(nv, shift));
        out |= static_cast<uint32_t>(oc + (((nc - oc) * w) >> 8)) << shift;
      }
      dp[i] = WithAlphaOf(out, dp[i]);
    }
  }
  return 0;
}

namespace {

#if defined(__x86_64__)
// The rule wipe's four-pixel loop eight pixels at a time, for levels 0-255; returns the first pixel not done.
__attribute__((target("avx2"))) int32_t RuleWipeRowAvx2(uint32_t* dp, const uint32_t* np, const uint32_t* op,
                                                        const uint32_t* mp, int32_t count, int32_t level,
                                                        int32_t levelTerm) {
  const __m256i zero = _mm256_setzero_si256(), blue = _mm256_set1_epi32(0xFF);
  const __m256i level32 = _mm256_set1_epi32(level), term32 = _mm256_set1_epi32(levelTerm);
  const __m256i full32 = _mm256_set1_epi32(256), top32 = _mm256_set1_epi32(255), full16 = _mm256_set1_epi16(256);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int32_t>(~kColourMask));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i mv = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mp + i)), blue);
    const __m256i m = _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(mv, level32), 8), term32);
    const __m256i untouched = _mm256_cmpeq_epi32(m, zero);
    const __m256i whole = _mm256_cmpgt_epi32(m, top32);
    const __m256i w32 = _mm256_min_epi32(m, full32);
    const __m256i w = _mm256_or_si256(w32, _mm256_slli_epi32(w32, 16));  // the weight in both 16-bit halves
    const __m256i wLo = _mm256_unpacklo_epi32(w, w), wHi = _mm256_unpackhi_epi32(w, w);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + i));
    const __m256i nv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(np + i));
    const __m256i ov = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(op + i));
    const __m256i low = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(ov, zero), _mm256_sub_epi16(full16, wLo)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(nv, zero), wLo)),
        8);
    const __m256i high = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(ov, zero), _mm256_sub_epi16(full16, wHi)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(nv, zero), wHi)),
        8);
    const __m256i mixed = _mm256_packus_epi16(low, high);
    __m256i out = _mm256_or_si256(_mm256_andnot_si256(alphaMask, mixed), _mm256_and_si256(alphaMask, dv));
    out = _mm256_blendv_epi8(out, nv, whole);
    out = _mm256_blendv_epi8(out, dv, untouched);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + i), out);
  }
  return i;
}
#endif

}  // namespace

int32_t RuleWipe(const Step& s) {
  MaskWipeArea area;
  if (!area.Prepare(s)) return 0;
  const int64_t l = s.level;
  const int64_t levelTerm = (l * l) >> 8;  // A[L]
  const Region& r = area.region;
  const int32_t count = r.columnEnd - r.columnBegin;
  for (int32_t j = r.rowBegin; j < r.rowEnd; ++j) {
    const int32_t row = s.y + j, first = s.x + r.columnBegin;
    uint32_t* dp = area.d.Row(row) + first;
    const uint32_t* np = area.nw.Row(row) + first;
    const uint32_t* op = area.old.Row(row) + first;
    const uint32_t* mp = area.mask.Row(row) + first;
    int32_t i = 0;
#if defined(__x86_64__)
    if (l >= 0 && l <= 255 && cpu::UseAvx2())
      i = RuleWipeRowAvx2(dp, np, op, mp, count, static_cast<int32_t>(l), static_cast<int32_t>(levelTerm));
#endif
#if defined(__SSE2__)
    if (l >= 0 && l <= 255) {  // m = A[M] + A[L] then stays within 0-509, in 16-bit lanes
      const __m128i zero = _mm_setzero_si128();
      const __m128i blue = _mm_set1_epi32(0xFF);
      const __m128i level16 = _mm_set1_epi16(static_cast<int16_t>(l));
      const __m128i term16 = _mm_set1_epi16(static_cast<int16_t>(levelTerm));
      const __m128i full = _mm_set1_epi16(256);
      const __m128i top = _mm_set1_epi16(255);
      const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
      for (; i + 4 <= count; i += 4) {
        const __m128i mv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mp + i)), blue);
        const __m128i m16 = _mm_packs_epi32(mv, mv);  // lanes 0-3 (and again 4-7)
        const __m128i m = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(m16, level16), 8), term16);
        const __m128i untouched = _mm_unpacklo_epi16(_mm_cmpeq_epi16(m, zero), _mm_cmpeq_epi16(m, zero));
        const __m128i whole = _mm_unpacklo_epi16(_mm_cmpgt_epi16(m, top), _mm_cmpgt_epi16(m, top));
        const __m128i w16 = _mm_min_epi16(m, full);
        const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
        const __m128i wLo = _mm_unpacklo_epi32(pairs, pairs), wHi = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
        const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
        const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(op + i));
        // O + floor((N - O) * m / 256) == (O * (256 - m) + N * m) >> 8 for 0 < m < 256.
        auto half = [&](__m128i o16, __m128i n16, __m128i w) {
          return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(o16, _mm_sub_epi16(full, w)), _mm_mullo_epi16(n16, w)),
                                8);
        };
        const __m128i mixed = _mm_packus_epi16(half(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(nv, zero), wLo),
                                               half(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(nv, zero), wHi));
        __m128i out = _mm_or_si128(_mm_andnot_si128(alphaMask, mixed), _mm_and_si128(alphaMask, dv));
        out = _mm_or_si128(_mm_and_si128(whole, nv), _mm_andnot_si128(whole, out));
        out = _mm_or_si128(_mm_and_si128(untouched, dv), _mm_andnot_si128(untouched, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), out);
      }
    }
#endif
    for (; i < count; ++i) {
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
  }
  return 0;
}

int32_t Zoom(const Step& s, TransitionEffect code) {
  const int64_t l = s.level, w = s.w, h = s.h;
  if (code == E::ZoomOut) {
    Keyed(s.dst, s.nw, s.x, s.y, w, h, s.x, s.y);
    const int64_t W = ((255 - l) * w) >> 8, H = ((255 - l) * h) >> 8;
    if (W != 0 && H != 0) KeyedScaled(s.dst, s.old, s.sx, s.sy, w, h, w / 2 - W / 2, h / 2 - H / 2, W, H);
    return 0;
  }
  if (w * l <= 255 || h * l <= 255) return 0;
  const int64_t W = (w * l) >> 8, H = (h * l) >> 8;
  const int64_t atX = w / 2 - W / 2, atY = h / 2 - H / 2;
  if (code == E::ZoomIn) {
    KeyedScaled(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY, W, H);
  } else if (l >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY);
  } else {
    BlendScaled(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY, W, H, static_cast<int32_t>(255 - l), static_cast<int32_t>(l));
  }
  return 0;
}

namespace {

// Columns [begin, end) of every row get D := blend(D, N) with weights (255 - wt, wt), wt = first + slope * (c -
// begin), all from 1 to 255. The same as a column-by-column copy-then-blend when the columns are copied onto
// themselves (y == sy): each 600-row column is cut to the destination, and drawn only if the cut column lies inside
// the new picture.
void BlendColumns(const Step& s, int64_t begin, int64_t end, int32_t first, int32_t slope) {
  const Surface d = SurfaceOf(s.dst), nw = SurfaceOf(s.nw);
  if (d.Empty() || nw.Empty()) return;
  const int32_t rowBegin = std::max(0, -s.y);
  const int32_t rowEnd = static_cast<int32_t>(std::min<int64_t>(600, int64_t{d.height} - s.y));
  if (rowBegin >= rowEnd || int64_t{s.sy} + rowBegin < 0 || int64_t{s.sy} + rowEnd > nw.height) return;
  const int64_t lo = std::max<int64_t>(begin, 0), hi = std::min<int64_t>({end, d.width, nw.width});
  if (lo >= hi) return;
  const int32_t count = static_cast<int32_t>(hi - lo);
  std::vector<uint16_t> weights(static_cast<size_t>(count) * 4 + 8);
  for (int32_t c = 0; c < count; ++c) {
    const uint16_t wt = static_cast<uint16_t>(first + slope * (lo + c - begin));
    for (int k = 0; k < 4; ++k) weights[static_cast<size_t>(c) * 4 + k] = wt;
  }
  for (int32_t r = rowBegin; r < rowEnd; ++r) {
    uint32_t* dp = d.Row(s.y + r) + lo;
    const uint32_t* np = nw.Row(s.sy + r) + lo;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    for (; i + 4 <= count; i += 4) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + i));
      const __m128i nv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(np + i));
      const __m128i qLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[static_cast<size_t>(i) * 4]));
      const __m128i qHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&weights[static_cast<size_t>(i) * 4 + 8]));
      auto half = [&](__m128i d16, __m128i n16, __m128i q) {
        const __m128i sn = _mm_srli_epi16(_mm_mullo_epi16(n16, q), 8);
        const __m128i dd = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(top, q)), 8);
        return _mm_add_epi16(sn, dd);
      };
      const __m128i lo16 = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(nv, zero), qLo);
      const __m128i hi16 = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(nv, zero), qHi);
      const __m128i out = _mm_packus_epi16(lo16, hi16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + i), _mm_and_si128(out, _mm_set1_epi32(kColourMask)));
    }
#endif
    for (; i < count; ++i) {
      const uint32_t wt = weights[static_cast<size_t>(i) * 4];
      const uint32_t dv = dp[i], nv = np[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= std::min<uint32_t>(255, ((Channel(nv, shift) * wt) >> 8) + ((Channel(dv, shift) * (255 - wt)) >> 8))
               << shift;
      }
      dp[i] = out;
    }
  }
}

// One line of a soft wipe with weight i: the destination's own line copied onto itself, the new line blended over.
void SoftColumn(const Step& s, int64_t column, int32_t weight) {
  if (weight <= 0 || column < -(int64_t{1} << 28) || column > (int64_t{1} << 28)) return;
  s.dst->CopyThenBlend(s.dst, static_cast<int>(column), s.y, s.nw, static_cast<int>(column), s.sy, 1, 600, weight);
}

void SoftRow(const Step& s, int64_t row, int32_t weight) {
  if (weight <= 0 || row < -(int64_t{1} << 28) || row > (int64_t{1} << 28)) return;
  s.dst->CopyThenBlend(s.dst, 0, static_cast<int>(row), s.nw, 0, static_cast<int>(row), 800, 1, weight);
}

}  // namespace

int32_t SoftWipe(const Step& s, TransitionEffect code) {
  const int64_t l = s.level;
  if (l <= 0) return 0;
  if (l >= 255) {
    Keyed(s.dst, s.nw, 0, 0, 800, 600, 0, 0);
    return 0;
  }
  const bool columnsInPlace = s.y == s.sy;
  switch (code) {
    case E::SoftWipeLeftToRight: {
      const int64_t front = static_cast<uint16_t>((l * 33) >> 3);
      // Column front - i gets weight i for i = 1-255 (weight 0 draws nothing); columns past 800 are skipped.
      if (columnsInPlace) {
        BlendColumns(s, front - 255, std::min<int64_t>(front, 801), 255, -1);
      } else {
        for (int32_t i = 1; i < 256; ++i) {
          if (front - i <= 800) SoftColumn(s, front - i, i);
        }
      }
      break;
    }
    case E::SoftWipeRightToLeft: {
      const int64_t front = 800 - ((l * 1056) >> 8);
      if (columnsInPlace) {
        BlendColumns(s, front + 1, front + 256, 1, 1);
      } else {
        for (int32_t i = 1; i < 256; ++i) SoftColumn(s, front + i, i);
      }
      break;
    }
    case E::SoftWipeTopToBottom: {
      const int64_t front = static_cast<uint16_t>((l * 856) >> 8);
      for (int32_t i = 1; i < 256; ++i) {
        if (front - i <= 600) SoftRow(s, front - i, i);
      }
      break;
    }
    case E::SoftWipeBottomToTop: {
      const int64_t front = 600 - ((l * 856) >> 8);
      for (int32_t i = 1; i < 256; ++i) SoftRow(s, front + i, i);
      break;
    }
    case E::SoftWipeOutHorizontal: {
      const int64_t off = (l * 1056) >> 9;
      const int64_t last = std::min<int64_t>(off, 255);  // i runs while off - i >= 0
      if (columnsInPlace) {
        // Left columns 400 - off + i, right columns 400 + off - i, for i = 1-last; with off <= 255 both reach
        // column 400, which is then blended twice, as the pairs of lines are.
        BlendColumns(s, 400 - off + 1, 400 - off + last + 1, 1, 1);
        BlendColumns(s, 400 + off - last, 400 + off, static_cast<int32_t>(last), -1);
      } else {
        for (int32_t i = 1; i <= last; ++i) {
          SoftColumn(s, 400 - off + i, i);
          SoftColumn(s, 400 + off - i, i);
        }
      }
      break;
    }
    default: {  // SoftWipeOutVertical
      const int64_t off = static_cast<uint16_t>((l * 856) >> 9);
      for (int32_t i = 1; i <= 255 && off - i >= 0; ++i) {
        SoftRow(s, 300 - off + i, i);
        SoftRow(s, 300 + off - i, i);
      }
      break;
    }
  }
  return 0;
}

int32_t TriangleWipe(const Step& s, bool fromBottom) {
  const int64_t w = s.w, h = s.h;
  const int64_t size = int64_t{s.level} * (h + w / 2) / 256;
  int64_t j = w / 2 - size;
  int64_t width = 2 * size;
  for (int64_t k = 0; k < h && width > 0; ++k, ++j, width -= 2) {
    const int64_t r = fromBottom ? h - 1 - k : k;
    // The row runs from sx to the rectangle's right edge w, squeezed to the triangle's width.
    KeyedScaled(s.dst, s.nw, s.sx, s.sy + r, w - s.sx, 1, j < 0 ? s.x : s.x + j, s.y + r, std::min(width, w), 1);
  }
  return 0;
}

namespace {

void StairSpan(const Step& s, bool anti, int64_t x, int64_t y, int64_t sx, int64_t sy, int64_t w, int64_t h) {
  if (h <= 0) return;
  const int64_t g = w * s.level / 256;
  for (int64_t i = 0; i < h; ++i) {
    int64_t left, right;
    if (!anti) {
      const int64_t diag = i * w / h;
      right = std::min(std::max(g + diag - i, diag), w);
      left = std::min(std::max<int64_t>(diag + h - i - g, 0), diag);
    } else {
      const int64_t edge = w - i * w / h;
      left = std::min(std::max<int64_t>(edge + i - g, 0), edge);
      right = std::min(std::max(edge + i + g - h, edge), w);
    }
    Keyed(s.dst, s.nw, sx + left, sy + i, right - left, 1, x + left, y + i);
  }
}

}  // namespace

int32_t StairWipe(const Step& s, TransitionEffect code) {
  if (code == E::StairWipeA || code == E::StairWipeB) {
    StairSpan(s, code == E::StairWipeB, s.x, s.y, s.sx, s.sy, s.w, s.h);
    return 0;
  }
  const int64_t qw = s.w / 2, qh = s.h / 2;
  // Quadrants top-left, top-right, bottom-left, bottom-right; 76 runs A B B A, 77 runs B A A B.
  const bool firstAnti = code == E::StairQuadWipeB;
  const bool anti[4] = {firstAnti, !firstAnti, !firstAnti, firstAnti};
  for (int q = 0; q < 4; ++q) {
    const int64_t ox = (q & 1) ? qw : 0, oy = (q & 2) ? qh : 0;
    StairSpan(s, anti[q], s.x + ox, s.y + oy, s.sx + ox, s.sy + oy, qw, qh);
  }
  return 0;
}

int32_t TileWipe(const Step& s, bool vertical) {
  const int64_t w = s.w, h = s.h, l = s.level;
  const int64_t n = (vertical ? h : w) / 64 + 1;
  const int64_t len = vertical ? w : h;
  const int64_t total = vertical ? l * ((n + 3) * w + 4 * h) / 256 : l * (n + 7) * h / 256;
  int64_t p = total;
  for (int64_t strip = n - 1; strip >= 0 && p > 0; --strip, p -= len) {
    if (vertical) {
      const int64_t top = s.y + 64 * strip;
      if (p <= len) {
        FillBlack(s.dst, s.x, top, s.x + p, top + 2);
      } else if (p <= 4 * len) {
        FillBlack(s.dst, s.x, top, s.x + len, top + 2);
      } else {
        const int64_t o = (p - 4 * len) / 4;
        Keyed(s.dst, s.nw, s.sx, top + s.sy - s.y, w, 64, s.x, top);
        Keyed(s.dst, s.old, s.sx, top + s.sy - s.y, w, 64, s.x, top + o);
      }
    } else {
      const int64_t left = s.x + 64 * strip;
      if (p <= len) {
        FillBlack(s.dst, left, s.y + h - p, left + 2, s.y + h);
      } else if (p <= 4 * len) {
        FillBlack(s.dst, left, s.y, left + 2, s.y + h);
      } else {
        const int64_t o = (p - 4 * len) / 4;
        Keyed(s.dst, s.nw, left + s.sx - s.x, s.sy, 64, o, left, s.y);
        Keyed(s.dst, s.old, left + s.sx - s.x, s.sy, 64, h, left, s.y + o);
      }
    }
  }
  return 0;
}

}  // namespace transition_detail
