// Transitions that bend the picture through the lookup tables: swirls and waves (codes 16-18, 22-25).
#include <algorithm>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

namespace {

using E = TransitionEffect;

// One row of a swirl as the vector loop needs it. Every value is checked to fit 32-bit lanes before it is used.
struct SwirlRow {
  const int32_t* distanceRow;   // the distance table's row for this row's offset
  const int32_t* columnOffset;  // |j - cx| per column
  const int32_t* scaledColumn;  // u per column
  const int32_t* cosine;
  const int32_t* ringCos;  // the cosine and sine of ring n's angle, for n = 0 to ringCount - 1
  const int32_t* ringSin;
  int32_t ringCount;
  const uint32_t* source;
  int32_t sourceWidth, sourceHeight, sourcePitch;
  int32_t corner, k, cx, cy, v;
  uint32_t* dp;
  uint32_t* mirror;     // the row at the opposite offset from the centre (same distances, -v), or null
  bool copy;            // Swirl: the source colour; else the weighted mix
  uint32_t destWeight;  // of the mix; the source weighs 256 minus it
  bool shortProducts;   // every |u| and |v| below 2^15: each product with a cosine fits 32 bits
};

#if defined(__x86_64__)
// floor(a * b / 65536) per 32-bit lane, from the full 64-bit products (the results fit 32 bits).
MV_AVX2 inline __m256i MulShift16(__m256i a, __m256i b) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 16);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), 16);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

// floor(a * b / 65536) per lane where every product fits 32 bits: one multiply instead of four.
MV_AVX2 inline __m256i MulShift16Short(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_mullo_epi32(a, b), 16); }

// The per-row constants of the vector loop, in registers: read from the row's description once, not after every
// store (a store through a pixel pointer could, as far as the compiler knows, change the description).
struct SwirlLanes {
  __m256i cx, cy, lastColumn, lastRow, pitch, destWeight, sourceWeight;
  const int* source;
};

// Where eight pixels of one row read the source, from their angles' cosines and sines: the source index and the lanes
// that lie inside the source.
template <bool kShort>
MV_AVX2 __attribute__((always_inline)) inline void SwirlReads8(const SwirlLanes& l, __m256i u, __m256i v, __m256i c,
                                                               __m256i sn, __m256i& index, __m256i& inside) {
  auto mulShift = [](__m256i a, __m256i b) MV_AVX2 { return kShort ? MulShift16Short(a, b) : MulShift16(a, b); };
  const __m256i column = _mm256_sub_epi32(_mm256_add_epi32(mulShift(u, c), l.cx), mulShift(v, sn));
  const __m256i row = _mm256_add_epi32(_mm256_add_epi32(l.cy, mulShift(v, c)), mulShift(u, sn));
  // 0 <= position < size as unsigned: a negative position is huge, so the minimum with size - 1 differs from it.
  inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(column, l.lastColumn), column),
                            _mm256_cmpeq_epi32(_mm256_min_epu32(row, l.lastRow), row));
  index = _mm256_add_epi32(_mm256_mullo_epi32(row, l.pitch), column);
}

// The source pixels of the lanes inside, gathered.
MV_AVX2 __attribute__((always_inline)) inline __m256i SwirlGather8(const SwirlLanes& l, __m256i index, __m256i inside) {
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), l.source, index, inside, 4);
}

// Eight pixels of one row drawn from their gathered source pixels.
template <bool kCopy>
MV_AVX2 __attribute__((always_inline)) inline void SwirlDraw8(const SwirlLanes& l, uint32_t* dp, __m256i sp,
                                                              __m256i inside) {
  using namespace avx2;
  const __m256i dv = Load(dp);
  __m256i out;
  if (kCopy) {
    out = KeepAlpha(sp, dv);
  } else {
    // (D dw + S sw) >> 8 per channel; the sum stays below 65536.
    out = KeepAlpha(
        ByHalves([&](__m256i d16, __m256i s16) MV_AVX2 { return Mix(d16, l.destWeight, s16, l.sourceWeight); }, dv, sp),
        dv);
  }
  Store(dp, _mm256_blendv_epi8(dv, out, inside));
}

// Eight pixels at a time of the scalar loop's arithmetic over columns [j, end), for the row and, with kMirror, its
// mirror, which shares every distance and so every angle; returns the first column not done.
template <bool kShort, bool kCopy, bool kMirror>
MV_AVX2 int32_t SwirlRowAvx2(const SwirlRow& description, int32_t j, int32_t end) {
  const SwirlRow r = description;
  const SwirlLanes lanes{_mm256_set1_epi32(r.cx),
                         _mm256_set1_epi32(r.cy),
                         _mm256_set1_epi32(r.sourceWidth - 1),
                         _mm256_set1_epi32(r.sourceHeight - 1),
                         _mm256_set1_epi32(r.sourcePitch),
                         avx2::Lanes16(static_cast<int32_t>(r.destWeight)),
                         avx2::Lanes16(256 - static_cast<int32_t>(r.destWeight)),
                         reinterpret_cast<const int*>(r.source)};
  const __m256i corner = _mm256_set1_epi32(r.corner), k = _mm256_set1_epi32(r.k);
  const __m256i v = _mm256_set1_epi32(r.v), mirrorV = _mm256_set1_epi32(-r.v);
  const __m256i turn = _mm256_set1_epi32(511), quarter = _mm256_set1_epi32(128);
  const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i seven = _mm256_set1_epi32(7), ones = _mm256_set1_epi32(-1);
  for (; j + 8 <= end; j += 8) {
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
    const __m256i n = _mm256_srai_epi32(_mm256_sub_epi32(corner, g), 16);
    // Eight neighbours lie on at most eight consecutive rings (the distance moves by at most one a column): their
    // angles' values are then one load from the ring tables, put in place by a permute instead of two gathers.
    // The distances grow away from the centre, so the lowest ring is at the column further from it; should a
    // distance not grow, the offsets' check below sends the lanes the long way.
    const int32_t atFirstColumn = r.distanceRow[r.columnOffset[j]], atLastColumn = r.distanceRow[r.columnOffset[j + 7]];
    const int32_t first = (r.corner - std::max(atFirstColumn, atLastColumn)) >> 16;
    const __m256i offset = _mm256_sub_epi32(n, _mm256_set1_epi32(first));
    __m256i c, sn;
    if (first >= 0 && first <= r.ringCount - 8 &&
        _mm256_testz_si256(_mm256_xor_si256(_mm256_min_epu32(offset, seven), offset), ones)) {
      c = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.ringCos + first)), offset);
      sn = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.ringSin + first)), offset);
    } else {
      const __m256i t = _mm256_mullo_epi32(n, k);
      const __m256i a = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), _mm256_srai_epi32(t, 7)), turn);
      c = _mm256_i32gather_epi32(r.cosine, a, 4);
      sn = _mm256_i32gather_epi32(r.cosine, _mm256_and_si256(_mm256_sub_epi32(a, quarter), turn), 4);
    }
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.scaledColumn + j));
    // Both rows' reads are issued before either is drawn, so the two gathers wait for memory together.
    __m256i index, inside, mirrorIndex, mirrorInside;
    SwirlReads8<kShort>(lanes, u, v, c, sn, index, inside);
    if (kMirror) SwirlReads8<kShort>(lanes, u, mirrorV, c, sn, mirrorIndex, mirrorInside);
    if (!_mm256_testz_si256(inside, inside))
      SwirlDraw8<kCopy>(lanes, r.dp + j, SwirlGather8(lanes, index, inside), inside);
    if (kMirror && !_mm256_testz_si256(mirrorInside, mirrorInside))
      SwirlDraw8<kCopy>(lanes, r.mirror + j, SwirlGather8(lanes, mirrorIndex, mirrorInside), mirrorInside);
  }
  return j;
}

// The row's loop for its kind of products, pixels and mirror.
MV_AVX2 int32_t SwirlRowAvx2Of(const SwirlRow& r, int32_t j, int32_t end) {
  const bool mirror = r.mirror != nullptr;
  if (r.shortProducts) {
    if (r.copy) return mirror ? SwirlRowAvx2<true, true, true>(r, j, end) : SwirlRowAvx2<true, true, false>(r, j, end);
    return mirror ? SwirlRowAvx2<true, false, true>(r, j, end) : SwirlRowAvx2<true, false, false>(r, j, end);
  }
  if (r.copy) return mirror ? SwirlRowAvx2<false, true, true>(r, j, end) : SwirlRowAvx2<false, true, false>(r, j, end);
  return mirror ? SwirlRowAvx2<false, false, true>(r, j, end) : SwirlRowAvx2<false, false, false>(r, j, end);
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
  Picture* cover = nullptr;  // the picture the swirl is drawn over
  int64_t k = 2 * (255 - l);
  int64_t scale = 0;  // 0: offsets unscaled; else offsets x 256 / scale
  if (!twist) {
    cover = forward ? s.nw : s.old;
    source = forward ? s.old : s.nw;
    k = forward ? 2 * l : 2 * (256 - l);
    scale = forward ? 256 - l : l;
  }
  const Surface d = SurfaceOf(s.dst), src = SurfaceOf(source), coverPixels = SurfaceOf(cover);
  const int32_t columns = std::min(std::max(s.w, 0), d.width), rows = std::min(std::max(s.h, 0), d.height);
  // With the rectangle at the corner the keyed copy of the cover touches exactly the rows and columns the swirl walks:
  // each band then copies its own rows just before it swirls them, one pass over the pool instead of two. The copy
  // draws all of them or, when they reach outside the cover, none.
  const bool coverInBands = cover && s.x == 0 && s.y == 0 && !d.Empty() && !src.Empty() && columns > 0 && rows > 0 &&
                            Apart(coverPixels, d) && Apart(src, d);
  const bool coverRows =
      coverInBands && !coverPixels.Empty() && columns <= coverPixels.width && rows <= coverPixels.height;
  if (cover && !coverInBands) Keyed(s.dst, cover, s.x, s.y, s.w, s.h, s.x, s.y);
  if (d.Empty() || src.Empty()) return 0;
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
  constexpr int64_t kShortLimit = int64_t{1} << 15;
  bool shortColumns = true;
  for (int32_t j = 0; j < columns; ++j) {
    scaledColumn[j] = scale ? (j - cx) * 256 / scale : j - cx;
    shortColumns = shortColumns && scaledColumn[j] > -kShortLimit && scaledColumn[j] < kShortLimit;
    scaledColumn32[j] = static_cast<int32_t>(scaledColumn[j]);
    columnOffset[j] = static_cast<int32_t>(j - cx < 0 ? cx - j : j - cx);
    columnsInTable = columnsInTable && columnOffset[j] < TransitionTables::kDistColumns;
    fitsLanes = fitsLanes && scaledColumn[j] > -kLaneLimit && scaledColumn[j] < kLaneLimit;
  }
  // The vector loop reads its eight source pixels before it writes: only for a source apart from the destination.
  const bool sharesPixels =
      d.pixels < src.pixels + src.height * src.pitch && src.pixels < d.pixels + d.height * d.pitch;
  const bool vector = cpu::UseAvx2() && fitsLanes && columnsInTable && !sharesPixels;
  // The angle's cosine and sine per ring n = (corner - distance) >> 16, worked out as the vector lanes do (32-bit
  // products, which the lane checks above keep exact); eight entries of room past the last ring.
  std::vector<int32_t> ringCos, ringSin;
  if (vector) {
    const size_t rings = static_cast<size_t>(corner >> 16) + 1 + 8;
    ringCos.resize(rings);
    ringSin.resize(rings);
    for (size_t n = 0; n < rings; ++n) {
      const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>(k));
      const int32_t a = (0 - (t >> 7)) & 511;
      ringCos[n] = tables->cosine[a];
      ringSin[n] = tables->cosine[(a - 128) & 511];
    }
  }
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
  // The scalar loop over columns [j, end) of row i.
  auto rowTail = [&](int32_t i, int32_t j, int32_t end) {
    const int64_t e = i - cy;
    const int64_t v = vOf(e);
    uint32_t* dp = d.Row(i);
    const int32_t* distanceRow = distanceRowOf(e);
    for (; j < end; ++j) {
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
  // The rows in order, less those drawn with their mirror above the centre.
  std::vector<int32_t> units;
  units.reserve(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) {
    const int64_t e = i - cy;
    if (e > 0 && 2 * cy - i >= 0 && pairs(static_cast<int32_t>(2 * cy - i))) continue;  // done with its mirror
    units.push_back(i);
  }
  // Every pixel reads the source and writes only itself, so bands give the pixels of the plain row order. Bands walk
  // whole rows: tiles of a few columns, for the rotated reads of neighbouring rows to meet in the cache, measured
  // slower than the set-up they repeat for each row and tile. A source that is the destination keeps the plain order,
  // one band.
  const uint32_t coverKey = coverRows ? cover->image->colorKey : 0;
  auto coverRow = [&](int32_t i) {
    uint32_t* dp = d.Row(i);
    const uint32_t* cp = coverPixels.Row(i);
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi32(static_cast<int32_t>(coverKey));
    for (; j + 4 <= columns; j += 4) {
      const __m128i v = sse2::Load(cp + j);
      sse2::Store(dp + j, sse2::Select(_mm_cmpeq_epi32(v, keys), sse2::Load(dp + j), v));
    }
#endif
    for (; j < columns; ++j) {
      if (cp[j] != coverKey) dp[j] = cp[j];
    }
  };
  auto band = [&](int64_t first, int64_t last) {
    if (coverRows) {
      for (int64_t u = first; u < last; ++u) {
        const int32_t i = units[static_cast<size_t>(u)];
        coverRow(i);
        if (pairs(i)) coverRow(static_cast<int32_t>(2 * cy - i));
      }
    }
    for (int64_t u = first; u < last; ++u) {
      const int32_t i = units[static_cast<size_t>(u)];
      int32_t j = 0;
#if defined(__x86_64__)
      const int64_t e = i - cy;
      const int64_t v = vOf(e);
      const int32_t* distanceRow = distanceRowOf(e);
      if (vector && distanceRow && v > -kLaneLimit && v < kLaneLimit) {
        const bool paired = pairs(i);
        const SwirlRow row{distanceRow,
                           columnOffset.data(),
                           scaledColumn32.data(),
                           tables->cosine,
                           ringCos.data(),
                           ringSin.data(),
                           static_cast<int32_t>(ringCos.size()),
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
                           dw,
                           shortColumns && v > -kShortLimit && v < kShortLimit};
        j = SwirlRowAvx2Of(row, 0, columns);
        if (paired) rowTail(static_cast<int32_t>(2 * cy - i), j, columns);
      }
#endif
      rowTail(i, j, columns);
    }
  };
  if (sharesPixels) {
    band(0, static_cast<int64_t>(units.size()));
  } else {
    gfx::SplitRows(0, static_cast<int64_t>(units.size()), 2 * int64_t{columns}, band);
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

}  // namespace transition_detail
