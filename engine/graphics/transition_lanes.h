// Vector lanes of the per-pixel transitions: pixels widened to one 16-bit lane per colour byte, weighed, narrowed
// back with saturation and stored with the fourth byte of the picture drawn on. sse2:: holds four pixels, avx2::
// eight; the avx2:: helpers are called only from functions marked MV_AVX2, once cpu::UseAvx2() has said yes.
#pragma once

#include <cstdint>

#include "engine/graphics/transition_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Compiles a function, or a lambda after its parameter list, for AVX2.
#define MV_AVX2 __attribute__((target("avx2")))

namespace transition_detail {

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Lanes16(int32_t v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }

// The bytes of the first (WidenLow) or last (WidenHigh) two pixels, one 16-bit lane each.
inline __m128i WidenLow(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i WidenHigh(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// Back to four pixels, each lane saturated to 0-255.
inline __m128i Narrow(__m128i low, __m128i high) { return _mm_packus_epi16(low, high); }
// `half` over the widened lanes of the first two and of the last two pixels, narrowed: the formula is stated once.
template <typename Half, typename... Pixels>
inline __m128i ByHalves(Half half, Pixels... pixels) {
  return Narrow(half(WidenLow(pixels)...), half(WidenHigh(pixels)...));
}

// (v x weight) >> 8 per lane; exact while the product stays below 65536.
inline __m128i Weigh(__m128i v, __m128i weight) { return _mm_srli_epi16(_mm_mullo_epi16(v, weight), 8); }
// (a x wa + b x wb) >> 8 per lane; exact while the sum stays below 65536.
inline __m128i Mix(__m128i a, __m128i wa, __m128i b, __m128i wb) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}
// One 16-bit value per pixel (lanes 0-3 of `perPixel`) spread over the lanes of its pixel, as the halves are laid.
inline void Spread(__m128i perPixel, __m128i& low, __m128i& high) {
  const __m128i pairs = _mm_unpacklo_epi16(perPixel, perPixel);
  low = _mm_unpacklo_epi32(pairs, pairs);
  high = _mm_unpackhi_epi32(pairs, pairs);
}

// The colour bytes of `colour` with the fourth byte of `keep`.
inline __m128i KeepAlpha(__m128i colour, __m128i keep) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(~kColourMask));
  return _mm_or_si128(_mm_andnot_si128(alpha, colour), _mm_and_si128(alpha, keep));
}
// The colour bytes only, the fourth byte 0.
inline __m128i DropAlpha(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(static_cast<int32_t>(kColourMask))); }
// a where the bits of `take` are set, b elsewhere.
inline __m128i Select(__m128i take, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(take, a), _mm_andnot_si128(take, b));
}

}  // namespace sse2
#endif

#if defined(__x86_64__)
// The AVX2 helpers are inlined into AVX2 functions only, so the wider vector type never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace avx2 {

MV_AVX2 inline __m256i Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
MV_AVX2 inline void Store(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
MV_AVX2 inline __m256i Lanes16(int32_t v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }

// Within each 128-bit half: the bytes of its first (WidenLow) or last (WidenHigh) two pixels, one 16-bit lane each.
MV_AVX2 inline __m256i WidenLow(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
MV_AVX2 inline __m256i WidenHigh(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
MV_AVX2 inline __m256i Narrow(__m256i low, __m256i high) { return _mm256_packus_epi16(low, high); }
// `half` must be an MV_AVX2 lambda.
template <typename Half, typename... Pixels>
MV_AVX2 inline __m256i ByHalves(Half half, Pixels... pixels) {
  return Narrow(half(WidenLow(pixels)...), half(WidenHigh(pixels)...));
}

MV_AVX2 inline __m256i Weigh(__m256i v, __m256i weight) { return _mm256_srli_epi16(_mm256_mullo_epi16(v, weight), 8); }
MV_AVX2 inline __m256i Mix(__m256i a, __m256i wa, __m256i b, __m256i wb) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb)), 8);
}
// One value per pixel (32-bit lanes, each below 65536) spread over the 16-bit lanes of its pixel.
MV_AVX2 inline void Spread(__m256i perPixel, __m256i& low, __m256i& high) {
  const __m256i both = _mm256_or_si256(perPixel, _mm256_slli_epi32(perPixel, 16));
  low = _mm256_unpacklo_epi32(both, both);
  high = _mm256_unpackhi_epi32(both, both);
}

MV_AVX2 inline __m256i KeepAlpha(__m256i colour, __m256i keep) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(~kColourMask));
  return _mm256_or_si256(_mm256_andnot_si256(alpha, colour), _mm256_and_si256(alpha, keep));
}

}  // namespace avx2
#endif

}  // namespace transition_detail
