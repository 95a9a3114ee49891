// The ripple: the new picture displaced by a ring wave from the centre, lit by its slope (code 36).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_lanes.h"

namespace transition_detail {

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

// Room for the displacements of every |dx| a row of the screen reaches (0 to 400), in whole vectors.
constexpr int32_t kOffsetRoom = 408;

#if defined(__x86_64__)
// The fade and the light of eight pixels whose displaced new pixels and vertical displacements are known.
MV_AVX2 inline void RippleMix8(uint32_t* dp, const uint32_t* op, __m256i nv, __m256i oy, uint32_t level) {
  using namespace avx2;
  const __m256i oldWeight = Lanes16(static_cast<int32_t>(256 - level)),
                newWeight = Lanes16(static_cast<int32_t>(level));
  auto half = [&](__m256i o16, __m256i n16, __m256i lit) MV_AVX2 {
    return _mm256_add_epi16(_mm256_add_epi16(Weigh(o16, oldWeight), Weigh(n16, newWeight)), lit);
  };
  const __m256i ov = Load(op), dv = Load(dp);
  // The light 2 oy of each pixel over its channel lanes.
  __m256i litLo, litHi;
  Spread(_mm256_and_si256(_mm256_add_epi32(oy, oy), _mm256_set1_epi32(0xFFFF)), litLo, litHi);
  Store(dp, KeepAlpha(Narrow(half(WidenLow(ov), WidenLow(nv), litLo), half(WidenHigh(ov), WidenHigh(nv), litHi)), dv));
}

// The displacements of the offsets (|dy|, |dx|) for |dx| = 0 to count - 1 (a multiple of eight): |dy| x amp / m and
// |dx| x amp / m truncated toward zero. The four pixels at (+-dy, +-dx) share them, each taking the signs of its own
// dy and dx (the quotients truncate toward zero). The distance comes from a single-precision square root, whose
// floor is exact below 2^24 (no root of a non-square lies within 1/1024 of an integer there); the quotients from a
// single-precision division, which cannot round across an integer when the divisor is below 2^12.
MV_AVX2 void RippleOffsetsAvx2(int32_t dyAbs, int32_t count, const int32_t* amplitude, int32_t* oyOut, int32_t* oxOut) {
  const __m256i dy2 = _mm256_set1_epi32(dyAbs * dyAbs);
  const __m256 dyF = _mm256_set1_ps(static_cast<float>(dyAbs));
  const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t x = 0; x < count; x += 8) {
    const __m256i dx = _mm256_add_epi32(_mm256_set1_epi32(x), steps);
    const __m256i squared = _mm256_add_epi32(dy2, _mm256_mullo_epi32(dx, dx));
    const __m256i m = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(squared))), one);
    // m moves by at most one a column, so eight neighbours span at most eight consecutive entries: one load and a
    // permute instead of a gather (the table has room past its last distance).
    __m256i low = _mm256_min_epi32(m, _mm256_permute2x128_si256(m, m, 1));
    low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0x4E));
    low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0xB1));
    const int32_t first = _mm256_cvtsi256_si32(low);
    const __m256i offset = _mm256_sub_epi32(m, low);
    const __m256i amp = first >= 0 && first <= 1024 - 8 && _mm256_testz_si256(_mm256_cmpgt_epi32(offset, seven), offset)
                            ? _mm256_permutevar8x32_epi32(
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(amplitude + first)), offset)
                            : _mm256_i32gather_epi32(amplitude, m, 4);
    const __m256 ampF = _mm256_cvtepi32_ps(amp), mF = _mm256_cvtepi32_ps(m);
    // Products below 2^12 in magnitude: exact in single precision, and so are the truncated quotients.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(oyOut + x),
                        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(dyF, ampF), mF)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(oxOut + x),
                        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(dx), ampF), mF)));
  }
}

// Eight pixels at a time of row i of the ripple, for columns [j, end) while eight remain; new covers the reach. oyRow
// and oxRow hold the displacements of the row's |dy| by |dx| (RippleOffsetsAvx2), read straight on the right of the
// centre and backwards on its left. Row 600 - i (mirrorDp/mirrorOp, when given) has the same sideways and the
// opposite vertical displacement, so it is done in the same pass. Returns the first column not done.
MV_AVX2 int32_t RippleRowAvx2(uint32_t* dp, const uint32_t* op, uint32_t* mirrorDp, const uint32_t* mirrorOp,
                              const uint32_t* nw, int32_t nwPitch, int32_t i, int32_t j, int32_t end,
                              const int32_t* oyRow, const int32_t* oxRow, uint32_t level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i columnMax = _mm256_set1_epi32(792), rowMax = _mm256_set1_epi32(592);
  const __m256i pitch = _mm256_set1_epi32(nwPitch), row0 = _mm256_set1_epi32(i),
                mirrorRow0 = _mm256_set1_epi32(600 - i);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  // The row's sign: oy takes the sign of dy.
  const __m256i dySign = _mm256_set1_epi32(i < 300 ? -1 : 0);
  for (; j + 8 <= end; j += 8) {
    const __m256i column0 = _mm256_add_epi32(_mm256_set1_epi32(j), steps);
    __m256i oy, ox;
    if (j >= 400) {
      oy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(oyRow + (j - 400)));
      ox = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(oxRow + (j - 400)));
    } else if (j + 7 < 400) {
      oy = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(oyRow + (393 - j))),
                                       reversed);
      ox = _mm256_sub_epi32(
          zero, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(oxRow + (393 - j))),
                                            reversed));
    } else {
      break;  // eight columns on both sides of the centre (never from column 0): left to the loops after
    }
    oy = _mm256_sub_epi32(_mm256_xor_si256(oy, dySign), dySign);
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
  // A row reads new around its own pixels: bands may run apart only when new is not the destination, and then each
  // row is listed next to its mirror, so that bands share the paired rows' work out evenly. Otherwise top to bottom.
  const bool apart = Apart(nw, d);
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(region.rowEnd - region.rowBegin));
  for (int32_t i = region.rowBegin; i < region.rowEnd; ++i) {
    const int32_t mirror = 600 - i;
    const bool mirrorInside = apart && mirror >= region.rowBegin && mirror < region.rowEnd;
    if (i > 300 && mirrorInside) continue;  // listed with its mirror
    order.push_back(i);
    if (i < 300 && mirrorInside) order.push_back(mirror);
  }
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t n = first; n < last; ++n) {
      const int32_t i = order[static_cast<size_t>(n)];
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
          // The displacements for every |dx| of the row's columns, eight entries of room past the last.
          const int32_t reach = std::max(400 - region.columnBegin, region.columnEnd - 1 - 400) + 1;
          alignas(32) int32_t oyRow[kOffsetRoom], oxRow[kOffsetRoom];
          RippleOffsetsAvx2(dy < 0 ? -dy : dy, (reach + 7) / 8 * 8, amplitude, oyRow, oxRow);
          j = RippleRowAvx2(dp, op, paired ? d.Row(mirror) : nullptr, paired ? old.Row(mirror) : nullptr, nw.pixels,
                            static_cast<int32_t>(nw.pitch), i, j, region.columnEnd, oyRow, oxRow, level);
        }
      }
#endif
#if defined(__SSE2__)
      if (newCoversReach) {
        // Four pixels at a time: D_c = clamp(2 oy + (O_c (256 - L) >> 8) + (N_c L >> 8)), by the saturating pack.
        using namespace sse2;
        const __m128i oldWeight = Lanes16(static_cast<int32_t>(256 - level)),
                      newWeight = Lanes16(static_cast<int32_t>(level));
        auto half = [&](__m128i o16, __m128i n16, __m128i lit) {
          return _mm_add_epi16(_mm_add_epi16(Weigh(o16, oldWeight), Weigh(n16, newWeight)), lit);
        };
        for (; j + 4 <= region.columnEnd; j += 4) {
          uint32_t n[4];
          int32_t light[4];
          for (int k = 0; k < 4; ++k) displaced(j + k, n[k], light[k]);
          const __m128i nv = Load(n), ov = Load(op + j);
          __m128i litLo, litHi;
          Spread(_mm_setr_epi16(static_cast<int16_t>(light[0]), static_cast<int16_t>(light[1]),
                                static_cast<int16_t>(light[2]), static_cast<int16_t>(light[3]), 0, 0, 0, 0),
                 litLo, litHi);
          const __m128i out =
              Narrow(half(WidenLow(ov), WidenLow(nv), litLo), half(WidenHigh(ov), WidenHigh(nv), litHi));
          Store(dp + j, KeepAlpha(out, Load(dp + j)));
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
          out |= static_cast<uint32_t>(std::clamp(light + static_cast<int32_t>(Channel(faded, shift)), 0, 255))
                 << shift;
        }
        dp[j] = WithAlphaOf(out, dp[j]);
      }
    }
  };
  if (apart) {
    gfx::SplitRows(0, static_cast<int64_t>(order.size()), region.columnEnd - region.columnBegin, band);
  } else {
    band(0, static_cast<int64_t>(order.size()));
  }
  return 0;
}

}  // namespace transition_detail
