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

// A bordered face with a label; `margin` transparent pixels around it.
void Face(Canvas& c, int x, int y, int w, int h, uint32_t face, const char* label, int labelHeight) {
  c.FillRect(x, y, w, h, 0xFFE8E0D0u);
  c.FillRect(x + 2, y + 2, w - 4, h - 4, face);
  if (label != nullptr) {
    const int w0 = TextWidth(label, labelHeight);
    StampText(c, x + (w - w0) / 2, y + (h - labelHeight) / 2, label, labelHeight, 0xFFFFFFFFu);
  }
}

void GlowCell(Canvas& c, int x, int y, int w, int h) {
  for (int j = 1; j < h - 1; ++j) {
    for (int i = 1; i < w - 1; ++i) {
      const int edge = std::min(std::min(i, w - 1 - i), std::min(j, h - 1 - j));
      c.At(x + i, y + j) = uint32_t(std::min(220, 30 + edge * 10)) << 24 | 0xFFF0C0u;
    }
  }
}

// The page base: opaque, since the page is blended over a copy of the screen that may hold the system menu.
Canvas PageBase(const char* title, uint32_t top, uint32_t bottom) {
  Canvas base(800, 600, 0xFF000000u);
  Gradient(base, 0, 0, 800, 600, 0xFF000000u | top, 0xFF000000u | bottom, 32);
  for (int i = 0; i < 40; ++i) {  // a few soft snowflakes drifting over the page
    const int x = (i * 197 + 31) % 800, y = (i * 131 + 57) % 600, r = 1 + i % 3;
    Ellipse(base, x, y, r, r, 0x50FFFFFFu);
  }
  base.FillRect(0, 0, 800, 28, 0xFF101020u);
  base.FillRect(0, 28, 800, 1, 0xFFF0D060u);
  StampText(base, 20, 4, title, 20, 0xFFF0D060u);
  for (int k = 0; k < 6; ++k) {
    Face(base, 576 + 24 * k, 34, 20, 20, 0xFF304060u, nullptr, 0);
    DrawDigit(base, 576 + 24 * k + 8, 34 + 6, k + 1, 0xFFFFFFFFu);
  }
  Face(base, 730, 60, 50, 22, 0xFF503040u, nullptr, 0);
  StampText(base, 736, 63, "戻る", 14, 0xFFFFFFFFu);
  Glyph(base, 763, 39, 10, 1, 2, 0xFFFFFFFFu);  // the "/" between the page digits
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
  StampText(parts, 300, 48, "クイック", 12, 0xFFF0D060u);
  // Thumbnail frame: a border around the 96x72 thumbnail at (6, 5) of the cell; the inside transparent.
  parts.FillRect(428, 0, 108, 82, 0xFFC0C0C8u);
  parts.FillRect(428 + 6, 5, 96, 72, kTransparent);
  parts.FillRect(428 + 2, 2, 104, 2, 0xFF404048u);
  parts.FillRect(428, 82, 108, 82, 0xFF202428u);   // empty thumbnail area
  parts.FillRect(428, 164, 108, 82, 0xFF6080C0u);  // hovered thumbnail area
  StampText(parts, 428 + 36, 82 + 34, "空き", 12, 0xFF8090A0u);
  // Pressed-button glows and button highlights: Yes, No, save, cancel.
  const char* labels[4] = {"はい", "いいえ", "保存", "やめる"};
  for (int b = 0; b < 4; ++b) {
    GlowCell(parts, 107 * b, 190, 107, 46);
    Face(parts, 107 * b + 8, 236 + 10, 79, 28, 0xFF5080D0u, labels[b], 14);
  }
  // Page highlights (the last row of page 6's stays transparent), the back highlight, the comment-field highlight.
  for (int k = 1; k <= 6; ++k) {
    Face(parts, 28 * k - 28 + 4, 332 + 4, 20, 20, 0xFF80A0E0u, nullptr, 0);
    DrawDigit(parts, 28 * k - 28 + 12, 332 + 10, k, 0xFF000000u);
  }
  for (int x = 140; x < 168; ++x) parts.At(x, 359) = kTransparent;
  Face(parts, 168 + 4, 332 + 4, 50, 22, 0xFFA06080u, nullptr, 0);
  StampText(parts, 168 + 10, 332 + 7, "戻る", 14, 0xFFFFFFFFu);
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
    StampText(sheet, x + 16, 10, p == 0 ? (save ? "クイックセーブ" : "クイックロード") : (save ? "セーブ" : "ロード"),
              18, 0xFFF0D060u);
    sheet.FillRect(x + 27, 44, 54, 42, 0xFFC0C0C8u);  // around the 50x38 thumbnail at (29, 46)
    sheet.FillRect(x + 29, 46, 50, 38, 0xFF000000u);
    Face(sheet, x + 102, 140, 79, 28, 0xFF405070u, save ? "保存" : "はい", 14);
    Face(sheet, x + 217, 140, 79, 28, 0xFF405070u, save ? "やめる" : "いいえ", 14);
    if (save) sheet.FillRect(x + 24, 108, 352, 21, 0xFFF0F0E8u);  // the comment field, wholly opaque
  }
  game.Add(Folder::System, name, EncodeBmp32(sheet));
}

void AddDigits(DemoGame& game) {
  // Slot numbers stand in a column read from the bottom up (mark, tens, units), so each digit is turned a quarter to
  // the left, its ink in rows 1-5 of the 7-row cell (the tens and units cells share a row on screen).
  Canvas numbers(88, 17, kTransparent);
  for (int d = 0; d < 10; ++d) DrawDigit(numbers, 8 * d, 11, d, 0xFFFFFFFFu, 1, 1, true);
  numbers.FillRect(82, 3, 3, 11, 0xFFF0D060u);  // the mark below the number: a gold bar
  numbers.FillRect(81, 14, 5, 1, 0xFFF0D060u);
  game.Add(Folder::System, "no0-9.bmp", EncodeBmp32(numbers));

  // The extras set these digits 5 px apart: one 5-pixel-wide stroke, no overdraw; the slash in cell 10.
  Canvas page(88, 11, kTransparent);
  for (int d = 0; d < 10; ++d) DrawDigit(page, 8 * d, 2, d, 0xFFFFFFFFu);
  for (int i = 0; i < 9; ++i) page.FillRect(80 + 4 - i / 2, 1 + i, 1, 1, 0xFFFFFFFFu);
  game.Add(Folder::System, "page0-9.bmp", EncodeBmp32(page));

  // The date: digits, the date separator (a dot in the cell's last column, so the 7-column copy drawn between the
  // day and the hour leaves a plain space) and the time's colon in the middle of its narrow cell. The digits' ink
  // stands in the right of their cells, so the dot, which can only be in the last column, keeps a gap on both sides.
  Canvas date(93, 11, kTransparent);
  for (int d = 0; d < 10; ++d) DrawDigit(date, 8 * d + 3, 2, d, 0xFFFFFFFFu);
  date.FillRect(87, 7, 1, 2, 0xFFFFFFFFu);
  date.FillRect(89, 4, 2, 2, 0xFFFFFFFFu);
  date.FillRect(89, 7, 2, 2, 0xFFFFFFFFu);
  game.Add(Folder::System, "data0-9.bmp", EncodeBmp32(date));

  Canvas days(234, 120, 0xFF203040u);
  for (int n = 1; n <= 30; ++n) {
    const int x = 78 * ((n - 1) / 10), y = 12 * ((n - 1) % 10);
    days.FillRect(x, y, 78, 12, 0xFF203040u);
    StampText(days, x + 4, y, "2月" + std::to_string(n) + "日", 11, 0xFFF0E0A0u);
  }
  game.Add(Folder::System, "sl_day.bmp", EncodeBmp32(days));
}

}  // namespace

void AddSaveLoadPictures(DemoGame& game) {
  game.Add(Folder::System, "save_base.bmp", EncodeBmp32(PageBase("セーブ", 0x1C2C48, 0x08101C)));
  game.Add(Folder::System, "load_base.bmp", EncodeBmp32(PageBase("ロード", 0x381C30, 0x140810)));
  AddParts(game);
  AddPanels(game, "save_p02.bmp", true);
  AddPanels(game, "load_p02.bmp", false);
  AddDigits(game);
}

}  // namespace demo
