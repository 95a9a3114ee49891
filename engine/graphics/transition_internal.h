// Shared pieces of the transition effects: the call's arguments, pixel access clipped to every picture, blit helpers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"

namespace transition_detail {

// One RunTransition call. The level is already limited to +-65536, so products of it with picture sizes fit in
// 64 bits everywhere and in 32 bits wherever the formulas keep them.
struct Step {
  Picture* dst;
  Picture* nw;
  Picture* old;
  int32_t x, y, sx, sy, w, h;
  int32_t level;
  int32_t direction;
};

// The pixels of a picture as the per-pixel effects walk them; empty for a null picture or one without pixels.
struct Surface {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t pitch = 0;  // in pixels

  bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
  uint32_t* Row(int32_t row) const { return pixels + row * pitch; }
  uint32_t& At(int32_t column, int32_t row) const { return pixels[row * pitch + column]; }
  bool Contains(int64_t column, int64_t row) const { return column >= 0 && row >= 0 && column < width && row < height; }
};

Surface SurfaceOf(Picture* picture);

// Whether no pixel of one lies in the other: only then may bands that write a read another's pixels in any order.
inline bool Apart(const Surface& a, const Surface& b) {
  return a.Empty() || b.Empty() || a.pixels + a.height * a.pitch <= b.pixels ||
         b.pixels + b.height * b.pitch <= a.pixels;
}

// The per-pixel effects work on the three colour bytes and carry the fourth byte of the picture drawn on.
constexpr uint32_t kColourMask = 0x00FFFFFFu;
inline uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
// Colour bytes from `colour`, the fourth byte from `keep`.
inline uint32_t WithAlphaOf(uint32_t colour, uint32_t keep) { return (colour & kColourMask) | (keep & ~kColourMask); }
inline bool IsEmpty(Picture* picture) { return SurfaceOf(picture).Empty(); }

// The part of a w x h rectangle whose pixels lie inside every picture added, each picture reached at its own
// offset: offsets i in [columnBegin, columnEnd) and j in [rowBegin, rowEnd).
struct Region {
  int32_t columnBegin = 0, columnEnd = 0, rowBegin = 0, rowEnd = 0;

  Region(int32_t w, int32_t h) : columnEnd(std::max(w, 0)), rowEnd(std::max(h, 0)) {}
  Region& Within(const Surface& s, int32_t offsetX, int32_t offsetY) {
    columnBegin = static_cast<int32_t>(std::max<int64_t>(columnBegin, -int64_t{offsetX}));
    columnEnd = static_cast<int32_t>(std::min<int64_t>(columnEnd, int64_t{s.width} - offsetX));
    rowBegin = static_cast<int32_t>(std::max<int64_t>(rowBegin, -int64_t{offsetY}));
    rowEnd = static_cast<int32_t>(std::min<int64_t>(rowEnd, int64_t{s.height} - offsetY));
    if (s.Empty()) columnEnd = columnBegin;
    return *this;
  }
  bool Empty() const { return columnBegin >= columnEnd || rowBegin >= rowEnd; }
};

// Blits of the source rectangle (l, t, w, h) with its top-left pixel landing at (atX, atY), unscaled, no clip.
// A null or empty picture draws nothing; so does a source rectangle that reaches outside its picture.
void Keyed(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY);
void Opaque(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY);
// Weights outside 0-255 (levels past the ends) are taken as the nearest end.
void Blend(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
           int32_t destWeight, int32_t srcWeight);
// Keyed copy of the part [left, top, right, bottom] of src at the same place.
void KeyedSamePlace(Picture* dst, Picture* src, int64_t left, int64_t top, int64_t right, int64_t bottom);
// The source rectangle (l, t, w, h) drawn at (atX, atY) scaled to dstW x dstH.
void KeyedScaled(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
                 int64_t dstW, int64_t dstH);
void BlendScaled(Picture* dst, Picture* src, int64_t l, int64_t t, int64_t w, int64_t h, int64_t atX, int64_t atY,
                 int64_t dstW, int64_t dstH, int32_t destWeight, int32_t srcWeight);
// Image::Fill with the fill colour (black) over [left, top, right, bottom] of dst.
void FillBlack(Picture* dst, int64_t left, int64_t top, int64_t right, int64_t bottom);
// The finished picture: the keyed copy of new (x, y, w, h) at (x, y).
void Finished(const Step& s);

// The next value of the program-wide C runtime sequence, 0-32767.
int32_t Rand();
// Milliseconds of the host clock (0 without one).
uint32_t NowMs();

// Lookups into the shared tables. Dist answers for any offset, from the table where it covers it.
int32_t Dist(const TransitionTables& t, int64_t row, int64_t column);
inline int32_t Cos(const TransitionTables& t, int64_t i) { return t.cosine[i & 511]; }
inline int32_t Sin(const TransitionTables& t, int64_t i) { return t.cosine[(i - 128) & 511]; }

// a / b rounded towards minus infinity.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The effects, one function per family member, one file per family; each gets the whole call.
// transition_reveals.cpp
int32_t Iris(const Step& s);
int32_t Blinds(const Step& s, TransitionEffect code);
int32_t ShapeReveal(const Step& s, TransitionEffect code);
// transition_rows.cpp
int32_t RowJitter(const Step& s, bool settle);
int32_t Streaks(const Step& s, TransitionEffect code);
int32_t RollDown(const Step& s);
int32_t RollRight(const Step& s);
// transition_blocks.cpp
int32_t Mosaic(const Step& s, bool grow);
int32_t FlyingBlocks(const Step& s, TransitionEffect code);
// transition_fades.cpp
int32_t InterlacedFade(const Step& s);
int32_t InterlacedFade3(const Step& s);
int32_t DitherDissolve(const Step& s);
int32_t CrossFade(const Step& s);
int32_t TableFade(const Step& s);
int32_t GreyFade(const Step& s);
// transition_swirls.cpp
int32_t Swirl(const Step& s, TransitionEffect code);
int32_t Wave(const Step& s, TransitionEffect code);
// transition_ripple.cpp
int32_t Ripple(const Step& s);
// transition_masks.cpp
int32_t MaskWipe(const Step& s);
int32_t RuleWipe(const Step& s);
// transition_zoom.cpp
int32_t Zoom(const Step& s, TransitionEffect code);
// transition_wipes.cpp
int32_t SoftWipe(const Step& s, TransitionEffect code);
int32_t TriangleWipe(const Step& s, bool fromBottom);
int32_t StairWipe(const Step& s, TransitionEffect code);
int32_t TileWipe(const Step& s, bool vertical);

}  // namespace transition_detail
