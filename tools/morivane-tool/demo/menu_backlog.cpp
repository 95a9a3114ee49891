// system\ and se\ for the system menu, its exit panels and the backlog.
#include <algorithm>
#include <utility>

#include "demo/demo.h"

namespace demo {
namespace {

// A button cell: a one-pixel transparent margin around a bordered face with its label.
void Button(Canvas& c, int x, int y, int w, int h, uint32_t face, const char* label, int labelHeight) {
  c.FillRect(x + 1, y + 1, w - 2, h - 2, 0xFFFFFFFFu);
  c.FillRect(x + 3, y + 3, w - 6, h - 6, face);
  DrawLabel(c, x + 8, y + (h - labelHeight) / 2, label, labelHeight, 0xFFFFFF);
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

  Canvas strip(134, 600, 0xC0182848u);
  for (int y = 0; y < 600; y += 40) strip.FillRect(0, y, 134, 2, 0xE0F0D060u);
  DrawLabel(strip, 12, 280, "MENU", 28, 0xF0D060);
  game.Add(Folder::System, "sys_m_moji.bmp", EncodeBmp32(strip));

  Canvas corner(276, 270, kTransparent);
  corner.FillRect(20, 20, 256, 250, 0xB0304870u);
  DrawLabel(corner, 40, 40, "morivane", 24, 0xF0E0C0);
  game.Add(Folder::System, "sys_m_p01.bmp", EncodeBmp32(corner));

  // Items: marker in columns 107-256, label 258-399, glow 400-541 (its last two columns clear, so the hover restore
  // that ends at x 796 removes all of it); the separator at (162, 228)-(542, 232).
  Canvas parts(542, 232, kTransparent);
  const int tops[5] = {0, 43, 88, 136, 184}, heights[5] = {43, 45, 48, 48, 44};
  const char* labels[5] = {"SAVE", "LOAD", "BACKLOG", "CONFIG", "EXIT"};
  for (int k = 0; k < 5; ++k) {
    const int t = tops[k], h = std::min(heights[k], k == 4 ? 44 : 228 - t);
    parts.FillRect(108, t + 1, 148, h - 2, 0xC0E06020u);  // marker
    DrawLabel(parts, 120, t + 10, ">>", 20, 0xFFFFFF);
    Button(parts, 258, t, 142, std::min(h, 40), 0xFF203870u, labels[k], 20);  // label
    GlowCell(parts, 400, t, 140, std::min(h, 40));                            // glow, columns 400-539
  }
  parts.FillRect(162, 228, 380, 4, 0xFFD0C080u);
  game.Add(Folder::System, "sys_m_p02.bmp", EncodeBmp32(parts));

  Canvas top(800, 100, kTransparent);
  top.FillRect(0, 0, 800, 60, 0xC0101830u);
  DrawLabel(top, 24, 16, "EXIT", 28, 0xF0D060);
  game.Add(Folder::System, "exit_up.bmp", EncodeBmp32(top));

  Canvas panel(382, 146, 0xFFFFFFFFu);
  panel.FillRect(3, 3, 376, 140, 0xF0283050u);
  game.Add(Folder::System, "EXIT_bg.bmp", EncodeBmp32(panel));
  for (auto [name, text] :
       {std::pair{"EXIT_bg_03.bmp", "Return to the title?"}, std::pair{"EXIT_bg_02.bmp", "Quit?"}}) {
    Canvas confirm(316, 142, 0xFFFFFFFFu);
    confirm.FillRect(3, 3, 310, 136, 0xF0302840u);
    DrawLabel(confirm, 20, 24, text, 22, 0xFFFFFF);
    game.Add(Folder::System, name, EncodeBmp32(confirm));
  }

  // exit_p: quit rows 0-53, return to title rows 54-107; normal, highlighted and glow columns.
  Canvas exitButtons(609, 108, kTransparent);
  for (int row = 0; row < 2; ++row) {
    const char* text = row == 0 ? "QUIT" : "TITLE";
    Button(exitButtons, 0, row * 54, 203, 54, 0xFF404060u, text, 22);
    Button(exitButtons, 203, row * 54, 203, 54, 0xFF8060C0u, text, 22);
    GlowCell(exitButtons, 406, row * 54, 203, 54);
  }
  game.Add(Folder::System, "exit_p.bmp", EncodeBmp32(exitButtons));

  Canvas ok(300, 100, kTransparent);
  Button(ok, 0, 0, 100, 50, 0xFF306040u, "OK", 20);
  Button(ok, 100, 0, 100, 50, 0xFF50C070u, "OK", 20);
  GlowCell(ok, 200, 0, 100, 50);
  Button(ok, 0, 50, 100, 50, 0xFF603040u, "NO", 20);
  Button(ok, 100, 50, 100, 50, 0xFFC05070u, "NO", 20);
  game.Add(Folder::System, "ok_button.bmp", EncodeBmp32(ok));

  Canvas cancel(228, 41, kTransparent);
  Button(cancel, 0, 0, 76, 41, 0xFF505050u, "back", 16);
  Button(cancel, 76, 0, 76, 41, 0xFF9090A0u, "back", 16);
  GlowCell(cancel, 152, 0, 76, 41);
  game.Add(Folder::System, "cancel.bmp", EncodeBmp32(cancel));
}

void AddBacklogPictures(DemoGame& game) {
  game.Add(Folder::System, "backlog_base.bmp", EncodeBmp32(Canvas(800, 600, 0xB0081020u)));

  Canvas controls(83, 502, kTransparent);
  controls.FillRect(6, 0, 6, 502, 0xC0506080u);             // track
  controls.FillRect(19, 1, 26, 28, 0xFFA0B0E0u);            // thumb
  controls.FillRect(47, 1, 26, 28, 0xFFE0E8FFu);            // hovered thumb
  Button(controls, 18, 30, 52, 19, 0xFF803030u, "x", 12);   // close
  Button(controls, 18, 50, 56, 50, 0xFF305080u, "up", 14);  // up arrow
  GlowCell(controls, 18, 100, 56, 50);
  Button(controls, 18, 150, 56, 50, 0xFF305080u, "dn", 14);  // down arrow
  GlowCell(controls, 18, 200, 56, 50);
  Button(controls, 18, 250, 65, 30, 0xFFC04040u, "close", 12);  // hovered close
  GlowCell(controls, 18, 280, 65, 30);                          // its flash
  game.Add(Folder::System, "backlog_p.bmp", EncodeBmp32(controls));

  Canvas frame(748, 140, kTransparent);
  frame.FillRect(0, 0, 736, 140, 0x60FFD080u);
  frame.FillRect(3, 3, 730, 134, 0x30402010u);
  DrawLabel(frame, 690, 110, "voice", 14, 0xFFD080);
  game.Add(Folder::System, "backlog_w.bmp", EncodeBmp32(frame));
}

}  // namespace

void AddMenuAndBacklog(DemoGame& game) {
  AddMenuPictures(game);
  AddBacklogPictures(game);
}

}  // namespace demo
