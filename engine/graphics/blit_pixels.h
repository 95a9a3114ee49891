// Per-pixel arithmetic and the row walkers shared by the plain and the SIMD blit loops (internal to graphics).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"

namespace blit {

#if defined(__x86_64__)
// For processors with AVX2, eight columns at a time: column[x] = left + x stepX + floor(max(base + x rem, 0) /
// destWidth), for 0 < destWidth < 2^16 and base + x rem within [-1, 2^24). Returns the first column not done.
int ScaledColumnsAvx2(int32_t* column, int w, int32_t base, int32_t rem, int32_t destWidth, int32_t left,
                      int32_t stepX);
// gathered[x] = row[column[x]], eight at a time; returns the first x not done.
int GatherAvx2(uint32_t* gathered, const uint32_t* row, const int32_t* column, int w);
#endif

inline uint32_t Channel(uint32_t v, int c) { return (v >> (c * 8)) & 0xFF; }

// D_c := min(255, floor(S_c * Q_c / 256) + floor(D_c * P_c / 256)); alpha 0.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t p, uint32_t q) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t v = (Channel(s, c) * Channel(q, c) >> 8) + (Channel(d, c) * Channel(p, c) >> 8);
    out |= std::min<uint32_t>(v, 255) << (c * 8);
  }
  return out;
}

inline uint32_t WeightedPixel(uint32_t d, uint32_t s, uint32_t wd, uint32_t ws) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t v = (Channel(s, c) * ws >> 8) + (Channel(d, c) * wd >> 8);
    out |= std::min<uint32_t>(v, 255) << (c * 8);
  }
  return out;
}

// The plain form's alpha weights: wd = 255 - a, but 256 for a fully transparent pixel.
inline uint32_t AlphaPixelPlain(uint32_t d, uint32_t s) {
  uint32_t a = s >> 24;
  uint32_t ws = a == 255 ? 256 : a;
  uint32_t wd = a == 0 ? 256 : 255 - a;
  return WeightedPixel(d, s, wd, ws);
}

// The vector form's alpha weights: wd = 256 - ws, so it can be one step brighter than the plain form.
inline uint32_t AlphaPixelMmx(uint32_t d, uint32_t s) {
  uint32_t a = s >> 24;
  uint32_t ws = a == 255 ? 256 : a;
  return WeightedPixel(d, s, 256 - ws, ws);
}

// Weights per source alpha for the faded alpha blit, rebuilt by every call. Each entry holds the blue, green and
// red weights in 16-bit lanes (alpha lane 0), the layout the vector loop multiplies with directly.
struct FadedTables {
  alignas(16) uint64_t source[256];
  alignas(16) uint64_t dest[256];

  void Build(uint32_t p, uint32_t q) {
    for (uint32_t a = 0; a < 256; ++a) {
      uint32_t k = a == 255 ? 256 : a;
      uint64_t sw = 0, dw = 0;
      for (int c = 0; c < 3; ++c) {
        sw |= uint64_t(k * Channel(q, c) >> 8) << (c * 16);
        dw |= uint64_t(255 - (k * (255 - Channel(p, c)) >> 8)) << (c * 16);
      }
      source[a] = sw;
      dest[a] = dw;
    }
  }
};

inline uint32_t FadedPixel(const FadedTables& t, uint32_t d, uint32_t s) {
  uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t sw = (t.source[a] >> (c * 16)) & 0xFFFF;
    uint32_t dw = (t.dest[a] >> (c * 16)) & 0xFFFF;
    uint32_t v = (Channel(s, c) * sw >> 8) + (Channel(d, c) * dw >> 8);
    out |= std::min<uint32_t>(v, 255) << (c * 8);
  }
  return out;
}

// Walks the rows of an unscaled blit that ClipBlit accepted: row(dst, src, width) once per row, top to bottom. Between
// two pictures a row reads and writes only its own pixels, so a large blit is drawn in bands over the worker pool (the
// scratch ClipBlit left is only read meanwhile); within one picture rows read what others write, and keep their order.
template <class RowOp>
void WalkUnscaled(Image& d, const Image& s, RowOp row) {
  const int w = d.dstRect.right - d.dstRect.left;
  const int rows = d.dstRect.bottom - d.dstRect.top;
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t r = first; r < last; ++r) {
      row(d.rowTable[d.dstRect.top + r] + d.dstRect.left, s.rowTable[d.srcRect.top + r] + d.srcRect.left, w);
    }
  };
  if (&d != &s && gfx::WorthSplitting(rows, w)) {
    gfx::SplitRows(0, rows, w, band);
  } else {
    band(0, rows);
  }
}

// Walks a scaled blit pixel by pixel with the error counters ClipBlit set up.
template <class PixelOp>
void WalkScaled(Image& d, const Image& s, PixelOp op) {
  int sy = d.srcRect.top;
  int32_t ey = d.errorY;
  for (int y = d.dstRect.top; y < d.dstRect.bottom; ++y) {
    const uint32_t* srow = s.rowTable[sy];
    uint32_t* drow = d.rowTable[y];
    int sx = d.srcRect.left;
    int32_t ex = d.errorX;
    for (int x = d.dstRect.left; x < d.dstRect.right; ++x) {
      drow[x] = op(drow[x], srow[sx]);
      ex += d.remainderX;
      sx += d.stepX;
      if (ex >= 0) {
        ++sx;
        ex -= d.destWidth;
      }
    }
    ey += d.remainderY;
    sy += d.stepY;
    if (ey >= 0) {
      ++sy;
      ey -= d.destHeight;
    }
  }
}

// Walks any blit that ClipBlit accepted one pixel at a time, dst := op(dst, src), each row left to right; a copy
// within one picture therefore reads what it has just written.
template <class PixelOp>
void WalkPixels(Image& d, const Image& s, PixelOp op) {
  if (d.unscaled) {
    WalkUnscaled(d, s, [&op](uint32_t* dp, const uint32_t* sp, int w) {
      for (int i = 0; i < w; ++i) dp[i] = op(dp[i], sp[i]);
    });
  } else {
    WalkScaled(d, s, op);
  }
}

// A scaled blit from one picture into another, a row at a time: the row's source pixels are gathered once through
// a column table (the error-counter stepping done once per call) and handed to row(dst, gathered, width). Only for
// distinct pictures: gathering reads a whole row before any of it is written.
template <class RowOp>
void WalkScaledRows(Image& d, const Image& s, RowOp row) {
  const int w = d.dstRect.right - d.dstRect.left;
  // Kept from call to call: the wipes draw hundreds of one-row scaled blits a frame.
  thread_local std::vector<int32_t> column;
  thread_local std::vector<uint32_t> gathered;
  if (column.size() < static_cast<size_t>(w)) column.resize(static_cast<size_t>(w)), gathered.resize(column.size());
  // The column counter keeps within [-destWidth - 1, -1], so after x steps it has wrapped floor((errorX + destWidth +
  // x remainderX) / destWidth) times (none while that sum is negative): each column on its own, without the serial
  // walk, through a reciprocal exact for sums below 2^24 and widths below 2^16.
  const int64_t dW = d.destWidth, rem = d.remainderX, base = int64_t{d.errorX} + dW;
  if (dW > 0 && dW < (int64_t{1} << 16) && base + int64_t{w} * rem < (int64_t{1} << 24)) {
    const uint64_t reciprocal = (uint64_t{1} << 40) / static_cast<uint64_t>(dW) + 1;
    int x = 0;
#if defined(__x86_64__)
    if (cpu::UseAvx2() && base >= -1 && rem >= 0) {
      x = ScaledColumnsAvx2(column.data(), w, static_cast<int32_t>(base), static_cast<int32_t>(rem),
                            static_cast<int32_t>(dW), d.srcRect.left, d.stepX);
    }
#endif
    for (; x < w; ++x) {
      const int64_t n = base + x * rem;
      const int64_t wraps = n < 0 ? 0 : static_cast<int64_t>((static_cast<uint64_t>(n) * reciprocal) >> 40);
      column[x] = static_cast<int32_t>(d.srcRect.left + int64_t{x} * d.stepX + wraps);
    }
  } else {
    int sx = d.srcRect.left;
    int32_t ex = d.errorX;
    for (int x = 0; x < w; ++x) {
      column[x] = sx;
      ex += d.remainderX;
      sx += d.stepX;
      if (ex >= 0) {
        ++sx;
        ex -= d.destWidth;
      }
    }
  }
  int sy = d.srcRect.top;
  int32_t ey = d.errorY;
  for (int y = d.dstRect.top; y < d.dstRect.bottom; ++y) {
    const uint32_t* srow = s.rowTable[sy];
    int x = 0;
#if defined(__x86_64__)
    if (cpu::UseAvx2()) x = GatherAvx2(gathered.data(), srow, column.data(), w);
#endif
    for (; x < w; ++x) gathered[x] = srow[column[x]];
    row(d.rowTable[y] + d.dstRect.left, gathered.data(), w);
    ey += d.remainderY;
    sy += d.stepY;
    if (ey >= 0) {
      ++sy;
      ey -= d.destHeight;
    }
  }
}

// The source image of a blit, or null when the picture is missing or empty.
inline Image* SourceImage(Picture* src) { return src && src->image && src->image->pixels ? src->image.get() : nullptr; }

}  // namespace blit
