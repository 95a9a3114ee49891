// The message window's marks: the click-wait ring (system\c_wait.bmp), the six system icons with their labels and
// glows (system\system_icons.bmp), their click sound (se\sys_010.ogg).
#include <algorithm>
#include <cmath>
#include <vector>

#include "demo/demo.h"

namespace demo {
namespace {

// Text as a coverage mask (0-255) of w x h, drawn from (x, y).
std::vector<int> TextMask(int w, int h, int x, int y, std::string_view text, int size) {
  Canvas c(w, h, 0xFF000000u);
  DrawLabel(c, x, y, text, size, 0xFFFFFF);
  std::vector<int> mask(size_t(w) * size_t(h));
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = int(c.argb[i] >> 16 & 0xFF);
  return mask;
}

// A mask widened and softened by a box of the given radius, then strengthened.
std::vector<int> Halo(const std::vector<int>& mask, int w, int h, int radius, double gain) {
  std::vector<int> out(mask.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum = 0, n = 0;
      for (int j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j)
        for (int i = std::max(0, x - radius); i <= std::min(w - 1, x + radius); ++i, ++n) sum += mask[j * w + i];
      out[y * w + x] = std::min(255, int(gain * sum / n));
    }
  }
  return out;
}

uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// One label cell of w x h at (x0, y0) of the sheet in three versions, each a small caption under the cell's middle,
// where the symbol above it stays visible: plain (white with a dark rim), the hover glow (in a warm halo) and the
// press glow (in a wider, cooler halo). The glows are added to the screen.
void LabelVersions(Canvas& sheet, int x0, int y0, int w, int h, std::string_view text) {
  const int size = 11;
  Canvas scratch(w * 3, h);
  const int textW = DrawLabel(scratch, 0, 0, text, size, 0xFFFFFF);
  const std::vector<int> mask = TextMask(w, h, std::max(0, (w - textW) / 2), h - size - 2, text, size);
  const std::vector<int> rim = Halo(mask, w, h, 1, 3.0);
  const std::vector<int> warm = Halo(mask, w, h, 3, 2.5), wide = Halo(mask, w, h, 5, 3.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int m = mask[y * w + x], r = rim[y * w + x];
      const int v = (255 * m) / 255;
      sheet.At(x0 + x, y0 + y) = std::max(r, m) == 0 ? kTransparent : Argb(std::max(r * 3 / 4, m), v, v, v);
      const int hw = warm[y * w + x];
      sheet.At(x0 + w + x, y0 + y) =
          std::max(hw, m) == 0 ? kTransparent : Argb(std::max(hw, m), 255, std::max(170, m), std::max(60, m));
      const int pw = wide[y * w + x];
      sheet.At(x0 + 2 * w + x, y0 + y) =
          std::max(pw, m) == 0 ? kTransparent : Argb(std::max(pw, m), std::max(150, m), 230, 255);
    }
  }
}

// A symbol: a round plate with its sign in white.
void Symbol(Canvas& sheet, int x0, int y0, int w, int h, std::string_view sign, int size) {
  const std::vector<int> mask =
      TextMask(w, h, std::max(0, (w - size * int(sign.size()) / 2) / 2), (h - size) / 2, sign, size);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = std::min(w, h) / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot((x - cx) / (w / 2.0) * r, y - cy);
      const int plate = d <= r - 1 ? 190 : d <= r ? 100 : 0;
      const int m = mask[y * w + x];
      if (plate == 0 && m == 0) continue;
      const int v = 40 + (215 * m) / 255;
      sheet.At(x0 + x, y0 + y) = Argb(std::max(plate, m), v / 2 + 20, v / 2 + 40, std::min(255, v + 60));
    }
  }
}

// A soft white spot, alpha falling to 0 at its rim.
void Spot(Canvas& c, int x0, int y0, int w, int h, uint32_t rgb) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot((x - cx) / (w / 2.0), (y - cy) / (h / 2.0));
      const int a = std::max(0, int(255 * (1 - d) * (1 - d) * 1.6));
      if (a > 0) c.At(x0 + x, y0 + y) = uint32_t(std::min(255, a)) << 24 | rgb;
    }
  }
}

Canvas IconSheet() {
  Canvas sheet(333, 192, kTransparent);
  struct Label {
    int y, w, h;
    const char* text;
  };
  const Label labels[] = {{0, 58, 38, "Skip"},
                          {38, 63, 38, "Auto"},
                          {76, 76, 39, "Q.Save"},
                          {115, 76, 39, "Q.Load"},
                          {154, 79, 38, "Menu"}};
  for (const Label& l : labels) LabelVersions(sheet, 0, l.y, l.w, l.h, l.text);
  struct Sign {
    int y, w, h;
    const char* sign;
    int size;
  };
  const Sign signs[] = {{0, 27, 29, ">>", 14},
                        {29, 45, 23, "AUTO", 11},
                        {52, 35, 23, "QS", 13},
                        {75, 35, 23, "QL", 13},
                        {98, 28, 28, "=", 18}};
  for (const Sign& s : signs) Symbol(sheet, 237, s.y, s.w, s.h, s.sign, s.size);
  // HideWindow: its symbol is its label, with the two glows beside it.
  Symbol(sheet, 237, 155, 32, 32, "x", 18);
  for (int v = 1; v <= 2; ++v) {
    Canvas glow(32, 32, kTransparent);
    Spot(glow, 0, 0, 32, 32, v == 1 ? 0xFFC060u : 0xA0E0FFu);
    Symbol(glow, 0, 0, 32, 32, "x", 18);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) sheet.At(237 + 32 * v + x, 155 + y) = glow.At(x, y);
  }
  Spot(sheet, 237, 126, 31, 29, 0xFFFFF0u);  // the light mark beside Skip and Auto
  return sheet;
}

// Eight cells of 70 x 73: cell i is one soft dot of a ring at i x 45 degrees, so the mark grows into a ring.
Canvas ClickWaitSheet() {
  Canvas c(560, 73, kTransparent);
  for (int i = 0; i < 8; ++i) {
    const double angle = (i * 45 - 90) * 3.14159265358979 / 180;
    const int cx = 70 * i + 35 + int(std::lround(20 * std::cos(angle)));
    const int cy = 36 + int(std::lround(20 * std::sin(angle)));
    Spot(c, cx - 9, cy - 9, 18, 18, 0x90D0FFu);
  }
  return c;
}

}  // namespace

void AddWindowIcons(DemoGame& game) {
  game.Add(Folder::System, "c_wait.bmp", EncodeBmp32(ClickWaitSheet()));
  game.Add(Folder::System, "system_icons.bmp", EncodeBmp32(IconSheet()));
}

}  // namespace demo
