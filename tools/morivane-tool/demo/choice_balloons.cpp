// system\ for the choice menu and the balloon window: the bar sheet with its sparkle, the five balloon skins.
#include <string>

#include "demo/demo.h"

namespace demo {
namespace {

// A bordered rectangle: `border` pixels of the edge colour around the fill.
void Framed(Canvas& c, int x, int y, int w, int h, int border, uint32_t edge, uint32_t fill) {
  c.FillRect(x, y, w, h, edge);
  c.FillRect(x + border, y + border, w - 2 * border, h - 2 * border, fill);
}

// select_p.bmp: the plain bar (cool blue) on the left, the highlighted one (warm gold) on the right, each a
// translucent back layer below and an opaque frame with a clear middle on top; a white sparkle at (0, 142).
Canvas ChoiceBars() {
  Canvas c(1014, 154, kTransparent);
  const uint32_t backs[2] = {0xC0182A50u, 0xC0603C10u};
  const uint32_t edges[2] = {0xFF6080C0u, 0xFFFFD070u};
  for (int half = 0; half < 2; ++half) {
    const int x = 507 * half;
    c.FillRect(x, 71, 507, 71, backs[half]);
    Framed(c, x, 0, 507, 71, 3, edges[half], kTransparent);
  }
  // The sparkle: bright in the middle, fading to its rim.
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int d = (2 * x - 11) * (2 * x - 11) + (2 * y - 11) * (2 * y - 11);
      const int a = d >= 121 ? 0 : 255 - d * 2;
      if (a > 0) c.At(x, 142 + y) = uint32_t(a) << 24 | 0xFFFFF0u;
    }
  }
  return c;
}

// window_0N.bmp: a 480 x 112 balloon of its own colour. The sixth balloon is built from the nine pieces of the 60 x 54
// frame in window_05's top-left corner, which the fifth balloon shows as it is: so window_05 has a light edge along
// its top and left only and a plain body everywhere else; the mini frame's right and bottom pieces are body, and the
// built balloon gets the same look, edged at the top and left.
Canvas BalloonSkin(int n) {
  const uint32_t fills[5] = {0xE0284878u, 0xE0286040u, 0xE0783040u, 0xE0605010u, 0xE0403070u};
  const uint32_t edge = 0xFFF0F0F0u;
  Canvas c(480, 112, kTransparent);
  if (n == 5) {
    c.FillRect(0, 0, 480, 112, fills[n - 1]);
    c.FillRect(0, 0, 480, 3, edge);
    c.FillRect(0, 0, 3, 112, edge);
  } else {
    Framed(c, 0, 0, 480, 112, 4, edge, fills[n - 1]);
  }
  return c;
}

}  // namespace

void AddChoiceAndBalloons(DemoGame& game) {
  game.Add(Folder::System, "select_p.bmp", EncodeBmp32(ChoiceBars()));
  for (int n = 1; n <= 5; ++n) {
    game.Add(Folder::System, "window_0" + std::to_string(n) + ".bmp", EncodeBmp32(BalloonSkin(n)));
  }
}

}  // namespace demo
