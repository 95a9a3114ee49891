// The scripted sequences' files: the date card (116 day files), the eyecatch, the six chapter curtains with their
// title pieces, the ann pictures, the game over, the prologue's pictures, frames and captions with its music, and the
// ann sequence's script.
#include <algorithm>
#include <cstdio>
#include <string>

#include "demo/demo.h"

namespace demo {
namespace {

// A vertical gradient between two colours 0xRRGGBB with a grid of lighter lines, a title written on it.
Canvas Backdrop(int w, int h, uint32_t top, uint32_t bottom, const std::string& title, bool snow = false) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    auto mix = [&](int shift) {
      const int a = int(top >> shift & 0xFF), b = int(bottom >> shift & 0xFF);
      return uint32_t(std::min(254, a + (b - a) * y / std::max(1, h - 1)));
    };
    c.FillRect(0, y, w, 1, 0xFF000000u | mix(16) << 16 | mix(8) << 8 | mix(0));
  }
  if (!snow) return c;
  // Flakes falling across the card, a few larger ones near; `title` seeds their places.
  uint32_t seed = 2166136261u;
  for (char ch : title) seed = (seed ^ uint8_t(ch)) * 16777619u;
  for (int i = 0; i < w * h / 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = int(seed >> 8) % w;
    seed = seed * 1103515245u + 12345u;
    const int y = int(seed >> 8) % h, r = 1 + i % 4;
    Ellipse(c, x, y, r, r, 0x60FFFFFFu);
  }
  return c;
}

// An opaque panel of one colour with a label: the texts drawn by alpha are solid panels here.
Canvas Plate(int w, int h, uint32_t rgb, const std::string& text, uint32_t ink = 0xFFFFFF) {
  Canvas c(w, h, 0xFF000000u | rgb);
  const int size = std::min(h - 4, 24);
  StampText(c, std::max(2, (w - TextWidth(text, size)) / 2), std::max(0, (h - size) / 2), text, size,
            0xFF000000u | ink);
  return c;
}

// A frame of `w` x `h` whose 6-pixel border is opaque and whose inside is a transparent hole.
Canvas Frame(int w, int h) {
  Canvas c(w, h, kTransparent);
  c.FillRect(0, 0, w, 6, 0xFFD8C8A0u);
  c.FillRect(0, h - 6, w, 6, 0xFFD8C8A0u);
  c.FillRect(0, 0, 6, h, 0xFFD8C8A0u);
  c.FillRect(w - 6, 0, 6, h, 0xFFD8C8A0u);
  return c;
}

std::string TwoDigits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

void AddDateCard(DemoGame& game) {
  game.Add(Folder::System, "day_base_b.bmp", EncodeBmp24(Backdrop(800, 600, 0xF0F0FF, 0xA0B0E0, "day_base_b", true)));
  game.Add(Folder::System, "day_base.bmp", EncodeBmp24(Backdrop(800, 600, 0x203060, 0x101828, "day_base", true)));
  // Number, month and logo must not overlap vertically: centred at y 240, 282 and 320.
  game.Add(Folder::System, "day_logo.bmp", EncodeBmp32(Plate(240, 36, 0x304070, "ふたりの雪の日")));
  game.Add(Folder::System, "day_logo_b.bmp", EncodeBmp32(Plate(240, 36, 0xC0D0FF, "ふたりの雪の日", 0x203060)));
  for (int day = 1; day <= 29; ++day) {
    const std::string dd = TwoDigits(day);
    game.Add(Folder::System, "02" + dd + ".bmp",
             EncodeBmp32(Plate(160, 36, 0x405080, "2月" + std::to_string(day) + "日")));
    game.Add(Folder::System, "02" + dd + "b.bmp",
             EncodeBmp32(Plate(160, 36, 0xE0E8FF, "2月" + std::to_string(day) + "日", 0x203060)));
    game.Add(Folder::System, "february" + dd + ".bmp", EncodeBmp32(Plate(200, 32, 0x304878, "February " + dd)));
    game.Add(Folder::System, "february" + dd + "b.bmp",
             EncodeBmp32(Plate(200, 32, 0xD0DCFF, "February " + dd, 0x203060)));
  }
}

void AddEyecatch(DemoGame& game) {
  for (const char* variant : {"", "_02"}) {
    const bool second = variant[0] != '\0';
    game.Add(Folder::System, std::string("eye_base") + variant + ".bmp",
             EncodeBmp24(Backdrop(800, 600, second ? 0x402030 : 0x203040, 0x080810, "eyecatch")));
    // Five glyph cells of 98 x 134 with their ink in columns 8-69, then the caption line below them.
    Canvas sheet(490, 168, kTransparent);
    const char* glyphs[5] = {"ゆ", "き", "の", "日", "に"};
    for (int i = 0; i < 5; ++i) {
      sheet.FillRect(98 * i + 8, 20, 62, 100, second ? 0xFFC06080u : 0xFF6080C0u);
      StampText(sheet, 98 * i + 11, 40, glyphs[i], 56, 0xFFFFFFFFu);
    }
    sheet.FillRect(0, 134, 350, 34, 0xFF202020u);
    StampText(sheet, 8, 138, second ? "つづきは、このあとで" : "ちょっと、ひとやすみ", 24, 0xFFFFFFFFu);
    game.Add(Folder::System, std::string("eye_word") + variant + ".bmp", EncodeBmp32(sheet));
  }
}

constexpr const char* kChapters[6] = {"第一章", "第二章", "第三章", "第四章", "第五章", "終章"};
constexpr const char* kChapterTitles[6] = {"雪の朝", "ふたりの道", "白い約束", "灯り", "坂の上", "また明日"};

void AddCurtains(DemoGame& game) {
  struct Piece {
    int w, h;
  };
  // The title pieces' sizes per chapter 01-06, as the engine draws them.
  const Piece pieces[6][2] = {{{292, 59}, {158, 30}}, {{292, 59}, {158, 30}}, {{292, 59}, {146, 41}},
                              {{294, 59}, {139, 31}}, {{225, 60}, {178, 37}}, {{252, 46}, {510, 53}}};
  const uint32_t tints[6] = {0x302018, 0x183020, 0x182838, 0x302838, 0x383018, 0x281828};
  for (int c = 1; c <= 6; ++c) {
    const std::string cc = TwoDigits(c);
    game.Add(Folder::System, "maku" + cc + "_base.bmp",
             EncodeBmp24(Backdrop(800, 600, tints[c - 1], 0x000000, "chapter " + std::to_string(c))));
    Canvas line(594, 3, 0xFFF0E0C0u);
    game.Add(Folder::System, "maku" + cc + "_line.bmp", EncodeBmp32(line));
    game.Add(Folder::System, "maku" + cc + "_moji01.bmp",
             EncodeBmp32(Plate(pieces[c - 1][0].w, pieces[c - 1][0].h, 0x604830, kChapters[c - 1])));
    game.Add(Folder::System, "maku" + cc + "_moji02.bmp",
             EncodeBmp32(Plate(pieces[c - 1][1].w, pieces[c - 1][1].h, 0x483828, kChapterTitles[c - 1])));
  }
}

void AddAnnAndGameOver(DemoGame& game) {
  game.Add(Folder::System, "ann_base.bmp", EncodeBmp24(Backdrop(800, 600, 0xE0C0A0, 0x806040, "ann_base", true)));
  game.Add(Folder::System, "ann_base02.bmp", EncodeBmp24(Backdrop(800, 600, 0xA0C0E0, 0x405880, "ann_base02", true)));
  Canvas overlay(800, 600, kTransparent);
  for (int k = 0; k < 8; ++k) overlay.FillRect(0, 120 + 12 * k, 800, 360 - 24 * k, 0x14FFFFFFu);  // a soft white band
  game.Add(Folder::System, "ann_base03.bmp", EncodeBmp32(overlay));
  Canvas text(510, 484, kTransparent);
  // A short poem in the middle of the page, each line centred inside the picture.
  const char* lines[] = {"白い朝に", "ふたつの足あと", "ならんで つづく", "雪がやんでも", "きっと わすれない"};
  for (int i = 0; i < 5; ++i) {
    const int size = 28, width = TextWidth(lines[i], size);
    StampText(text, (510 - width) / 2, 120 + 56 * i, lines[i], size, 0xFF283850u);
  }
  game.Add(Folder::System, "ann_moji.bmp", EncodeBmp32(text));
  game.Add(Folder::System, "g_o_base.bmp", EncodeBmp24(Backdrop(800, 600, 0x400808, 0x100000, "game over")));
  game.Add(Folder::System, "g_o_font.bmp", EncodeBmp32(Plate(72, 26, 0x802020, "END")));
}

void AddPrologue(DemoGame& game) {
  game.Add(Folder::Bmp, "pro0003a.bmp", EncodeBmp32(Frame(242, 542)));
  game.Add(Folder::Bmp, "pro0007a.bmp", EncodeBmp32(Frame(542, 242)));
  game.Add(Folder::Bmp, "pro0011a.bmp", EncodeBmp32(Frame(696, 313)));
  const struct {
    const char* name;
    int w, h;
  } captions[] = {{"pro0001", 190, 24}, {"pro0002", 232, 40}, {"pro0004", 128, 70}, {"pro0006", 126, 58},
                  {"pro0008", 130, 96}, {"pro0010", 170, 64}, {"pro0012", 192, 78}, {"pro0013", 206, 66}};
  const char* words[8] = {"あの冬", "雪の降る町で", "ふたり", "出会った", "坂の上", "灯り", "約束", "はじまり"};
  for (size_t i = 0; i < std::size(captions); ++i) {
    const auto& c = captions[i];
    game.Add(Folder::Bmp, std::string(c.name) + ".bmp", EncodeBmp24(Plate(c.w, c.h, 0x000000, words[i], 0xE0E0E0)));
  }
  // Played once under the prologue: about 85 s.
}

}  // namespace

void AddSetPieces(DemoGame& game) {
  AddDateCard(game);
  AddEyecatch(game);
  AddCurtains(game);
  AddAnnAndGameOver(game);
  AddPrologue(game);
}

}  // namespace demo
