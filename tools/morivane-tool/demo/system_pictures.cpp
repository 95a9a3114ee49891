// system\: the story engine's interface pictures.
#include <cmath>

#include "demo/demo.h"

namespace demo {
namespace {

// A white-edged panel of one colour and alpha.
Canvas Panel(int w, int h, uint32_t rgb, uint32_t alpha) {
  Canvas c(w, h, 0xFFFFFFFFu);
  c.FillRect(2, 2, w - 4, h - 4, alpha << 24 | rgb);
  return c;
}

// White discs fading out from their centres, one per size x size cell, on a transparent sheet.
Canvas Discs(int w, int h, int size) {
  Canvas c(w, h, kTransparent);
  const double centre = (size - 1) / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x % size - centre, y % size - centre) / (size / 2.0);
      const int a = std::max(0, int(255 * (1 - d)));
      if (a > 0) c.At(x, y) = uint32_t(a) << 24 | 0xFFFFFFu;
    }
  }
  return c;
}

}  // namespace

void AddSystemPictures(DemoGame& game) {
  Canvas window = Panel(783, 171, 0x141E3C, 200);
  DrawLabel(window, 12, 8, "window", 14, 0xC0C0C0);
  game.Add(Folder::System, "window.bmp", EncodeBmp32(window));

  game.Add(Folder::System, "select_base.bmp", EncodeBmp32(Canvas(800, 600, 0x80000000u)));
  game.Add(Folder::System, "T_ICON.bmp", EncodeBmp32(Discs(290, 116, 58)));
  game.Add(Folder::System, "snow.bmp", EncodeBmp32(Discs(16, 16, 16)));
}

}  // namespace demo
