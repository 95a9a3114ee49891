// The plain blit loops: integer arithmetic, one pixel at a time, left to right and top to bottom.
#include "engine/graphics/blit_pixels.h"

using blit::SourceImage;

// Any nonzero result from ClipBlit ends the blit with nothing drawn, and the caller still gets 0;
// every path through the method returns 0.
int PlainImage::BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  const uint32_t key = s.colorKey;
  // Two walks of the same rule: the unscaled one hands the lambda whole rows (destination, source,
  // width w), the scaled one combines a single destination pixel d with a single source pixel v
  // and stores what it returns.
  if (unscaled) {
    blit::WalkUnscaled(*this, s, [key](uint32_t* d, const uint32_t* sp, int w) {
      for (int i = 0; i < w; ++i) {
        uint32_t v = sp[i];
        // All 32 bits are compared, so a source pixel that differs from the key only in its fourth
        // byte is still copied.
        if (v != key) d[i] = v;
      }
    });
  } else {
    blit::WalkScaled(*this, s, [key](uint32_t d, uint32_t v) { return v != key ? v : d; });
  }
  return 0;
}

int PlainImage::BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  // One pixel at a time: a copy onto itself shifted right repeats what it has just written.
  blit::WalkPixels(*this, s, [](uint32_t, uint32_t v) { return v; });
  return 0;
}

int PlainImage::BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                          const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  // Only the low three bytes of each weight are kept, one weight per colour byte; PackedWeight in
  // the transitions gives 128 as 0x808080.
  const uint32_t p = destWeight & 0xFFFFFF, q = srcWeight & 0xFFFFFF;
  blit::WalkPixels(*this, s, [p, q](uint32_t d, uint32_t v) { return blit::BlendPixel(d, v, p, q); });
  return 0;
}

int PlainImage::BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  blit::WalkPixels(*this, s, [](uint32_t d, uint32_t v) { return blit::AlphaPixelPlain(d, v); });
  return 0;
}

int PlainImage::BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                               const Size* dstSize, Rect* clip) {
  if (ClipBlit(src, x, y, srcRect, dstSize, clip) != 0) return 0;
  const Image& s = *SourceImage(src);
  // The tables are built from the two weights once per call, before the walk, and the lambda reads
  // them by reference while they live on this stack frame.
  blit::FadedTables tables;
  tables.Build(destWeight, srcWeight);
  blit::WalkPixels(*this, s, [&tables](uint32_t d, uint32_t v) { return blit::FadedPixel(tables, d, v); });
  return 0;
}
