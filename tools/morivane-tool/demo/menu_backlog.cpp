// system\ and se\ for the system menu, its exit panels and the backlog.
#include <algorithm>
#include <utility>

#include "demo/demo.h"

namespace demo {
namespace {

// A button cell: a transparent margin of `inset` pixels (at least one) around a rounded, bordered face with its label
// in the middle.
void Button(Canvas& c, int x, int y, int w, int h, uint32_t face, const char* label, int labelHeight, int inset = 1) {
  RoundRect(c, x + inset, y + inset, w - 2 * inset, h - 2 * inset, 6, 0xFFE8E0D0u);
  RoundRect(c, x + inset + 2, y + inset + 2, w - 2 * inset - 4, h - 2 * inset - 4, 5, face);
  const int tw = TextWidth(label, labelHeight);
  StampText(c, x + (w - tw) / 2, y + (h - labelHeight) / 2 - 1, label, labelHeight, 0xFFFFFFFFu);
}

// A glow cell: white whose alpha rises towards the middle, transparent at the margin.
void GlowCell(Canvas& c, int x, int y, int w, int h) {
  for (int j = 1; j < h - 1; ++j) {
    for (int i = 1; i < w - 1; ++i) {
      const int edge = std::min(std::min(i, w - 1 - i), std::min(j, h - 1 - j));
      c.At(x + i, y + j) = uint32_t(std::min(200, 40 + edge * 8)) << 24 | 0xFFFFFFu;
    }
  }
}

void AddMenuPictures(DemoGame& game) {
  game.Add(Folder::System, "sys_m_base.bmp", EncodeBmp32(Canvas(800, 600, 0x90000010u)));

  Canvas strip(134, 600, kTransparent);
  Gradient(strip, 0, 0, 134, 600, 0xD0182848u, 0xD0081020u, 24);
  strip.FillRect(130, 0, 2, 600, 0xE0F0D060u);
  const char* word[4] = {"メ", "ニ", "ュ", "ー"};
  for (int i = 0; i < 4; ++i) StampText(strip, 46, 200 + 48 * i, word[i], 36, 0xFFF0D060u);
  game.Add(Folder::System, "sys_m_moji.bmp", EncodeBmp32(strip));

  Canvas corner(276, 270, kTransparent);
  // A snowy window in the corner: the night sky, a moon and flakes, behind a frame.
  // Below the last item (which reaches screen y 380, corner y 50).
  RoundRect(corner, 40, 64, 226, 196, 18, 0xC0E8E0D0u);
  RoundRect(corner, 46, 70, 214, 184, 14, 0xFF1A2848u);
  Ellipse(corner, 200, 112, 24, 24, 0xFFF4F0D8u);
  Ellipse(corner, 211, 104, 22, 22, 0xFF1A2848u);
  for (int i = 0; i < 26; ++i)
    Ellipse(corner, 56 + (i * 67) % 190, 80 + (i * 41) % 150, 1 + i % 3, 1 + i % 3, 0xC0FFFFFFu);
  Polygon(corner, {{46, 248}, {46, 200}, {120, 178}, {200, 196}, {260, 172}, {260, 248}}, 0xFFE8EEF8u);
  game.Add(Folder::System, "sys_m_p01.bmp", EncodeBmp32(corner));

  // Items: marker in columns 107-256, label 258-399, glow 400-541; the separator at (162, 228)-(542, 232). Item k's
  // label cell is drawn at (656, 152 + 38k), and the menu answers only inside narrow hit rectangles, right-aligned at
  // x 788 and of different widths: each label is a plate on exactly its own hit rectangle (in label coordinates from
  // `hitLeft` to column 132, rows `hitTop` to + 22), so no part of a drawn plate fails to answer the cursor, and its
  // glow stays on the plate.
  Canvas parts(542, 232, kTransparent);
  const int tops[5] = {0, 43, 88, 136, 184}, heights[5] = {43, 45, 48, 48, 44};
  const int hitLeft[5] = {82, 82, 52, 14, 94}, hitTop[5] = {10, 10, 10, 12, 10};
  const char* labels[5] = {"セーブ", "ロード", "バックログ", "環境設定", "終了"};
  for (int k = 0; k < 5; ++k) {
    const int t = tops[k], h = std::min(heights[k], k == 4 ? 44 : 228 - t);
    RoundRect(parts, 108, t + 4, 148, std::min(h, 40) - 6, 10, 0x90E06020u);  // marker: a warm band
    Polygon(parts, {{232, t + 10.0}, {248, t + 18.0}, {232, t + 26.0}}, 0xFFFFF0C0u);
    const int px = 258 + hitLeft[k], py = t + hitTop[k], pw = 132 - hitLeft[k], ph = 22;
    parts.FillRect(px, py, pw, ph, 0xFFE8E0D0u);  // a light rim, its corners half seen
    parts.FillRect(px + 1, py + 1, pw - 2, ph - 2, 0xFF203870u);
    for (auto [cx, cy] : {std::pair{px, py}, {px + pw - 1, py}, {px, py + ph - 1}, {px + pw - 1, py + ph - 1}})
      parts.At(cx, cy) = 0x80E8E0D0u;
    StampText(parts, px + (pw - TextWidth(labels[k], 14)) / 2, py + 3, labels[k], 14, 0xFFFFFFFFu);
    GlowCell(parts, px + 142, py, pw, ph);
  }
  parts.FillRect(162, 228, 380, 4, 0xFFD0C080u);
  game.Add(Folder::System, "sys_m_p02.bmp", EncodeBmp32(parts));

  Canvas top(800, 100, kTransparent);
  top.FillRect(0, 0, 800, 60, 0xC0101830u);
  top.FillRect(0, 58, 800, 2, 0xE0F0D060u);
  StampText(top, 24, 16, "終了", 28, 0xFFF0D060u);
  game.Add(Folder::System, "exit_up.bmp", EncodeBmp32(top));

  Canvas panel(382, 146, kTransparent);
  RoundRect(panel, 0, 0, 382, 146, 10, 0xFFE8E0D0u);
  RoundRect(panel, 3, 3, 376, 140, 8, 0xF0283050u);
  game.Add(Folder::System, "EXIT_bg.bmp", EncodeBmp32(panel));
  for (auto [name, text] :
       {std::pair{"EXIT_bg_03.bmp", "タイトルに戻りますか？"}, std::pair{"EXIT_bg_02.bmp", "ゲームを終わりますか？"}}) {
    Canvas confirm(316, 142, kTransparent);
    RoundRect(confirm, 0, 0, 316, 142, 10, 0xFFE8E0D0u);
    RoundRect(confirm, 3, 3, 310, 136, 8, 0xF0302840u);
    StampText(confirm, (316 - TextWidth(text, 22)) / 2, 26, text, 22, 0xFFFFFFFFu);
    game.Add(Folder::System, name, EncodeBmp32(confirm));
  }

  // exit_p: quit rows 0-53, return to title rows 54-107; normal, highlighted and glow columns. On the panel the two
  // cells overlap by 7 rows, so each face keeps 5 rows clear above and below.
  Canvas exitButtons(609, 108, kTransparent);
  for (int row = 0; row < 2; ++row) {
    const char* text = row == 0 ? "ゲームを終わる" : "タイトルへ戻る";
    Button(exitButtons, 0, row * 54 + 4, 203, 46, 0xFF404060u, text, 20, 6);
    Button(exitButtons, 203, row * 54 + 4, 203, 46, 0xFF8060C0u, text, 20, 6);
    GlowCell(exitButtons, 406, row * 54 + 4, 203, 46);
  }
  game.Add(Folder::System, "exit_p.bmp", EncodeBmp32(exitButtons));

  Canvas ok(300, 100, kTransparent);
  Button(ok, 0, 0, 100, 50, 0xFF306040u, "はい", 20, 3);
  Button(ok, 100, 0, 100, 50, 0xFF50C070u, "はい", 20, 3);
  GlowCell(ok, 200, 0, 100, 50);
  Button(ok, 0, 50, 100, 50, 0xFF603040u, "いいえ", 20, 3);
  Button(ok, 100, 50, 100, 50, 0xFFC05070u, "いいえ", 20, 3);
  game.Add(Folder::System, "ok_button.bmp", EncodeBmp32(ok));

  Canvas cancel(228, 41, kTransparent);
  // On the exit panel the cell ends on the panel's own border: the face keeps 6 pixels clear of it.
  Button(cancel, 0, 0, 70, 35, 0xFF505050u, "戻る", 16, 2);
  Button(cancel, 76, 0, 70, 35, 0xFF9090A0u, "戻る", 16, 2);
  GlowCell(cancel, 152, 0, 70, 35);
  game.Add(Folder::System, "cancel.bmp", EncodeBmp32(cancel));
}

void AddBacklogPictures(DemoGame& game) {
  game.Add(Folder::System, "backlog_base.bmp", EncodeBmp32(Canvas(800, 600, 0xB0081020u)));

  Canvas controls(83, 502, kTransparent);
  controls.FillRect(6, 0, 6, 502, 0xC0506080u);            // track
  controls.FillRect(19, 1, 26, 28, 0xFFA0B0E0u);           // thumb
  controls.FillRect(47, 1, 26, 28, 0xFFE0E8FFu);           // hovered thumb
  Button(controls, 18, 30, 52, 19, 0xFF803030u, "×", 12);  // close
  Button(controls, 18, 50, 56, 50, 0xFF305080u, "▲", 16);  // up arrow
  GlowCell(controls, 18, 100, 56, 50);
  Button(controls, 18, 150, 56, 50, 0xFF305080u, "▼", 16);  // down arrow
  GlowCell(controls, 18, 200, 56, 50);
  Button(controls, 18, 250, 65, 30, 0xFFC04040u, "閉じる", 12);  // hovered close
  GlowCell(controls, 18, 280, 65, 30);                           // its flash
  game.Add(Folder::System, "backlog_p.bmp", EncodeBmp32(controls));

  Canvas frame(748, 140, kTransparent);
  frame.FillRect(0, 0, 736, 140, 0x60FFD080u);
  frame.FillRect(3, 3, 730, 134, 0x30402010u);
  StampText(frame, 700, 112, "声", 16, 0xFFFFD080u);
  game.Add(Folder::System, "backlog_w.bmp", EncodeBmp32(frame));
}

}  // namespace

void AddMenuAndBacklog(DemoGame& game) {
  AddMenuPictures(game);
  AddBacklogPictures(game);
}

}  // namespace demo
