// The logos, the warning and the title: their pictures (normal and ending art), music and click sound, and the two
// scripts the title's new game starts with.
#include "demo/demo.h"

namespace demo {
namespace {

// Text laid over an alpha picture: each glyph pixel takes the ink with its grey level as alpha, over what is there.
int Stamp(Canvas& c, int x, int y, std::string_view utf8, int height, uint32_t ink) {
  Canvas mask(c.width, c.height);
  const int advance = DrawLabel(mask, x, y, utf8, height, 0xFFFFFF);
  for (size_t i = 0; i < mask.argb.size(); ++i) {
    const uint32_t v = mask.argb[i] & 0xFF;
    if (v == 0) continue;
    const uint32_t under = c.argb[i], ua = under >> 24;
    const uint32_t alpha = v + ua * (255 - v) / 255;
    uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const uint32_t top = ink >> shift & 0xFF, bottom = ua == 0 ? top : under >> shift & 0xFF;
      rgb |= (top * v + bottom * (255 - v)) / 255 << shift;
    }
    c.argb[i] = alpha << 24 | rgb;
  }
  return advance;
}

// A w x h alpha picture: a rounded-off panel of `rgb` at `alpha` on a transparent margin of `margin` pixels.
Canvas Card(int w, int h, int margin, uint32_t rgb, uint32_t alpha) {
  Canvas c(w, h, kTransparent);
  c.FillRect(margin, margin, w - 2 * margin, h - 2 * margin, 0xFF000000u | 0xFFFFFF);
  c.FillRect(margin + 3, margin + 3, w - 2 * margin - 6, h - 2 * margin - 6, alpha << 24 | rgb);
  return c;
}

// An opaque 800x600 picture: a vertical gradient from `top` to `bottom` with a name in its corner.
Canvas Backdrop(uint32_t top, uint32_t bottom, std::string_view name, uint32_t ink) {
  Canvas c(800, 600);
  for (int y = 0; y < 600; ++y) {
    uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const int a = int(top >> shift & 0xFF), b = int(bottom >> shift & 0xFF);
      rgb |= uint32_t(a + (b - a) * y / 599) << shift;
    }
    c.FillRect(0, y, 800, 1, 0xFF000000u | rgb);
  }
  DrawLabel(c, 16, 12, name, 18, ink);
  return c;
}

// The item strip: per item a band of 71 rows, the label in rows 15-54 of columns 0-251 and the highlight of the same
// item in columns 252-505.
Canvas ItemStrip(uint32_t ink, uint32_t glow, bool ending) {
  static const char* const kItems[5] = {"はじめから", "つづきから", "設定", "おまけ", "終了"};
  Canvas c(506, 355, kTransparent);
  for (int n = 0; n < 5; ++n) {
    const int top = 71 * n;
    // Thin rules above and below the label belong to the band only, so the flash shows the whole band.
    c.FillRect(40, top + 6, 172, 2, 0xC0000000u | ink);
    c.FillRect(40, top + 63, 172, 2, 0xC0000000u | ink);
    Canvas measure(400, 60);
    const int advance = DrawLabel(measure, 0, 0, kItems[n], 28, ink);
    const int x = (252 - advance) / 2;
    c.FillRect(x - 4, top + 17, advance + 8, 36, (ending ? 0x60u : 0x30u) << 24 | (ending ? 0xFFF0E0 : 0x102040));
    Stamp(c, x, top + 20, kItems[n], 28, ink);
    c.FillRect(253, top + 1, 252, 69, 0x90000000u | glow);
    c.FillRect(258, top + 6, 242, 59, 0xD0000000u | glow);
    Stamp(c, 252 + x + 6, top + 20, kItems[n], 28, ending ? 0x602000 : 0xFFFFFF);
  }
  return c;
}

}  // namespace

void AddTitleScreens(DemoGame& game) {
  Canvas logo1 = Card(330, 220, 4, 0xD2691E, 255);
  Stamp(logo1, 40, 70, "MORIVANE", 48, 0xFFFFFF);
  Stamp(logo1, 40, 150, "logo_01", 20, 0xFFE0C0);
  game.Add(Folder::System, "logo_01.bmp", EncodeBmp32(logo1));

  Canvas logo2 = Card(590, 560, 20, 0x1E5AA0, 230);
  Stamp(logo2, 60, 60, "logo_02", 40, 0xFFFFFF);
  Stamp(logo2, 60, 480, "slides in from the lower right", 20, 0xC0D8FF);
  game.Add(Folder::System, "logo_02.bmp", EncodeBmp32(logo2));

  Canvas warning = Backdrop(0x202830, 0x404850, "warning.bmp", 0xA0A8B0);
  game.Add(Folder::System, "warning.bmp", EncodeBmp24(warning));
  Canvas text(420, 204, kTransparent);
  Stamp(text, 20, 20, "注意", 36, 0xFFFFFF);
  Stamp(text, 20, 80, "この作品はフィクションです。", 24, 0xFFFFFF);
  Stamp(text, 20, 120, "登場する人物・団体は架空のものです。", 20, 0xFFFFFF);
  Stamp(text, 20, 170, "warningtext", 16, 0xC0C0C0);
  game.Add(Folder::System, "warningtext.bmp", EncodeBmp32(text));

  // Normal art: a night sky in blues with white items; ending art: a dawn in pinks and golds with brown items.
  game.Add(Folder::System, "title_bg.bmp",
           EncodeBmp24(Backdrop(0x0A1030, 0x3C5A8C, "title_bg.bmp  (normal)", 0xE0E8FF)));
  game.Add(Folder::System, "title_bg_ed.bmp",
           EncodeBmp24(Backdrop(0xF08CA0, 0xFFD25A, "title_bg_ed.bmp  (ending)", 0x602000)));
  game.Add(Folder::System, "title_fonts.bmp", EncodeBmp32(ItemStrip(0xFFFFFF, 0x5078DC, false)));
  game.Add(Folder::System, "title_fonts_ed.bmp", EncodeBmp32(ItemStrip(0x602000, 0xFFFFFF, true)));
  Canvas leave = Backdrop(0x000000, 0x282828, "title.bmp", 0xFFFFFF);
  DrawLabel(leave, 300, 280, "MORIVANE", 48, 0xFFFFFF);
  game.Add(Folder::System, "title.bmp", EncodeBmp24(leave));
}

}  // namespace demo
