// bmp\: backgrounds.
#include <algorithm>

#include "demo/demo.h"

namespace demo {
namespace {

// A vertical gradient between two colours 0xRRGGBB, with the picture's name written on it.
Canvas Background(const char* name, uint32_t top, uint32_t bottom) {
  Canvas c(800, 600);
  for (int y = 0; y < 600; ++y) {
    auto mix = [&](int shift) {
      const int a = int(top >> shift & 0xFF), b = int(bottom >> shift & 0xFF);
      return uint32_t(std::min(254, a + (b - a) * y / 599));  // green stays below 255: never the key colour
    };
    c.FillRect(0, y, 800, 1, 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0));
  }
  DrawLabel(c, 16, 16, name, 24, 0xFFFFFF);
  return c;
}

}  // namespace

void AddBmpPictures(DemoGame& game) {
  game.Add(Folder::Bmp, "bg001.bmp", EncodeBmp24(Background("bg001", 0x143C78, 0x78B4E6)));
}

}  // namespace demo
