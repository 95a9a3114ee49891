// Blend modes by source alpha: the additive glow of the menus, its stretched form, and multiplication.
#include <algorithm>

#include "engine/graphics/blit_pixels.h"
#include "engine/graphics/cpu_features.h"
#include "platform/geometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// D_c := min(255, D_c + ((floor(S_c * A / 256) * L) >> 8)), alpha byte 0; a transparent source pixel is skipped.
inline uint32_t AddAlphaPixel(uint32_t d, uint32_t s, uint32_t level) {
  uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t add = (blit::Channel(s, c) * a >> 8) * level >> 8;
    out |= std::min<uint32_t>(blit::Channel(d, c) + add, 255) << (c * 8);
  }
  return out;
}

void AddAlphaRowPlain(uint32_t* d, const uint32_t* s, int w, uint32_t level) {
  for (int i = 0; i < w; ++i)
    if (s[i] >> 24) d[i] = AddAlphaPixel(d[i], s[i], level);
}

#if defined(__x86_64__)
// The four-pixel loop below, eight pixels at a time for processors with AVX2; returns the first pixel not done.
#pragma GCC diagnostic ignored "-Wpsabi"

template <bool kHighLevel>
__attribute__((target("avx2"))) inline __m256i AddOfLevel8(__m256i t, __m256i high, __m256i low8) {
  __m256i v = _mm256_mulhi_epu16(t, low8);
  if constexpr (kHighLevel) {
    v = _mm256_adds_epu16(_mm256_mullo_epi16(t, high), v);
    v = _mm256_sub_epi16(v, _mm256_subs_epu16(v, _mm256_set1_epi16(255)));
  }
  return v;
}

template <bool kHighLevel>
__attribute__((target("avx2"))) int AddAlphaRowAvx2(uint32_t* d, const uint32_t* s, int w, uint32_t level) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i highBytes = _mm256_set1_epi16(int16_t(0xFF00));
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i high = _mm256_set1_epi16(int16_t(level >> 8));
  const __m256i low8 = _mm256_set1_epi16(int16_t((level & 0xFF) << 8));
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i a = _mm256_srli_epi32(sv, 24);
    __m256i transparent = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(transparent) == -1) continue;
    a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    __m256i rb = AddOfLevel8<kHighLevel>(_mm256_mulhi_epu16(_mm256_slli_epi16(sv, 8), a), high, low8);
    __m256i ga = AddOfLevel8<kHighLevel>(_mm256_mulhi_epu16(_mm256_and_si256(sv, highBytes), a), high, low8);
    __m256i sum = _mm256_or_si256(rb, _mm256_slli_epi16(ga, 8));
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i keep = _mm256_or_si256(colourBytes, transparent);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_and_si256(_mm256_adds_epu8(dv, sum), keep));
  }
  return i;
}
#endif

#if defined(__SSE2__)
// In 16-bit lanes, blue and red as x * 256 and green and alpha as (v & 0xFF00): PMULHUW by A gives
// t = floor(S * A / 256). Then (t * L) >> 8 = t * (L >> 8) + ((t * (L & 255)) >> 8), the second term again one
// PMULHUW; below 256 the first term is 0 and the sum cannot pass 254, so no clamp is needed.
template <bool kHighLevel>
void AddAlphaRowVector(uint32_t* d, const uint32_t* s, int w, uint32_t level) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i highBytes = _mm_set1_epi16(int16_t(0xFF00));
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i high = _mm_set1_epi16(int16_t(level >> 8));
  const __m128i low8 = _mm_set1_epi16(int16_t((level & 0xFF) << 8));
  const __m128i top = _mm_set1_epi16(255);
  auto add = [&](__m128i t) {
    __m128i v = _mm_mulhi_epu16(t, low8);
    if constexpr (kHighLevel) {
      v = _mm_adds_epu16(_mm_mullo_epi16(t, high), v);
      v = _mm_sub_epi16(v, _mm_subs_epu16(v, top));  // min(v, 255) without a signed pack going wrong
    }
    return v;
  };
  int i = 0;
#if defined(__x86_64__)
  if (cpu::UseAvx2()) i = AddAlphaRowAvx2<kHighLevel>(d, s, w, level);
#endif
  for (; i + 4 <= w; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i a = _mm_srli_epi32(sv, 24);
    __m128i transparent = _mm_cmpeq_epi32(a, zero);
    if (_mm_movemask_epi8(transparent) == 0xFFFF) continue;
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    __m128i rb = add(_mm_mulhi_epu16(_mm_slli_epi16(sv, 8), a));
    __m128i ga = add(_mm_mulhi_epu16(_mm_and_si128(sv, highBytes), a));
    __m128i sum = _mm_or_si128(rb, _mm_slli_epi16(ga, 8));
    // A transparent pixel adds 0 and keeps its fourth byte; the others get 0 there.
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i keep = _mm_or_si128(colourBytes, transparent);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(_mm_adds_epu8(dv, sum), keep));
  }
  AddAlphaRowPlain(d + i, s + i, w - i, level);
}
#endif

// m := floor(floor(S_c * A / 256) * D_c / 256) + ((255 - A) * D_c >> 8); D_c := (L * m >> 8) + (D_c * (255 - L) >> 8).
inline uint32_t MultiplyAlphaPixel(uint32_t d, uint32_t s, uint32_t level) {
  uint32_t a = s >> 24;
  uint32_t out = d & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    uint32_t dc = blit::Channel(d, c);
    uint32_t m = ((blit::Channel(s, c) * a >> 8) * dc >> 8) + ((255 - a) * dc >> 8);
    out |= std::min<uint32_t>((level * m >> 8) + (dc * (255 - level) >> 8), 255) << (c * 8);
  }
  return out;
}

// A rectangle of the source at (sx, sy) placed at (x, y), cut to both pictures with its shape kept.
struct Span {
  int x, y, sx, sy, w, h;
};

bool ClipToBoth(const Image& d, const Image& s, Span& r) {
  int left = std::max({0, -r.x, -r.sx});
  int top = std::max({0, -r.y, -r.sy});
  r.x += left, r.sx += left, r.w -= left;
  r.y += top, r.sy += top, r.h -= top;
  r.w = std::min({r.w, d.bounds.right - r.x, s.bounds.right - r.sx});
  r.h = std::min({r.h, d.bounds.bottom - r.y, s.bounds.bottom - r.sy});
  return r.w > 0 && r.h > 0;
}

Image* Pixels(Picture* p) { return p && p->image && p->image->pixels ? p->image.get() : nullptr; }

}  // namespace

bool PixelBlender::AddAlpha(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level) {
  const uint32_t l = uint16_t(level);
  if (l == 0) return false;
  Image* d = Pixels(dst);
  Image* s = Pixels(src);
  Span r{int16_t(x), int16_t(y), int16_t(sx), int16_t(sy), int16_t(w), int16_t(h)};
  if (!d || !s || r.w <= 0 || r.h <= 0 || !ClipToBoth(*d, *s, r)) return true;
  auto row = AddAlphaRowPlain;
#if defined(__SSE2__)
  // The SIMD form of the destination picture runs the vector loop; both loops give the same bytes.
  if (dynamic_cast<MmxImage*>(d) && d != s) row = l >= 256 ? AddAlphaRowVector<true> : AddAlphaRowVector<false>;
#endif
  for (int j = 0; j < r.h; ++j) row(d->rowTable[r.y + j] + r.x, s->rowTable[r.sy + j] + r.sx, r.w, l);
  return true;
}

bool PixelBlender::AddAlphaScaled(Picture* dst, int x, int y, int dstW, int dstH, Picture* src, int sx, int sy,
                                  int srcW, int srcH, int level) {
  const uint32_t l = uint16_t(level);
  const int64_t dw = int16_t(dstW), dh = int16_t(dstH), sw = int16_t(srcW), shh = int16_t(srcH);
  const int64_t x0 = int16_t(x), y0 = int16_t(y), sx0 = int16_t(sx), sy0 = int16_t(sy);
  if (l == 0 || dw < 1 || dh < 1) return false;
  Image* d = Pixels(dst);
  Image* s = Pixels(src);
  if (!d || !s) return false;
  // The source rectangle must lie inside its picture; a missing or smaller sheet draws nothing.
  if (sw < 1 || shh < 1 || sx0 < 0 || sy0 < 0 || sx0 + sw > s->bounds.right || sy0 + shh > s->bounds.bottom)
    return false;
  int64_t left = x0, top = y0, startX = sx0, startY = sy0, ex = -dw, ey = -dh;
  auto clipLeading = [](int64_t n, int64_t srcLen, int64_t dstLen, int64_t& start, int64_t& error) {
    error = n * srcLen - dstLen;
    if (error > 0) {
      int64_t k = error / dstLen + 1;
      start += k;
      error -= dstLen * k;
    }
  };
  if (left < 0) {
    clipLeading(-left, sw, dw, startX, ex);
    left = 0;
  }
  if (top < 0) {
    clipLeading(-top, shh, dh, startY, ey);
    top = 0;
  }
  const int64_t right = std::min<int64_t>({x0 + dw, plat::kScreenWidth, d->bounds.right});
  const int64_t bottom = std::min<int64_t>({y0 + dh, plat::kScreenHeight, d->bounds.bottom});
  if (left >= right || top >= bottom || startX >= sx0 + sw || startY >= sy0 + shh) return true;
  const int64_t stepX = sw / dw, remX = sw % dw, stepY = shh / dh, remY = shh % dh;
  --ex, --ey;
  int64_t syy = startY;
  for (int64_t yy = top; yy < bottom; ++yy) {
    const uint32_t* srow = s->rowTable[syy];
    uint32_t* drow = d->rowTable[yy];
    int64_t sxx = startX, e = ex;
    for (int64_t xx = left; xx < right; ++xx) {
      uint32_t v = srow[sxx];
      if (v >> 24) drow[xx] = AddAlphaPixel(drow[xx], v, l);
      e += remX;
      sxx += stepX;
      if (e >= 0) {
        ++sxx;
        e -= dw;
      }
    }
    ey += remY;
    syy += stepY;
    if (ey >= 0) {
      ++syy;
      ey -= dh;
    }
  }
  return true;
}

bool PixelBlender::MultiplyAlpha(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level) {
  const uint32_t l = uint16_t(level);
  if (l == 0) return false;
  const int16_t x16 = int16_t(x), y16 = int16_t(y), sx16 = int16_t(sx), sy16 = int16_t(sy), w16 = int16_t(w),
                h16 = int16_t(h);
  if (l > 255) {
    if (dst && dst->image) {
      Rect r{sx16, sy16, sx16 + w16, sy16 + h16};
      dst->image->BlitKeyed(src, x16, y16, &r, nullptr, nullptr);
    }
    return true;
  }
  Image* d = Pixels(dst);
  Image* s = Pixels(src);
  Span r{x16, y16, sx16, sy16, w16, h16};
  if (!d || !s || r.w <= 0 || r.h <= 0 || !ClipToBoth(*d, *s, r)) return true;
  for (int j = 0; j < r.h; ++j) {
    uint32_t* dp = d->rowTable[r.y + j] + r.x;
    const uint32_t* sp = s->rowTable[r.sy + j] + r.sx;
    for (int i = 0; i < r.w; ++i)
      if (sp[i] >> 24) dp[i] = MultiplyAlphaPixel(dp[i], sp[i], l);
  }
  return true;
}
