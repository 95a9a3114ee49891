// system\: the story engine's interface pictures.
#include <algorithm>
#include <cmath>
#include <string>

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

// Emote icons 0-7 in 58 x 58 cells, five a row: a coloured disc with its number; cells 8 and 9 stay empty.
Canvas EmoteIcons() {
  Canvas c(290, 116, kTransparent);
  const Canvas disc = Discs(58, 58, 58);
  for (int t = 0; t < 8; ++t) {
    const int x0 = 58 * (t % 5), y0 = 58 * (t / 5);
    const uint32_t rgb = 0x3C3CC8u + uint32_t(t) * 0x182C00u;
    for (int y = 0; y < 58; ++y) {
      for (int x = 0; x < 58; ++x) {
        const uint32_t a = disc.argb[size_t(y) * 58 + size_t(x)] >> 24;
        if (a != 0) c.At(x0 + x, y0 + y) = std::min<uint32_t>(255, a * 2) << 24 | (rgb & 0xFFFFFFu);
      }
    }
    static const char* const kMarks[8] = {"！", "？", "♪", "…", "★", "！", "？", "☆"};
    StampText(c, x0 + 15, y0 + 14, kMarks[t], 28, 0xFFFFFFFFu);
  }
  return c;
}

}  // namespace

void AddSystemPictures(DemoGame& game) {
  Canvas window = Panel(783, 171, 0x141E3C, 200);
  game.Add(Folder::System, "window.bmp", EncodeBmp32(window));

  game.Add(Folder::System, "select_base.bmp", EncodeBmp32(Canvas(800, 600, 0x80000000u)));
  game.Add(Folder::System, "T_ICON.bmp", EncodeBmp32(EmoteIcons()));
  game.Add(Folder::System, "snow.bmp", EncodeBmp32(Discs(16, 16, 16)));

  // The vertical skin and the second style's skin, the day band with its labels and strips, the black-out.
  Canvas vertical = Panel(756, 562, 0x1E1432, 190);
  game.Add(Folder::System, "window3.bmp", EncodeBmp32(vertical));
  Canvas second = Panel(756, 562, 0x32141E, 190);
  game.Add(Folder::System, "window2.bmp", EncodeBmp32(second));
  Canvas band(800, 64, kTransparent);
  band.FillRect(0, 0, 800, 60, 0xC0102030u);
  band.FillRect(0, 60, 800, 4, 0xFFE0E0E0u);
  game.Add(Folder::System, "obi.bmp", EncodeBmp32(band));
  Canvas labels(450, 300, kTransparent), strips(65, 348, kTransparent);
  for (int d = 0; d < 29; ++d) {
    const int x = 150 * (d / 10), y = 30 * (d % 10);
    labels.FillRect(x + 1, y + 1, 148, 28, 0xFF283C64u);
    DrawLabel(labels, x + 8, y + 4, "2月" + std::to_string(d + 1) + "日", 20, 0xFFFFFF);
    strips.FillRect(0, 12 * d, 65, 12, 0xFF000000u | uint32_t(40 + 7 * d) << 16 | 0x5080);
    // The weekday of the day in February 2026 (the 1st a Sunday), clear of the strip's left part.
    static const char* const kWeekdays[7] = {"日曜", "月曜", "火曜", "水曜", "木曜", "金曜", "土曜"};
    StampText(strips, 34, 12 * d + 1, kWeekdays[d % 7], 10, 0xFFFFFFFFu);
  }
  game.Add(Folder::System, "day.bmp", EncodeBmp32(labels));
  game.Add(Folder::System, "day2.bmp", EncodeBmp32(strips));
  Canvas black(800, 600);
  for (int y = 0; y < 600; ++y) black.FillRect(0, y, 800, 1, uint32_t(std::min(255, y / 2)) << 24);
  game.Add(Folder::System, "black.bmp", EncodeBmp32(black));
}

}  // namespace demo
