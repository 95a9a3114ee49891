// system\ for the save and load screens and the quick panels: the page bases, the parts sheet, the two panel sheets
// and the digit and day sheets (page0-9.bmp is shared with the extras screens and written here only).
#include <algorithm>
#include <string>

#include "demo/demo.h"

namespace demo {
namespace {

// 3x5 pixel glyphs of the digits, then "/" and ":"; bit 2 of a row is its left column.
constexpr uint8_t kGlyphs[12][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {1, 1, 2, 4, 4}, {0, 2, 0, 2, 0}};

void Glyph(Canvas& c, int x, int y, int glyph, int sx, int sy, uint32_t argb) {
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 3; ++col) {
      if ((kGlyphs[glyph][row] >> (2 - col) & 1) != 0) c.FillRect(x + col * sx, y + row * sy, sx, sy, argb);
    }
  }
}
void Glyph(Canvas& c, int x, int y, int glyph, int scale, uint32_t argb) { Glyph(c, x, y, glyph, scale, scale, argb); }

// A bordered face with a label; `margin` transparent pixels around it.
void Face(Canvas& c, int x, int y, int w, int h, uint32_t face, const char* label, int labelHeight) {
  c.FillRect(x, y, w, h, 0xFFE8E0D0u);
  c.FillRect(x + 2, y + 2, w - 4, h - 4, face);
  if (label != nullptr) DrawLabel(c, x + 6, y + (h - labelHeight) / 2, label, labelHeight, 0xFFFFFF);
}

void GlowCell(Canvas& c, int x, int y, int w, int h) {
  for (int j = 1; j < h - 1; ++j) {
    for (int i = 1; i < w - 1; ++i) {
      const int edge = std::min(std::min(i, w - 1 - i), std::min(j, h - 1 - j));
      c.At(x + i, y + j) = uint32_t(std::min(220, 30 + edge * 10)) << 24 | 0xFFF0C0u;
    }
  }
}

Canvas PageBase(const char* title, uint32_t tint) {
  Canvas base(800, 600, tint);
  base.FillRect(0, 0, 800, 28, 0xE0101020u);
  DrawLabel(base, 20, 4, title, 20, 0xF0D060);
  for (int k = 0; k < 6; ++k) {
    Face(base, 576 + 24 * k, 34, 20, 20, 0xFF304060u, nullptr, 0);
    Glyph(base, 576 + 24 * k + 7, 34 + 5, k + 1, 2, 0xFFFFFFFFu);
  }
  Face(base, 730, 60, 50, 22, 0xFF503040u, "BACK", 14);
  Glyph(base, 763, 39, 10, 2, 0xFFFFFFFFu);  // the "/" between the page digits
  return base;
}

void AddParts(DemoGame& game) {
  Canvas parts(536, 416, kTransparent);
  // Slot frames: the quick slot's in gold, the others in blue; the thumbnail part (25, 7)-(133, 89) is opaque.
  for (int f = 0; f < 2; ++f) {
    const int y = 93 * f;
    parts.FillRect(0, y, 376, 93, f == 0 ? 0xE0806020u : 0xE0304870u);
    parts.FillRect(3, y + 3, 370, 87, f == 0 ? 0xE0302010u : 0xE0182030u);
    parts.FillRect(25, y + 7, 108, 82, 0xFF101010u);
    parts.FillRect(138, y + 64, 230, 22, 0xFFF0F0E8u);  // where the comment is written in black
  }
  DrawLabel(parts, 300, 48, "QUICK", 12, 0xF0D060);
  // Thumbnail frame: a border around the 96x72 thumbnail at (6, 5) of the cell; the inside transparent.
  parts.FillRect(428, 0, 108, 82, 0xFFC0C0C8u);
  parts.FillRect(428 + 6, 5, 96, 72, kTransparent);
  parts.FillRect(428 + 2, 2, 104, 2, 0xFF404048u);
  parts.FillRect(428, 82, 108, 82, 0xFF202428u);   // empty thumbnail area
  parts.FillRect(428, 164, 108, 82, 0xFF6080C0u);  // hovered thumbnail area
  DrawLabel(parts, 428 + 30, 82 + 34, "EMPTY", 12, 0x8090A0);
  // Pressed-button glows and button highlights: Yes, No, save, cancel.
  const char* labels[4] = {"YES", "NO", "SAVE", "CANCEL"};
  for (int b = 0; b < 4; ++b) {
    GlowCell(parts, 107 * b, 190, 107, 46);
    Face(parts, 107 * b + 8, 236 + 10, 79, 28, 0xFF5080D0u, labels[b], 14);
  }
  // Page highlights (the last row of page 6's stays transparent), the back highlight, the comment-field highlight.
  for (int k = 1; k <= 6; ++k) {
    Face(parts, 28 * k - 28 + 4, 332 + 4, 20, 20, 0xFF80A0E0u, nullptr, 0);
    Glyph(parts, 28 * k - 28 + 11, 332 + 9, k, 2, 0xFF000000u);
  }
  for (int x = 140; x < 168; ++x) parts.At(x, 359) = kTransparent;
  Face(parts, 168 + 4, 332 + 4, 50, 22, 0xFFA06080u, "BACK", 14);
  parts.FillRect(0, 388, 358, 28, 0x60FFE080u);
  parts.FillRect(3, 392, 352, 20, kTransparent);
  game.Add(Folder::System, "save_p.bmp", EncodeBmp32(parts));
}

void AddPanels(DemoGame& game, const char* name, bool save) {
  Canvas sheet(798, 184, kTransparent);
  for (int p = 0; p < 2; ++p) {
    const int x = 399 * p;
    sheet.FillRect(x, 0, 399, 184, 0xFFD8D0C0u);
    sheet.FillRect(x + 3, 3, 393, 178, 0xFF283050u);
    DrawLabel(sheet, x + 16, 10, p == 0 ? (save ? "QUICK SAVE" : "QUICK LOAD") : (save ? "SAVE" : "LOAD"), 18,
              0xF0D060);
    sheet.FillRect(x + 27, 44, 54, 42, 0xFFC0C0C8u);  // around the 50x38 thumbnail at (29, 46)
    sheet.FillRect(x + 29, 46, 50, 38, 0xFF000000u);
    Face(sheet, x + 102, 140, 79, 28, 0xFF405070u, save ? "SAVE" : "YES", 14);
    Face(sheet, x + 217, 140, 79, 28, 0xFF405070u, save ? "CANCEL" : "NO", 14);
    if (save) sheet.FillRect(x + 24, 108, 352, 21, 0xFFF0F0E8u);  // the comment field, wholly opaque
  }
  game.Add(Folder::System, name, EncodeBmp32(sheet));
}

void AddDigits(DemoGame& game) {
  Canvas numbers(88, 17, kTransparent);
  for (int d = 0; d < 10; ++d) Glyph(numbers, 8 * d + 2, 11, d, 1, 0xFFFFFFFFu);
  numbers.FillRect(81, 2, 6, 14, 0xFFF0D060u);  // the mark below the number
  game.Add(Folder::System, "no0-9.bmp", EncodeBmp32(numbers));

  Canvas page(88, 11, kTransparent);
  // The extras screens set these digits 5 px apart: ink 4 px wide (each glyph drawn twice, one column apart).
  for (int d = 0; d <= 10; ++d) {
    Glyph(page, 8 * d, 0, d, 1, 2, 0xFFFFFFFFu);
    Glyph(page, 8 * d + 1, 0, d, 1, 2, 0xFFFFFFFFu);
  }
  game.Add(Folder::System, "page0-9.bmp", EncodeBmp32(page));

  Canvas date(93, 11, kTransparent);
  for (int d = 0; d < 10; ++d) Glyph(date, 8 * d + 1, 0, d, 2, 0xFFFFFFFFu);
  Glyph(date, 80 + 1, 0, 10, 2, 0xFFFFFFFFu);
  Glyph(date, 88, 0, 11, 2, 0xFFFFFFFFu);
  game.Add(Folder::System, "data0-9.bmp", EncodeBmp32(date));

  Canvas days(234, 120, 0xFF203040u);
  for (int n = 1; n <= 30; ++n) {
    const int x = 78 * ((n - 1) / 10), y = 12 * ((n - 1) % 10);
    days.FillRect(x, y, 78, 12, 0xFF203040u);
    DrawLabel(days, x + 4, y, ("DAY " + std::to_string(n)).c_str(), 11, 0xF0E0A0);
  }
  game.Add(Folder::System, "sl_day.bmp", EncodeBmp32(days));
}

}  // namespace

void AddSaveLoadPictures(DemoGame& game) {
  game.Add(Folder::System, "save_base.bmp", EncodeBmp32(PageBase("SAVE", 0xA0102030u)));
  game.Add(Folder::System, "load_base.bmp", EncodeBmp32(PageBase("LOAD", 0xA0201020u)));
  AddParts(game);
  AddPanels(game, "save_p02.bmp", true);
  AddPanels(game, "load_p02.bmp", false);
  AddDigits(game);
}

}  // namespace demo
