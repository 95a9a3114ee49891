// The vector blit loops: SSE2 in 16-bit lanes, giving the same bytes as the plain loops except for the alpha blit's
// destination weight and for copies onto the same picture that overlap to the right.
#include <cstring>

#include "engine/graphics/blit_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Channel lanes: blue, green, red weighted, alpha lane always 0.
const __m128i kColourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);

// floor(s * ws / 256) + floor(d * wd / 256), saturated per byte; two pixels per 16-bit register.
inline __m128i Weigh(__m128i slo, __m128i shi, __m128i dlo, __m128i dhi, __m128i wslo, __m128i wshi, __m128i wdlo,
                     __m128i wdhi) {
  __m128i a = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(slo, wslo), 8),
                               _mm_srli_epi16(_mm_mullo_epi16(shi, wshi), 8));
  __m128i b = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(dlo, wdlo), 8),
                               _mm_srli_epi16(_mm_mullo_epi16(dhi, wdhi), 8));
  return _mm_adds_epu8(a, b);
}

void BlendRow(uint32_t* d, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i p16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(p)), zero);
  const __m128i q16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(q)), zero);
  int i = 0;
  for (; i + 4 <= w; i += 4) {
    __m128i sv = Load4(s + i), dv = Load4(d + i);
    Store4(d + i, Weigh(_mm_unpacklo_epi8(sv, zero), _mm_unpackhi_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
                        _mm_unpackhi_epi8(dv, zero), q16, q16, p16, p16));
  }
  for (; i < w; ++i) d[i] = blit::BlendPixel(d[i], s[i], p, q);
}

inline __m128i AlphaWeights(__m128i half) {
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
  return _mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)));  // 255 weighs 256
}

void AlphaRow(uint32_t* d, const uint32_t* s, int w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  int i = 0;
  for (; i + 4 <= w; i += 4) {
    __m128i sv = Load4(s + i), dv = Load4(d + i);
    __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    __m128i wslo = AlphaWeights(slo), wshi = AlphaWeights(shi);
    __m128i wdlo = _mm_and_si128(_mm_sub_epi16(full, wslo), kColourLanes);
    __m128i wdhi = _mm_and_si128(_mm_sub_epi16(full, wshi), kColourLanes);
    wslo = _mm_and_si128(wslo, kColourLanes);
    wshi = _mm_and_si128(wshi, kColourLanes);
    Store4(d + i, Weigh(slo, shi, _mm_unpacklo_epi8(dv, zero), _mm_unpackhi_epi8(dv, zero), wslo, wshi, wdlo, wdhi));
  }
  for (; i < w; ++i) d[i] = blit::AlphaPixelMmx(d[i], s[i]);
}

void FadedRow(uint32_t* d, const uint32_t* s, int w, const blit::FadedTables& t) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= w; i += 4) {
    __m128i sv = Load4(s + i), dv = Load4(d + i);
    uint32_t a0 = s[i] >> 24, a1 = s[i + 1] >> 24, a2 = s[i + 2] >> 24, a3 = s[i + 3] >> 24;
    __m128i wslo = _mm_set_epi64x(int64_t(t.source[a1]), int64_t(t.source[a0]));
    __m128i wshi = _mm_set_epi64x(int64_t(t.source[a3]), int64_t(t.source[a2]));
    __m128i wdlo = _mm_set_epi64x(int64_t(t.dest[a1]), int64_t(t.dest[a0]));
    __m128i wdhi = _mm_set_epi64x(int64_t(t.dest[a3]), int64_t(t.dest[a2]));
    Store4(d + i, Weigh(_mm_unpacklo_epi8(sv, zero), _mm_unpackhi_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero),
                        _mm_unpackhi_epi8(dv, zero), wslo, wshi, wdlo, wdhi));
  }
  for (; i < w; ++i) d[i] = blit::FadedPixel(t, d[i], s[i]);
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

void BlendRow(uint32_t* d, const uint32_t* s, int w, uint32_t p, uint32_t q) {
  for (int i = 0; i < w; ++i) d[i] = blit::BlendPixel(d[i], s[i], p, q);
}
void AlphaRow(uint32_t* d, const uint32_t* s, int w) {
  for (int i = 0; i < w; ++i) d[i] = blit::AlphaPixelMmx(d[i], s[i]);
}
void FadedRow(uint32_t* d, const uint32_t* s, int w, const blit::FadedTables& t) {
  for (int i = 0; i < w; ++i) d[i] = blit::FadedPixel(t, d[i], s[i]);
}

#endif

// A blend onto the same picture goes pixel by pixel, as the plain loop does, so both forms read the same pixels.
template <class VectorRow, class PixelOp>
void BlendWalk(Image& d, const Image& s, VectorRow vectorRow, PixelOp pixel) {
  if (!d.unscaled) {
    blit::WalkScaled(d, s, pixel);
  } else if (&d == &s) {
    blit::WalkUnscaled(d, s, [&pixel](uint32_t* dp, const uint32_t* sp, int w) {
      for (int i = 0; i < w; ++i) dp[i] = pixel(dp[i], sp[i]);
    });
  } else {
    blit::WalkUnscaled(d, s, vectorRow);
  }
}

}  // namespace

int MmxImage::BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  const uint32_t key = s.colorKey;
  if (unscaled) {
    blit::WalkUnscaled(*this, s, [key](uint32_t* d, const uint32_t* sp, int w) { KeyedRow(d, sp, w, key); });
  } else {
    blit::WalkScaled(*this, s, [key](uint32_t d, uint32_t v) { return v != key ? v : d; });
  }
  return 0;
}

int MmxImage::BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  if (unscaled) {
    blit::WalkUnscaled(*this, s, CopyRow);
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

int MmxImage::BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight,
                             const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  blit::FadedTables tables;
  tables.Build(destWeight, srcWeight);
  BlendWalk(
      *this, *SourceImage(src), [&tables](uint32_t* d, const uint32_t* sp, int w) { FadedRow(d, sp, w, tables); },
      [&tables](uint32_t d, uint32_t v) { return blit::FadedPixel(tables, d, v); });
  return 0;
}
