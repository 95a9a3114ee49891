// Transitions that reveal the new picture through growing shapes and bands: iris, blinds, openings and boxes
// (codes 0, 5-14, 30, 31).
#include <algorithm>
#include <cmath>

#include "engine/graphics/row_split.h"
#include "engine/graphics/transition_internal.h"

namespace transition_detail {

namespace {

using E = TransitionEffect;

// Rounds the double square root, then steps it down or up until r*r <= n < (r+1)*(r+1), so the
// result is the exact floor; n = 10 gives 3, and zero or negative n gives 0.
int64_t IntegerSqrt(int64_t n) {
  if (n <= 0) return 0;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

}  // namespace

// Reveals a centred disc of diameter d = level*(w+h)/256 as one-row keyed copies, one chord per
// row offset k; at level 128 with w = 800, h = 600, d = 700, and row k = 0 copies 700 pixels from
// column 50.
int32_t Iris(const Step& s) {
  if (s.level <= 0) return 0;
  // At level 256 or above it calls Finished and draws nothing.
  if (s.level >= 256) {
    Finished(s);
    return 0;
  }
  const int64_t w = s.w, h = s.h;
  const int64_t d = (s.level * (w + h)) >> 8;
  const int64_t half = d >> 1;
  for (int64_t k = -half; k < half; ++k) {
    // The chord is sqrt(d^2 - 4k^2) = 2*sqrt((d/2)^2 - k^2); |k| <= half <= d/2 keeps the argument
    // non-negative.
    const int64_t chord = IntegerSqrt(d * d - 4 * k * k);
    const int64_t left = std::max<int64_t>((w >> 1) - (chord >> 1), 0);
    // Trims the chord so it never runs past the right edge of the w-wide area.
    const int64_t width = std::min(chord, w - left);
    const int64_t row = std::max<int64_t>((h >> 1) + k, 0);  // rows above the rectangle land on its first row
    if (row >= h) continue;
    Keyed(s.dst, s.nw, s.x + left, s.y + row, width, 1, s.x + left, s.y + row);
  }
  return 0;
}

int32_t Blinds(const Step& s, TransitionEffect code) {
  // Strip k is min(n - k, 20) wide, so strips open one after another; at level 128 a left-to-right
  // blind has n = 20, strip 5 is 15 wide and strip 20 onward is empty.
  const int64_t n = FloorDiv(int64_t{s.level} * (code == E::BlindsFromSides ? 40 : 60), 256);
  auto width = [n](int64_t k) { return std::min<int64_t>(n - k, 20); };
  switch (code) {
    case E::BlindsLeftToRight:
    case E::BlindsRightToLeft: {
      // The strips overwrite this copy's lines straight after it, on this thread.
      const gfx::KeepOnCaller here;
      // The whole old picture is laid down first, so each step's strips start from the old image
      // rather than from earlier steps.
      Keyed(s.dst, s.old, 0, 0, 800, 600, 0, 0);
      for (int64_t k = 0; k < 40; ++k) {
        const int64_t x = code == E::BlindsLeftToRight ? 20 * k : 780 - 20 * k;
        if (width(k) > 0) KeyedSamePlace(s.dst, s.nw, x, 0, x + width(k), 600);
      }
      break;
    }
    case E::BlindsTopToBottom:
    case E::BlindsBottomToTop: {
      // The strips overwrite this copy's lines straight after it, on this thread.
      const gfx::KeepOnCaller here;
      Keyed(s.dst, s.old, 0, 0, 800, 600, 0, 0);
      for (int64_t k = 0; k < 30; ++k) {
        const int64_t y = code == E::BlindsTopToBottom ? 20 * k : 580 - 20 * k;
        if (width(k) > 0) KeyedSamePlace(s.dst, s.nw, 0, y, 800, y + width(k));
      }
      break;
    }
    default: {
      const bool fromCentre = code == E::BlindsFromCentre;
      for (int64_t k = 0; k < 40; ++k) {
        if (width(k) <= 0) continue;
        // Two strips per k, either spreading out from column 400 or closing in from both edges.
        const int64_t a = fromCentre ? 400 + 20 * k : 20 * k;
        const int64_t b = fromCentre ? 400 - 20 * k : 800 - 20 * k;
        KeyedSamePlace(s.dst, s.nw, a, 0, a + width(k), 600);
        KeyedSamePlace(s.dst, s.nw, b, 0, b + width(k), 600);
      }
      break;
    }
  }
  return 0;
}

// Each case scales a half-extent by level/256; at level 64 OpenHorizontal has b = 100 and reveals
// columns 300 to 500.
int32_t ShapeReveal(const Step& s, TransitionEffect code) {
  const int64_t l = s.level;
  switch (code) {
    case E::OpenHorizontal: {
      const int64_t b = (l * 400) >> 8;
      KeyedSamePlace(s.dst, s.nw, 400 - b, 0, 400 + b, 600);
      break;
    }
    case E::CloseHorizontal: {
      const int64_t b = (l * 400) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 0, b, 600);
      KeyedSamePlace(s.dst, s.nw, 800 - b, 0, 800, 600);
      break;
    }
    case E::OpenVertical: {
      const int64_t b = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 300 - b, 800, 300 + b);
      break;
    }
    case E::CloseVertical: {
      const int64_t b = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 0, 0, 800, b);
      KeyedSamePlace(s.dst, s.nw, 0, 600 - b, 800, 600);
      break;
    }
    case E::BoxOut: {
      const int64_t bx = (l * 400) >> 8, by = (l * 300) >> 8;
      KeyedSamePlace(s.dst, s.nw, 400 - bx, 300 - by, 400 + bx, 300 + by);
      break;
    }
    // Any code not matched above grows a rectangle from the top-left corner.
    default:  // BoxFromCorner
      KeyedSamePlace(s.dst, s.nw, 0, 0, (l * 800) >> 8, (l * 600) >> 8);
      break;
  }
  return 0;
}

}  // namespace transition_detail
