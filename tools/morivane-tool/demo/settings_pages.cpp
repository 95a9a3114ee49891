// system\ and voice\ for the settings screen and its voice page: the base, the six panels, the parts sheet, the two
// digit sheets, the voice page's base and the 18 sample voices, each its own pitch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "demo/demo.h"

namespace demo {
namespace {

// 5x7 digits, one bit per column (bit 4 the leftmost).
constexpr uint8_t kDigitRows[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Digits d = 0-9 in cells of cellW x cellH at (cellW d, 0); the ink, scaled by `scale` in height, stays in the first
// five columns from `left`, so the narrower pitch at which the screen sets them never cuts a digit.
Canvas DigitSheet(int cellW, int cellH, int left, int top, int scale, uint32_t colour) {
  Canvas c(cellW * 10, cellH, kTransparent);
  for (int d = 0; d < 10; ++d) {
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if ((kDigitRows[d][row] >> (4 - col) & 1) == 0) continue;
        c.FillRect(cellW * d + left + col, top + row * scale, 1, scale, colour);
      }
    }
  }
  return c;
}

// A bordered button face with its label; the border and the face stay inside (x, y, w, h).
void Face(Canvas& c, int x, int y, int w, int h, uint32_t border, uint32_t face, const char* label, int size) {
  c.FillRect(x, y, w, h, border);
  c.FillRect(x + 2, y + 2, w - 4, h - 4, face);
  if (label != nullptr)
    StampText(c, x + (w - TextWidth(label, size)) / 2, y + (h - size) / 2 - 1, label, size, 0xFFFFFFFFu);
}

// Glow: white with its intensity in alpha, rising towards the middle, transparent outside (x, y, w, h).
void Glow(Canvas& c, int x, int y, int w, int h) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int edge = std::min(std::min(i, w - 1 - i), std::min(j, h - 1 - j));
      c.At(x + i, y + j) = uint32_t(std::min(220, 60 + edge * 12)) << 24 | 0xFFF0C0u;
    }
  }
}

// The four sliders' tracks, the option boxes and the labels, in panel coordinates (panel k at (10 + 336 (k / 3),
// 82 + 172 (k mod 3)) on screen).
Canvas Panels() {
  Canvas c(1968, 163, kTransparent);
  const char* titles[6] = {"音量", "文字", "カーソル", "演出の省略", "画面", "声"};
  for (int k = 0; k < 6; ++k) {
    c.FillRect(328 * k, 0, 328, 163, 0xC0203048u);
    c.FillRect(328 * k + 2, 2, 324, 159, 0xD0283C5Cu);
    c.FillRect(328 * k + 8, 8, 312, 22, 0xE0385478u);
    StampText(c, 328 * k + 14, 10, titles[k], 16, 0xFFF0E0A0u);
  }
  auto at = [](int k, int sx, int sy) {
    return std::pair{328 * k + sx - (10 + 336 * (k / 3)), sy - (82 + 172 * (k % 3))};
  };
  auto track = [&](int k, int left, int right, int sy, const char* label) {
    auto [x, y] = at(k, left, sy);
    c.FillRect(x, y + 6, right - left, 3, 0xFFA0B0C8u);
    auto [lx, ly] = at(k, 20, sy);
    StampText(c, lx, ly, label, 12, 0xFFFFFFFFu);
  };
  track(0, 87, 290, 149, "効果音");
  track(0, 87, 290, 188, "音楽");
  track(1, 78, 283, 312, "速さ");
  track(1, 78, 283, 345, "自動");
  // Option boxes behind the marks (controls 4-19 at their rectangles) with the choices' words.
  struct Box {
    int panel, x, y;
    const char* word;
  };
  const Box boxes[] = {{1, 129, 383, "既読"}, {1, 270, 383, "すべて"}, {2, 115, 510, "切"},   {2, 257, 510, "入"},
                       {3, 535, 138, "見る"}, {3, 622, 138, "省く"},   {3, 535, 172, "見る"}, {3, 622, 172, "省く"},
                       {3, 535, 206, "待つ"}, {3, 622, 206, "省く"},   {4, 464, 338, "窓"},   {4, 606, 338, "全画面"},
                       {5, 404, 506, "入"},   {5, 481, 506, "切"},     {5, 566, 507, "入"},   {5, 640, 507, "切"}};
  for (const Box& b : boxes) {
    auto [x, y] = at(b.panel, b.x, b.y);
    c.FillRect(x + 3, y + 3, 14, 14, 0xFFD0D8E8u);
    c.FillRect(x + 5, y + 5, 10, 10, 0xFF304058u);
    StampText(c, x + 22, y + 4, b.word, 12, 0xFFFFFFFFu);
  }
  for (auto [k, sx, sy, label] :
       {std::tuple{1, 20, 370, "スキップ"}, std::tuple{2, 20, 490, "自動で移動"}, std::tuple{3, 360, 140, "動く絵"},
        std::tuple{3, 360, 174, "画面効果"}, std::tuple{3, 360, 208, "待ち時間"}, std::tuple{4, 360, 340, "表示"},
        std::tuple{5, 360, 480, "声の組"}, std::tuple{5, 440, 490, "A"}, std::tuple{5, 602, 490, "B"}}) {
    auto [x, y] = at(k, sx, sy);
    StampText(c, x, y, label, 12, 0xFFFFFFFFu);
  }
  // The voice page control's normal look (its hover and glow cells are in the parts sheet).
  auto [vx, vy] = at(5, 455, 545);
  Face(c, vx, vy, 115, 20, 0xFF8090B0u, 0xFF405070u, "声の設定", 12);
  return c;
}

Canvas Parts() {
  Canvas c(296, 386, kTransparent);
  Face(c, 4, 4, 122, 72, 0xFFFFFFFFu, 0xFF506080u, "標準に戻す", 16);    // normal (0, 0, 130, 80)
  Face(c, 138, 4, 118, 72, 0xFFFFFFFFu, 0xFF90A8E0u, "標準に戻す", 16);  // hover and glow (134, 0, 260, 80)
  // OK and cancel: ink in rows 14-40 of their cells, columns 14-89, inside their hit rectangles.
  for (int look = 0; look < 3; ++look) {
    const int top = 80 + 52 * look;
    if (look == 2) {
      Glow(c, 14, top + 14, 76, 27);
      Glow(c, 104 + 14, top + 14, 76, 27);
      continue;
    }
    Face(c, 14, top + 14, 76, 27, 0xFFFFFFFFu, look == 0 ? 0xFF306040u : 0xFF50C070u, "決定", 14);
    Face(c, 104 + 14, top + 14, 76, 27, 0xFFFFFFFFu, look == 0 ? 0xFF603040u : 0xFFC05070u, "取消", 14);
  }
  // The voice page control: hover (0, 236) and glow (130, 236), over the control's rectangle (9, 14)-(124, 34).
  Face(c, 9, 236 + 14, 115, 20, 0xFFFFFFFFu, 0xFF7090D0u, "声の設定", 12);
  Glow(c, 130 + 9, 236 + 14, 115, 20);
  // Knobs 15x15: volume, speed and hovered.
  Face(c, 208, 100, 15, 15, 0xFFFFFFFFu, 0xFF4080E0u, nullptr, 0);
  Face(c, 208, 115, 15, 15, 0xFFFFFFFFu, 0xFFE08040u, nullptr, 0);
  Face(c, 223, 100, 15, 15, 0xFFFFFFFFu, 0xFFFFE040u, nullptr, 0);
  // Preview dot: a dark spot (multiplied by its alpha).
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 13; ++i) {
      const int dx = 2 * i - 12, dy = 2 * j - 6;
      if (dx * dx * 9 + dy * dy * 36 <= 36 * 36) c.At(208 + i, 130 + j) = 0xC0101020u;
    }
  }
  // Option mark (its last row transparent) and hover mark (content in its top 14 rows).
  for (int i = 0; i < 18; ++i) {  // a tick over the box: down to the left, then up to the right
    const int y = i < 6 ? 10 + i : 16 - (i - 6);
    c.FillRect(208 + 3 + i, 80 + y - 1, 1, 4, 0xFFFF5050u);
  }
  Face(c, 238 + 3, 80, 14, 14, 0xFFFFFFFFu, 0xFF60A0FFu, nullptr, 0);
  // Voice knobs 11x10, sample buttons 80x30.
  Face(c, 232, 130, 11, 10, 0xFFFFFFFFu, 0xFF4080E0u, nullptr, 0);
  Face(c, 243, 130, 11, 10, 0xFFFFFFFFu, 0xFFFFE040u, nullptr, 0);
  Face(c, 208, 140, 80, 30, 0xFFFFFFFFu, 0xFF406050u, "試聴", 12);
  Face(c, 208, 170, 80, 30, 0xFFFFFFFFu, 0xFF60C090u, "試聴", 12);
  // Page buttons 19-21: normal (ink in the 30 rows the "together" cell shows), hover and glow.
  const int left[3] = {0, 123, 209}, width[3] = {123, 86, 86};
  const char* labels[3] = {"標準に戻す", "決定", "取消"};
  for (int b = 0; b < 3; ++b) {
    Face(c, left[b] + 3, 284 + 3, width[b] - 6, 26, 0xFFFFFFFFu, 0xFF405070u, labels[b], 12);
    Face(c, left[b] + 3, 318 + 3, width[b] - 6, 26, 0xFFFFFFFFu, 0xFF80A0E0u, labels[b], 12);
    Glow(c, left[b] + 3, 352 + 3, width[b] - 6, 28);
  }
  return c;
}

// The voice page's rows, in the order of the voice volumes: the story's people, and everyone else last.
constexpr const char* kVoiceNames[18] = {"カド",   "ハト", "ナン",   "トキ", "ウジャ", "トウ",
                                         "タク",   "リン", "オト",   "シズ", "コヨ",   "セリ",
                                         "シュウ", "アリ", "アカネ", "ヤギ", "ケイ",   "ほかの人"};

Canvas VoiceBase() {
  Canvas c(780, 500, 0xF0182030u);
  c.FillRect(4, 4, 772, 30, 0xE0304060u);
  StampText(c, 14, 8, "声の音量", 18, 0xFFF0E0A0u);
  const int columns[3] = {71, 274, 477}, rows[6] = {176, 246, 313, 380, 448, 517};
  for (int k = 1; k <= 18; ++k) {
    const int cx = columns[(k - 1) / 6] - 10, ry = rows[(k - 1) % 6] - 82;
    StampText(c, cx, ry - 30, kVoiceNames[k - 1], 12, 0xFFFFFFFFu);
    c.FillRect(cx + 4, ry + 3, 130, 4, 0xFFA0B0C8u);
  }
  return c;
}

}  // namespace

void AddSettingsPages(DemoGame& game) {
  // Opaque: the settings are blended over a copy of the screen that may hold the system menu.
  Canvas base(800, 600, 0xFF000000u);
  Gradient(base, 0, 0, 800, 600, 0xFF1A2A44u, 0xFF080C18u, 32);
  for (int i = 0; i < 40; ++i) {
    const int x = (i * 173 + 11) % 800, y = (i * 113 + 29) % 600, r = 1 + i % 3;
    Ellipse(base, x, y, r, r, 0x50FFFFFFu);
  }
  StampText(base, 24, 30, "設定", 28, 0xFFF0E0A0u);
  game.Add(Folder::System, "config_base.bmp", EncodeBmp32(base));
  game.Add(Folder::System, "config_p.bmp", EncodeBmp32(Panels()));
  game.Add(Folder::System, "config_p2.bmp", EncodeBmp32(Parts()));
  game.Add(Folder::System, "0123456789_1.bmp", EncodeBmp32(DigitSheet(10, 12, 1, 2, 1, 0xFFFFF0C0u)));
  game.Add(Folder::System, "VoiceCharBase.bmp", EncodeBmp32(VoiceBase()));
  game.Add(Folder::System, "0123456789_2.bmp", EncodeBmp32(DigitSheet(8, 9, 0, 1, 1, 0xFFFFF0C0u)));
  for (int k = 1; k <= 18; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "che%03d.ogg", k);
    // A rising scale of whole tones, one per character, 0.5 s each.
    game.Add(Folder::Voice, name, Tone(330.0 * std::pow(2.0, (k - 1) / 6.0), 0.5, 22050, 1, false));
  }
}

}  // namespace demo
