// The vector blit loops: SSE2 in 16-bit lanes, giving the same bytes as the plain loops except for the alpha blit's
// destination weight and for copies onto the same picture that overlap to the right.
#include <cstring>

#include "engine/graphics/blit_pixels.h"
#include "engine/graphics/cpu_features.h"
#include "engine/graphics/row_check.h"
#include "engine/graphics/row_split.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using blit::SourceImage;

namespace {

#if defined(__SSE2__)

inline __m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load2(const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store2(uint32_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// Unscaled copies move one pixel when the width is odd, then two when half the rest is odd, then groups of four,
// each group read whole before it is written: the order decides what a copy onto itself shifted right produces.
template <class Group>
inline void GroupedRow(uint32_t* d, const uint32_t* s, int w, Group group) {
  int i = 0;
  if (w & 1) {
    group(d, s, 1);
    i = 1;
  }
  if (((w - i) / 2) & 1) {
    group(d + i, s + i, 2);
    i += 2;
  }
  for (; i < w; i += 4) group(d + i, s + i, 4);
}

void CopyRow(uint32_t* d, const uint32_t* s, int w) {
  GroupedRow(d, s, w, [](uint32_t* dp, const uint32_t* sp, int n) {
    if (n == 4) {
      Store4(dp, Load4(sp));
    } else if (n == 2) {
      Store2(dp, Load2(sp));
    } else {
      *dp = *sp;
    }
  });
}

void KeyedRow(uint32_t* d, const uint32_t* s, int w, uint32_t key) {
  const __m128i k = _mm_set1_epi32(int(key));
  GroupedRow(d, s, w, [k, key](uint32_t* dp, const uint32_t* sp, int n) {
    if (n == 4) {
      __m128i v = Load4(sp);
      __m128i m = _mm_cmpeq_epi32(v, k);
      int mask = _mm_movemask_epi8(m);
      if (mask == 0xFFFF) return;
      if (mask != 0) v = _mm_or_si128(_mm_and_si128(m, Load4(dp)), _mm_andnot_si128(m, v));
      Store4(dp, v);
    } else if (n == 2) {
      __m128i v = Load2(sp);
      __m128i m = _mm_cmpeq_epi32(v, k);
      Store2(dp, _mm_or_si128(_mm_and_si128(m, Load2(dp)), _mm_andnot_si128(m, v)));
    } else if (*sp != key) {
      *dp = *sp;
    }
  });
}

// Away from a same-row overlap the group order cannot show, so rows go as fast as they can.
void CopyRowFast(uint32_t* d, const uint32_t* s, int w) { std::memmove(d, s, size_t(w) * 4); }

inline __m128i Select(__m128i v, __m128i d, __m128i key) {
  __m128i m = _mm_cmpeq_epi32(v, key);
  return _mm_or_si128(_mm_and_si128(m, d), _mm_andnot_si128(m, v));
}

// Channels are worked on in 16-bit lanes without unpacking: (v << 8) holds blue and red as x * 256, (v & 0xFF00)
// green and alpha. For a weight w up to 256, PMULHUW of x * 256 by w is floor(x * w / 256), one instruction for the
// product and the shift. Weights use the same lanes: [blue, red] and [green, alpha].
const __m128i kLowBytes = _mm_set1_epi16(0x00FF);
const __m128i kHighBytes = _mm_set1_epi16(int16_t(0xFF00));
const __m128i kColourBytes = _mm_set1_epi32(0x00FFFFFF);

struct Weights {
  __m128i rb, ga;
};

// A weight word 0x00RRGGBB in both lane layouts; the alpha weight is 0.
inline Weights SplitWeight(uint32_t w) {
  __m128i v = _mm_set1_epi32(int(w & 0xFFFFFF));
  return {_mm_and_si128(v, kLowBytes), _mm_srli_epi16(v, 8)};
}

// floor(x * w / 256) per channel, back in pixel byte order.
inline __m128i Scale(__m128i v, __m128i wrb, __m128i wga) {
  __m128i rb = _mm_mulhi_epu16(_mm_slli_epi16(v, 8), wrb);
  __m128i ga = _mm_mulhi_epu16(_mm_and_si128(v, kHighBytes), wga);
  return _mm_or_si128(rb, _mm_slli_epi16(ga, 8));
}

// Each pixel's alpha in both 16-bit lanes of its word.
inline __m128i AlphaLanes(__m128i v) {
  __m128i a = _mm_srli_epi32(v, 24);
  return _mm_or_si128(a, _mm_slli_epi32(a, 16));
}

// k: the alpha, except 256 for 255.
inline __m128i AlphaK(__m128i v) {
  __m128i a = AlphaLanes(v);
  return _mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)));
}

#if defined(__x86_64__)
// The same lane arithmetic eight pixels at a time, for processors with AVX2. Each returns the first pixel not done;
// the four-pixel loop and the pixel loop finish the row.
#define MV_AVX2 __attribute__((target("avx2")))
// The helpers are inlined into AVX2 functions only, so the wider return type never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// The eight-pixel row loops are checked a row at a time (engine/graphics/row_check.h).
#define MV_AVX2_ROW MV_AVX2 MV_ROW_UNCHECKED

MV_AVX2_ROW inline __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
MV_AVX2_ROW inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

MV_AVX2_ROW inline __m256i Scale8(__m256i v, __m256i wrb, __m256i wga) {
  __m256i rb = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), wrb);
  __m256i ga = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(int16_t(0xFF00))), wga);
  return _mm256_or_si256(rb, _mm256_slli_epi16(ga, 8));
}

MV_AVX2_ROW inline __m256i AlphaK8(__m256i v) {
  __m256i a = _mm256_srli_epi32(v, 24);
  a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
  return _mm256_sub_epi16(a, _mm256_cmpeq_epi16(a, _mm256_set1_epi16(255)));
}

MV_AVX2_ROW inline void SplitWeight8(uint32_t w, __m256i& rb, __m256i& ga) {
  __m256i v = _mm256_set1_epi32(int(w & 0xFFFFFF));
  rb = _mm256_and_si256(v, _mm256_set1_epi16(0x00FF));
  ga = _mm256_srli_epi16(v, 8);
}

MV_AVX2_ROW int BlendRowAvx2(uint32_t* d, const uint32_t* b, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  __m256i prb, pga, qrb, qga;
  SplitWeight8(p, prb, pga);
  SplitWeight8(q, qrb, qga);
  int i = 0;
  for (; i + 8 <= w; i += 8)
    Store8(d + i, _mm256_adds_epu8(Scale8(Load8(s + i), qrb, qga), Scale8(Load8(b + i), prb, pga)));
  return i;
}

MV_AVX2_ROW int KeyedRowAvx2(uint32_t* d, const uint32_t* s, int w, uint32_t key) {
  const __m256i k = _mm256_set1_epi32(int(key));
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    const __m256i v = Load8(s + i);
    Store8(d + i, _mm256_blendv_epi8(v, Load8(d + i), _mm256_cmpeq_epi32(v, k)));
  }
  return i;
}

MV_AVX2_ROW int KeyedCopyRowAvx2(uint32_t* to, const uint32_t* from, int count, uint32_t key) {
  const __m256i k = _mm256_set1_epi32(int(key));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = Load8(from + i);
    Store8(to + i, _mm256_andnot_si256(_mm256_cmpeq_epi32(v, k), v));
  }
  return i;
}

// Eight pixels of `sv` blended over `dv` by their own alpha.
MV_AVX2_ROW inline __m256i AlphaOver8(__m256i dv, __m256i sv) {
  const __m256i ws = AlphaK8(sv);
  const __m256i wd = _mm256_sub_epi16(_mm256_set1_epi16(256), ws);
  const __m256i sum = _mm256_adds_epu8(Scale8(sv, ws, ws), Scale8(dv, wd, wd));
  return _mm256_and_si256(sum, _mm256_set1_epi32(0x00FFFFFF));
}

MV_AVX2_ROW int AlphaRowAvx2(uint32_t* d, const uint32_t* s, int w) {
  int i = 0;
  for (; i + 8 <= w; i += 8) Store8(d + i, AlphaOver8(Load8(d + i), Load8(s + i)));
  return i;
}

// KeyedCopyRowAvx2 of `from` onto `to`, then AlphaRowAvx2 of `overlay` over it, eight pixels at a time: the copy is
// blended while in registers instead of stored and loaded again.
MV_AVX2_ROW int KeyedCopyThenAlphaRowAvx2(uint32_t* to, const uint32_t* from, const uint32_t* overlay, int w,
                                          uint32_t key) {
  const __m256i k = _mm256_set1_epi32(int(key));
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    const __m256i v = Load8(from + i);
    Store8(to + i, AlphaOver8(_mm256_andnot_si256(_mm256_cmpeq_epi32(v, k), v), Load8(overlay + i)));
  }
  return i;
}

template <bool kUniform>
MV_AVX2_ROW int FadedRowAvx2(uint32_t* d, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  __m256i qrb, qga, prb, pga;
  SplitWeight8(q, qrb, qga);
  SplitWeight8(~p, prb, pga);  // 255 - P per channel
  const __m256i q8rb = _mm256_slli_epi16(qrb, 8), q8ga = _mm256_slli_epi16(qga, 8);
  const __m256i p8rb = _mm256_slli_epi16(prb, 8), p8ga = _mm256_slli_epi16(pga, 8);
  const __m256i top = _mm256_set1_epi16(255), colour = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    __m256i sv = Load8(s + i);
    __m256i k = AlphaK8(sv);
    __m256i srb = _mm256_mulhi_epu16(k, q8rb);
    __m256i drb = _mm256_sub_epi16(top, _mm256_mulhi_epu16(k, p8rb));
    __m256i sga = srb, dga = drb;
    if constexpr (!kUniform) {
      sga = _mm256_mulhi_epu16(k, q8ga);
      dga = _mm256_sub_epi16(top, _mm256_mulhi_epu16(k, p8ga));
    }
    __m256i sum = _mm256_adds_epu8(Scale8(sv, srb, sga), Scale8(Load8(d + i), drb, dga));
    Store8(d + i, _mm256_and_si256(sum, colour));
  }
  return i;
}
#endif

void KeyedRowFast(uint32_t* d, const uint32_t* s, int w, uint32_t key) {
  const __m128i k = _mm_set1_epi32(int(key));
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(w, d, s);
    i = KeyedRowAvx2(d, s, w, key);
  }
#endif
  for (; i + 8 <= w; i += 8) {
    __m128i v0 = Load4(s + i), v1 = Load4(s + i + 4);
    __m128i d0 = Load4(d + i), d1 = Load4(d + i + 4);
    Store4(d + i, Select(v0, d0, k));
    Store4(d + i + 4, Select(v1, d1, k));
  }
  for (; i < w; ++i)
    if (s[i] != key) d[i] = s[i];
}

// The blend with the destination pixels read from `b`: a third picture (the base of a cross-fade), or d itself.
void BlendRowFrom(uint32_t* d, const uint32_t* b, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  const Weights wp = SplitWeight(p), wq = SplitWeight(q);
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(w, d, b, s);
    i = BlendRowAvx2(d, b, s, w, p, q);
  }
#endif
  for (; i + 4 <= w; i += 4)
    Store4(d + i, _mm_adds_epu8(Scale(Load4(s + i), wq.rb, wq.ga), Scale(Load4(b + i), wp.rb, wp.ga)));
  for (; i < w; ++i) d[i] = blit::BlendPixel(b[i], s[i], p, q);
}

void AlphaRow(uint32_t* d, const uint32_t* s, int w) {
  const __m128i full = _mm_set1_epi16(256);
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(w, d, s);
    i = AlphaRowAvx2(d, s, w);
  }
#endif
  for (; i + 4 <= w; i += 4) {
    __m128i sv = Load4(s + i);
    __m128i ws = AlphaK(sv);
    __m128i wd = _mm_sub_epi16(full, ws);
    __m128i sum = _mm_adds_epu8(Scale(sv, ws, ws), Scale(Load4(d + i), wd, wd));
    Store4(d + i, _mm_and_si128(sum, kColourBytes));
  }
  for (; i < w; ++i) d[i] = blit::AlphaPixelMmx(d[i], s[i]);
}

// KeyedCopyRow(to, from), then AlphaRow(to, overlay): the same pixels, in one pass where the processor allows.
void KeyedCopyThenAlphaRow(uint32_t* to, const uint32_t* from, const uint32_t* overlay, int w, uint32_t key) {
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(w, to, from, overlay);
    i = KeyedCopyThenAlphaRowAvx2(to, from, overlay, w, key);
  }
#endif
  KeyedCopyRow(to + i, from + i, w - i, key);
  AlphaRow(to + i, overlay + i, w - i);
}

// The weights of the faded tables, computed in the lanes from each pixel's k instead of looked up: the same
// floor(k * Q / 256) and 255 - floor(k * (255 - P) / 256), as PMULHUW of k by the weight times 256. The level
// operations give every channel the same weight, so one product serves all lanes (the alpha lane's result is
// cleared at the end anyway).
template <bool kUniform>
void FadedRowVector(uint32_t* d, const uint32_t* s, int w, const blit::FadedTables& t, uint32_t p, uint32_t q) {
  const Weights wq = SplitWeight(q), wp = SplitWeight(~p);  // 255 - P per channel
  const __m128i q8rb = _mm_slli_epi16(wq.rb, 8), q8ga = _mm_slli_epi16(wq.ga, 8);
  const __m128i p8rb = _mm_slli_epi16(wp.rb, 8), p8ga = _mm_slli_epi16(wp.ga, 8);
  const __m128i top = _mm_set1_epi16(255);
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(w, d, s);
    i = FadedRowAvx2<kUniform>(d, s, w, p, q);
  }
#endif
  for (; i + 4 <= w; i += 4) {
    __m128i sv = Load4(s + i);
    __m128i k = AlphaK(sv);
    __m128i srb = _mm_mulhi_epu16(k, q8rb);
    __m128i drb = _mm_sub_epi16(top, _mm_mulhi_epu16(k, p8rb));
    __m128i sga = srb, dga = drb;
    if constexpr (!kUniform) {
      sga = _mm_mulhi_epu16(k, q8ga);
      dga = _mm_sub_epi16(top, _mm_mulhi_epu16(k, p8ga));
    }
    __m128i sum = _mm_adds_epu8(Scale(sv, srb, sga), Scale(Load4(d + i), drb, dga));
    Store4(d + i, _mm_and_si128(sum, kColourBytes));
  }
  for (; i < w; ++i) d[i] = blit::FadedPixel(t, d[i], s[i]);
}

void FadedRow(uint32_t* d, const uint32_t* s, int w, const blit::FadedTables& t, uint32_t p, uint32_t q) {
  auto uniform = [](uint32_t v) { return (v & 0xFFFFFF) == (v & 0xFF) * 0x010101u; };
  if (uniform(p) && uniform(q)) {
    FadedRowVector<true>(d, s, w, t, p, q);
  } else {
    FadedRowVector<false>(d, s, w, t, p, q);
  }
}

#else  // no vector unit: the same results, pixel by pixel, in the same group order

void CopyRow(uint32_t* d, const uint32_t* s, int w) {
  int i = 0;
  if (w & 1) d[i++] = s[0];
  if (((w - i) / 2) & 1) {
    uint32_t t[2] = {s[i], s[i + 1]};
    std::memcpy(d + i, t, sizeof t);
    i += 2;
  }
  for (; i < w; i += 4) {
    uint32_t t[4] = {s[i], s[i + 1], s[i + 2], s[i + 3]};
    std::memcpy(d + i, t, sizeof t);
  }
}

void KeyedRow(uint32_t* d, const uint32_t* s, int w, uint32_t key) {
  int i = 0;
  auto group = [&](int n) {
    uint32_t t[4];
    for (int k = 0; k < n; ++k) t[k] = s[i + k];
    for (int k = 0; k < n; ++k)
      if (t[k] != key) d[i + k] = t[k];
    i += n;
  };
  if (w & 1) group(1);
  if (((w - i) / 2) & 1) group(2);
  while (i < w) group(4);
}

void CopyRowFast(uint32_t* d, const uint32_t* s, int w) { std::memmove(d, s, size_t(w) * 4); }
void KeyedRowFast(uint32_t* d, const uint32_t* s, int w, uint32_t key) { KeyedRow(d, s, w, key); }

void BlendRowFrom(uint32_t* d, const uint32_t* b, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  for (int i = 0; i < w; ++i) d[i] = blit::BlendPixel(b[i], s[i], p, q);
}

void AlphaRow(uint32_t* d, const uint32_t* s, int w) {
  for (int i = 0; i < w; ++i) d[i] = blit::AlphaPixelMmx(d[i], s[i]);
}
void KeyedCopyThenAlphaRow(uint32_t* to, const uint32_t* from, const uint32_t* overlay, int w, uint32_t key) {
  KeyedCopyRow(to, from, w, key);
  AlphaRow(to, overlay, w);
}
void FadedRow(uint32_t* d, const uint32_t* s, int w, const blit::FadedTables& t, uint32_t, uint32_t) {
  for (int i = 0; i < w; ++i) d[i] = blit::FadedPixel(t, d[i], s[i]);
}

#endif

void BlendRow(uint32_t* d, const uint32_t* s, int w, uint32_t p, uint32_t q) { BlendRowFrom(d, d, s, w, p, q); }

// A copy onto the same rows of its own picture, landing to the right of where it reads: the group order shows.
bool RightwardOverlap(const Image& d, const Image& s) {
  return &d == &s && d.srcRect.top == d.dstRect.top && d.dstRect.left > d.srcRect.left &&
         d.dstRect.left < d.srcRect.right;
}

// A blend onto the same picture goes pixel by pixel, as the plain loop does, so both forms read the same pixels.
template <class VectorRow, class PixelOp>
void BlendWalk(Image& d, const Image& s, VectorRow vectorRow, PixelOp pixel) {
  if (d.unscaled && &d != &s) {
    blit::WalkUnscaled(d, s, vectorRow);
  } else if (&d != &s) {
    blit::WalkScaledRows(d, s, vectorRow);
  } else {
    blit::WalkPixels(d, s, pixel);
  }
}

}  // namespace

int MmxImage::BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  const uint32_t key = s.colorKey;
  if (unscaled && RightwardOverlap(*this, s)) {
    blit::WalkUnscaled(*this, s, [key](uint32_t* d, const uint32_t* sp, int w) { KeyedRow(d, sp, w, key); });
  } else if (unscaled) {
    blit::WalkUnscaled(*this, s, [key](uint32_t* d, const uint32_t* sp, int w) { KeyedRowFast(d, sp, w, key); });
  } else if (this != &s) {
    blit::WalkScaledRows(*this, s, [key](uint32_t* d, const uint32_t* sp, int w) { KeyedRowFast(d, sp, w, key); });
  } else {
    blit::WalkScaled(*this, s, [key](uint32_t d, uint32_t v) { return v != key ? v : d; });
  }
  return 0;
}

int MmxImage::BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  if (unscaled) {
    blit::WalkUnscaled(*this, s, RightwardOverlap(*this, s) ? CopyRow : CopyRowFast);
  } else if (this != &s) {
    blit::WalkScaledRows(*this, s, CopyRowFast);
  } else {
    blit::WalkScaled(*this, s, [](uint32_t, uint32_t v) { return v; });
  }
  return 0;
}

int MmxImage::BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                        const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const uint32_t p = destWeight & 0xFFFFFF, q = srcWeight & 0xFFFFFF;
  BlendWalk(
      *this, *SourceImage(src), [p, q](uint32_t* d, const uint32_t* sp, int w) { BlendRow(d, sp, w, p, q); },
      [p, q](uint32_t d, uint32_t v) { return blit::BlendPixel(d, v, p, q); });
  return 0;
}

int MmxImage::BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  BlendWalk(*this, *SourceImage(src), AlphaRow, blit::AlphaPixelMmx);
  return 0;
}

int MmxImage::BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                             const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  blit::FadedTables tables;
  tables.Build(destWeight, srcWeight);
  BlendWalk(
      *this, *SourceImage(src),
      [&tables, destWeight, srcWeight](uint32_t* d, const uint32_t* sp, int w) {
        FadedRow(d, sp, w, tables, destWeight, srcWeight);
      },
      [&tables](uint32_t d, uint32_t v) { return blit::FadedPixel(tables, d, v); });
  return 0;
}

bool MmxImage::CopyThenBlendInOnePass(Picture* base, Picture* other, int x, int y, const Rect& rect,
                                      uint32_t destWeight, uint32_t srcWeight) {
  Image* b = SourceImage(base);
  Image* o = SourceImage(other);
  if (!b || !o || b == this || o == this || b == o) return false;
  Rect r = rect;
  if (ClipBlit(base, x, y, &r, nullptr, nullptr) != 0) return false;
  const Rect copySrc = srcRect, copyDst = dstRect;
  if (ClipBlit(other, x, y, &r, nullptr, nullptr) != 0) return false;
  auto same = [](const Rect& a, const Rect& c) {
    return a.left == c.left && a.top == c.top && a.right == c.right && a.bottom == c.bottom;
  };
  if (!same(copySrc, srcRect) || !same(copyDst, dstRect)) return false;
  const uint32_t p = destWeight & 0xFFFFFF, q = srcWeight & 0xFFFFFF;
  const int w = dstRect.right - dstRect.left;
  // Three distinct pictures: every row reads and writes its own pixels only, in any order.
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t row = first; row < last; ++row) {
      BlendRowFrom(rowTable[dstRect.top + row] + dstRect.left, b->rowTable[srcRect.top + row] + srcRect.left,
                   o->rowTable[srcRect.top + row] + srcRect.left, w, p, q);
    }
  };
  const int rows = dstRect.bottom - dstRect.top;
  if (gfx::WorthSplitting(rows, w)) {
    gfx::SplitRows(0, rows, w, band);
  } else {
    band(0, rows);
  }
  return true;
}

bool MmxImage::KeyedCopyThenBlendInOnePass(Picture* base, Picture* other, int x, int y, const Rect& rect,
                                           uint32_t destWeight, uint32_t srcWeight) {
  const Image* b = SourceImage(base);
  const Image* o = SourceImage(other);
  if (!b || !o || b == this || o == this || b == o) return false;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  auto holds = [w, h](const Image& i, int left, int top) {
    return w > 0 && h > 0 && left >= i.bounds.left && top >= i.bounds.top && int64_t(left) + w <= i.bounds.right &&
           int64_t(top) + h <= i.bounds.bottom;
  };
  if (!pixels || !holds(*this, x, y) || !holds(*b, x, y) || !holds(*o, rect.left, rect.top)) return false;
  const uint32_t key = b->colorKey, p = destWeight & 0xFFFFFF, q = srcWeight & 0xFFFFFF;
  // Each row is blended while still in the cache from its keyed copy; the rows are independent.
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t row = first; row < last; ++row) {
      uint32_t* d = rowTable[y + row] + x;
      KeyedRowFast(d, b->rowTable[y + row] + x, w, key);
      BlendRow(d, o->rowTable[rect.top + row] + rect.left, w, p, q);
    }
  };
  if (gfx::WorthSplitting(h, w)) {
    gfx::SplitRows(0, h, w, band);
  } else {
    band(0, h);
  }
  return true;
}

void MmxImage::KeyedCopyThenAlphaRows(const Image& source, const Image& overlay, Image* also) {
  const int w = bounds.right;
  const uint32_t key = source.colorKey;
  // Distinct pictures: every row reads and writes its own pixels only, in any order.
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t y = first; y < last; ++y) {
      if (also != nullptr) KeyedRowFast(also->rowTable[y], source.rowTable[y], w, key);
      KeyedCopyThenAlphaRow(rowTable[y], source.rowTable[y], overlay.rowTable[y], w, key);
    }
  };
  if (gfx::WorthSplitting(bounds.bottom, w)) {
    gfx::SplitRows(0, bounds.bottom, w, band);
  } else {
    band(0, bounds.bottom);
  }
}

// Four pixels an instruction, so that presenting a frame stays cheap in the sanitizer builds too, whose checks would
// otherwise run once a pixel (this file is also left out of the fuzzers' per-compare tracing).
void FillPixelRow(uint32_t* row, uint32_t value, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
#endif
  for (; i < count; ++i) row[i] = value;
}

void KeyedCopyRow(uint32_t* to, const uint32_t* from, int count, uint32_t key) {
  int i = 0;
#if defined(__SSE2__)
#if defined(__x86_64__)
  if (cpu::UseAvx2()) {
    CheckedPixelRows(count, to, from);
    i = KeyedCopyRowAvx2(to, from, count, key);
  }
#endif
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_andnot_si128(_mm_cmpeq_epi32(v, k), v));
  }
#endif
  for (; i < count; ++i) to[i] = from[i] != key ? from[i] : 0;
}

void CopyColourRow(uint32_t* to, const uint32_t* from, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 4 <= count; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_and_si128(v, colour));
  }
#endif
  for (; i < count; ++i) to[i] = from[i] & 0x00FFFFFFu;
}

#if defined(__x86_64__)
namespace blit {

// floor(n / destWidth) through double division: exact, since for n < 2^24 and destWidth < 2^16 a quotient short of an
// integer falls short by at least 1 / destWidth, over 2^-40 of the quotient, where the division rounds by 2^-53 of it.
MV_AVX2 int ScaledColumnsAvx2(int32_t* column, int w, int32_t base, int32_t rem, int32_t destWidth, int32_t left,
                              int32_t stepX) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i bases = _mm256_set1_epi32(base), rems = _mm256_set1_epi32(rem);
  const __m256i lefts = _mm256_set1_epi32(left), stepXs = _mm256_set1_epi32(stepX);
  const __m256d divisor = _mm256_set1_pd(destWidth);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(x), steps);
    const __m256i n = _mm256_max_epi32(_mm256_add_epi32(bases, _mm256_mullo_epi32(xs, rems)), _mm256_setzero_si256());
    const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), divisor));
    const __m128i high =
        _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)), divisor));
    const __m256i wraps = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i at = _mm256_add_epi32(_mm256_add_epi32(lefts, _mm256_mullo_epi32(xs, stepXs)), wraps);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column + x), at);
  }
  return x;
}

MV_AVX2 int GatherAvx2(uint32_t* gathered, const uint32_t* row, const int32_t* column, int w) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gathered + x),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), at, 4));
  }
  return x;
}

}  // namespace blit
#endif
