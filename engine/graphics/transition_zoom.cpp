// Zooms: the new picture grown from the centre, or the old one shrunk into it (codes 33-35).
#include "engine/graphics/transition_internal.h"

namespace transition_detail {

namespace {

using E = TransitionEffect;

}  // namespace

// Returns 0 on every path; `level` sets the size, out of 256.
int32_t Zoom(const Step& s, TransitionEffect code) {
  const int64_t l = s.level, w = s.w, h = s.h;
  if (code == E::ZoomOut) {
    // The new picture is drawn whole first, so the shrinking old one lands on top of it.
    Keyed(s.dst, s.nw, s.x, s.y, w, h, s.x, s.y);
    // With w = 640 and level 64, W = (191 * 640) >> 8 = 477.
    const int64_t W = ((255 - l) * w) >> 8, H = ((255 - l) * h) >> 8;
    if (W != 0 && H != 0) KeyedScaled(s.dst, s.old, s.sx, s.sy, w, h, w / 2 - W / 2, h / 2 - H / 2, W, H);
    return 0;
  }
  // When w * level is at most 255, W would be 0, so nothing is drawn yet.
  if (w * l <= 255 || h * l <= 255) return 0;
  const int64_t W = (w * l) >> 8, H = (h * l) >> 8;
  // This centres the picture: with w = 640 and W = 320, atX = 160.
  const int64_t atX = w / 2 - W / 2, atY = h / 2 - H / 2;
  if (code == E::ZoomIn) {
    KeyedScaled(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY, W, H);
  } else if (l >= 256) {
    Keyed(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY);
  } else {
    BlendScaled(s.dst, s.nw, s.sx, s.sy, w, h, atX, atY, W, H, static_cast<int32_t>(255 - l), static_cast<int32_t>(l));
  }
  return 0;
}

}  // namespace transition_detail
