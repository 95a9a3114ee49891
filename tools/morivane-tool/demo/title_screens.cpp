// The logos, the warning and the title: their pictures (normal and ending art), music and click sound, and the two
// scripts the title's new game starts with.
#include <algorithm>
#include <cmath>

#include "demo/demo.h"

namespace demo {
namespace {

// A six-armed snowflake of radius r.
void Snowflake(Canvas& c, double cx, double cy, double r, uint32_t argb) {
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3, ux = std::cos(a), uy = std::sin(a);
    Line(c, cx, cy, cx + ux * r, cy + uy * r, std::max(1.5, r / 10), argb);
    for (double t : {0.45, 0.7}) {
      const double bx = cx + ux * r * t, by = cy + uy * r * t, b = r * (0.9 - t) * 0.6;
      for (double turn : {-0.6, 0.6}) {
        const double ba = a + turn;
        Line(c, bx, by, bx + std::cos(ba) * b, by + std::sin(ba) * b, std::max(1.2, r / 14), argb);
      }
    }
  }
}

// The game's logo, centred on cx with its top at y: the name in large type over a soft light, a snowflake and the
// subtitle.
void Logo(Canvas& c, int cx, int y, uint32_t ink, uint32_t light, uint32_t sub) {
  const int width = TextWidth("MORIVANE", 64);
  for (int k = 5; k >= 1; --k) Ellipse(c, cx, y + 44, width * 0.1 * k + 20, 14.0 * k, light);
  Snowflake(c, cx - width / 2 - 36, y + 36, 26, ink);
  Snowflake(c, cx + width / 2 + 36, y + 36, 18, ink);
  StampText(c, cx - width / 2 + 2, y + 6, "MORIVANE", 64, 0x60000000u);
  StampText(c, cx - width / 2, y + 4, "MORIVANE", 64, ink);
  const int subWidth = TextWidth("ふたりの雪の日", 24);
  StampText(c, cx - subWidth / 2, y + 84, "ふたりの雪の日", 24, sub);
}

// The title's art: a sky that keeps one colour along each row (a plain top-to-bottom gradient), stars or sun-glow,
// the moon, snowy hills with a small town's lights, and the logo. Nothing near white is drawn where the items stand,
// so their white ink reads.
Canvas TitleArt(uint32_t top, uint32_t bottom, bool dawn) {
  Canvas c(800, 600);
  for (int y = 0; y < 600; ++y) {
    uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const int a = int(top >> shift & 0xFF), b = int(bottom >> shift & 0xFF);
      rgb |= uint32_t(a + (b - a) * y / 599) << shift;
    }
    c.FillRect(0, y, 800, 1, 0xFF000000u | rgb);
  }
  uint32_t seed = dawn ? 77u : 5u;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  if (!dawn) {
    for (int i = 0; i < 120; ++i) {
      const int x = int(next() % 800), y = int(next() % 300);
      if (y > 94 && y < 106) continue;  // the row the night sky is known by stays clear
      const double r = next() % 7 == 0 ? 1.8 : 1.0;
      Ellipse(c, x, y, r, r, uint32_t(120 + next() % 120) << 24 | 0xFFF8E0u);
    }
    Ellipse(c, 690, 230, 60, 60, 0x20C8D8FFu);
    Ellipse(c, 690, 230, 34, 34, 0xFFF2EED8u);
  } else {
    for (int k = 6; k >= 1; --k) Ellipse(c, 640, 430, 40.0 * k, 30.0 * k, 0x18FFF0C0u);
    Ellipse(c, 640, 430, 36, 36, 0xFFFFE8A8u);
  }
  const uint32_t far = dawn ? 0xFFB88A9Au : 0xFF1A2440u, near = dawn ? 0xFFE8D8DCu : 0xFFB0BCD6u;
  Polygon(c, {{0, 600}, {0, 420}, {180, 380}, {360, 430}, {560, 390}, {800, 410}, {800, 600}}, far);
  for (int i = 0; i < 30; ++i) {
    const int x = int(next() % 800), y = 420 + int(next() % 30);
    c.FillRect(x, y, 3, 3, dawn ? 0xFFFFF0D0u : 0xFFFFD27Au);
  }
  Polygon(c, {{0, 600}, {0, 500}, {220, 470}, {430, 520}, {640, 480}, {800, 500}, {800, 600}}, near);
  // Two small figures walking on the near hill, to the left of the items.
  for (int f = 0; f < 2; ++f) {
    const double x = 150 + f * 34, y = 470 + f * 2;
    Ellipse(c, x, y - 38, 9, 10, dawn ? 0xFF4A3040u : 0xFF101828u);
    RoundRect(c, int(x - 11), int(y - 28), 22, 30, 8, dawn ? 0xFF4A3040u : 0xFF101828u);
  }
  // Below row 100, which keeps the plain sky.
  Logo(c, 390, 140, dawn ? 0xFF602000u : 0xFFF4F8FFu, dawn ? 0x18FFFFFFu : 0x183050A0u,
       dawn ? 0xFF804020u : 0xFFC8D8F0u);
  return c;
}

// The item strip: per item a band of 71 rows, the label in rows 15-54 of columns 0-251 and the highlight of the same
// item in columns 252-505. Items stand 40 px apart on screen, so the band's and the highlight's ink stay in the
// label's 40 rows and never reach the next item.
Canvas ItemStrip(uint32_t ink, uint32_t glow, bool ending) {
  static const char* const kItems[5] = {"はじめから", "つづきから", "設定", "おまけ", "終了"};
  Canvas c(506, 355, kTransparent);
  for (int n = 0; n < 5; ++n) {
    const int top = 71 * n;
    const int advance = TextWidth(kItems[n], 28);
    const int x = (252 - advance) / 2;
    RoundRect(c, x - 10, top + 17, advance + 20, 36, 12,
              (ending ? 0x60u : 0x30u) << 24 | (ending ? 0xFFF0E0 : 0x102040));
    StampText(c, x, top + 20, kItems[n], 28, 0xFF000000u | ink);
    RoundRect(c, 252 + x - 16, top + 15, advance + 44, 40, 14, 0x90000000u | glow);
    RoundRect(c, 252 + x - 12, top + 18, advance + 36, 34, 12, 0xD0000000u | glow);
    StampText(c, 252 + x + 6, top + 20, kItems[n], 28, ending ? 0xFF602000u : 0xFFFFFFFFu);
  }
  return c;
}

}  // namespace

void AddTitleScreens(DemoGame& game) {
  // The maker's mark: a snowflake in a ring and the name.
  Canvas logo1(330, 220, kTransparent);
  RoundRect(logo1, 4, 4, 322, 212, 24, 0xFFF4F0E8u);
  Ellipse(logo1, 165, 78, 44, 44, 0xFF2A4A80u);
  Snowflake(logo1, 165, 78, 32, 0xFFFFFFFFu);
  StampText(logo1, 165 - TextWidth("MORIVANE", 32) / 2, 138, "MORIVANE", 32, 0xFF2A4A80u);
  StampText(logo1, 165 - TextWidth("雪の日の工房", 16) / 2, 180, "雪の日の工房", 16, 0xFF6A7A9Au);
  game.Add(Folder::System, "logo_01.bmp", EncodeBmp32(logo1));

  // The second card slides in: a night window with the moon and snow. The maker's mark lies over its middle
  // ((240, 130)-(570, 350) of this card once in place), so the moon stands above it.
  Canvas logo2(590, 560, kTransparent);
  RoundRect(logo2, 20, 20, 550, 520, 30, 0xE6F4F0E8u);
  RoundRect(logo2, 34, 34, 522, 492, 24, 0xFF14203Cu);
  Ellipse(logo2, 470, 84, 36, 36, 0xFFF4F0DCu);
  for (int i = 0; i < 60; ++i)
    Ellipse(logo2, 50 + (i * 97) % 490, 50 + (i * 61) % 460, 1 + i % 3, 1 + i % 3, 0xD0FFFFFFu);
  Polygon(logo2, {{34, 526}, {34, 420}, {200, 380}, {380, 430}, {556, 400}, {556, 526}}, 0xFFDCE4F2u);
  Snowflake(logo2, 160, 200, 60, 0xFFFFFFFFu);
  game.Add(Folder::System, "logo_02.bmp", EncodeBmp32(logo2));

  Canvas warning(800, 600);
  Gradient(warning, 0, 0, 800, 600, 0xFF202830u, 0xFF404850u, 32);
  for (int i = 0; i < 50; ++i) Ellipse(warning, (i * 157) % 800, (i * 89) % 600, 1 + i % 3, 1 + i % 3, 0x40FFFFFFu);
  ReduceTo256(warning);
  game.Add(Folder::System, "warning.bmp", EncodeBmp24(warning));
  Canvas text(420, 204, kTransparent);
  StampText(text, 20, 20, "注意", 36, 0xFFFFFFFFu);
  StampText(text, 20, 80, "この作品はフィクションです。", 24, 0xFFFFFFFFu);
  StampText(text, 20, 120, "登場する人物・団体は架空のものです。", 20, 0xFFFFFFFFu);
  StampText(text, 20, 160, "雪の日は、あたたかくしてお楽しみください。", 16, 0xFFC0C8D0u);
  game.Add(Folder::System, "warningtext.bmp", EncodeBmp32(text));

  // Normal art: a night sky in blues with white items; ending art: a dawn in pinks and golds with brown items.
  game.Add(Folder::System, "title_bg.bmp", EncodeBmp24(TitleArt(0x0A1030, 0x3C5A8C, false)));
  game.Add(Folder::System, "title_bg_ed.bmp", EncodeBmp24(TitleArt(0xF08CA0, 0xFFD25A, true)));
  game.Add(Folder::System, "title_fonts.bmp", EncodeBmp32(ItemStrip(0xFFFFFF, 0x5078DC, false)));
  game.Add(Folder::System, "title_fonts_ed.bmp", EncodeBmp32(ItemStrip(0x602000, 0xFFFFFF, true)));
  // The picture the title leaves on: the logo alone on the night.
  Canvas leave(800, 600);
  Gradient(leave, 0, 0, 800, 600, 0xFF000000u, 0xFF141C30u, 16);
  Logo(leave, 400, 240, 0xFFF4F8FFu, 0x183050A0u, 0xFFC8D8F0u);
  game.Add(Folder::System, "title.bmp", EncodeBmp24(leave));
}

}  // namespace demo
