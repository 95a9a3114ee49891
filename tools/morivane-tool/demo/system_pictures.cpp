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

// Text in an opaque light colour as tall as a w x h strip: the largest type whose solid ink (alpha 128 and up) fits the
// strip's rows, its ink from the top row, a little in from the left; the faint rim above and below is cut at the
// strip's edges so that none of it lands on the strips of other days.
Canvas StripText(const char* text, uint32_t rgb, int w, int h) {
  auto inkRows = [](const Canvas& c, int& top) {
    int first = -1, last = -1;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (c.argb[size_t(y) * size_t(c.width) + size_t(x)] >> 24 >= 128) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    top = first;
    return first < 0 ? 0 : last - first + 1;
  };
  int size = h, top = 0;
  for (int s = h; s < 3 * h; ++s) {
    Canvas trial(w, 3 * h, kTransparent);
    StampText(trial, 0, h, text, s, 0xFFFFFFFFu);
    int trialTop = 0;
    if (inkRows(trial, trialTop) > h) break;
    size = s;
    top = trialTop;
  }
  Canvas full(w, 3 * h, kTransparent);
  StampText(full, 2, h, text, size, 0xFF000000u | rgb);
  Canvas strip(w, h, kTransparent);
  std::copy(full.argb.begin() + ptrdiff_t(top) * w, full.argb.begin() + ptrdiff_t(top + h) * w, strip.argb.begin());
  return strip;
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
    // The weekday of the day in February 2026 (the 1st a Sunday), on the band itself, each day in a light tint of
    // its own so that the strips are told apart.
    static const char* const kWeekdays[7] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    const uint32_t ink = uint32_t(255 - 2 * d) << 16 | uint32_t(232 + 3 * (d % 7)) << 8 | 0xFF;
    const Canvas weekday = StripText(kWeekdays[d % 7], ink, 65, 12);
    std::copy(weekday.argb.begin(), weekday.argb.end(), strips.argb.begin() + 65 * 12 * d);
  }
  game.Add(Folder::System, "day.bmp", EncodeBmp32(labels));
  game.Add(Folder::System, "day2.bmp", EncodeBmp32(strips));
  Canvas black(800, 600);
  for (int y = 0; y < 600; ++y) black.FillRect(0, y, 800, 1, uint32_t(std::min(255, y / 2)) << 24);
  game.Add(Folder::System, "black.bmp", EncodeBmp32(black));
}

}  // namespace demo
