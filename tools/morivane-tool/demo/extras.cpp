// The extras: the gallery, music room and scene list pictures, the small digits, the thumbnails reduced from each
// slot's first picture, and the fifteen scene scripts.
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "demo/demo.h"
#include "engine/graphics/picture.h"
#include "scenario/cg_name_table.h"
#include "screens/scene_replay_screen.h"

namespace demo {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Digits 0-9 and the slash in 5 x 9 strokes inside 8 x 11 cells (the extras set them 5 px apart).
void DrawDigitCell(Canvas& c, int cell, uint32_t colour) {
  static constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int x = 8 * cell, y = 1;
  if (cell == 10) {
    for (int i = 0; i < 9; ++i) c.At(x + 4 - i / 2, y + i) = colour;
    return;
  }
  const uint8_t s = kSegments[cell];
  if (s & 0x01) c.FillRect(x, y, 5, 1, colour);
  if (s & 0x02) c.FillRect(x + 4, y, 1, 5, colour);
  if (s & 0x04) c.FillRect(x + 4, y + 4, 1, 5, colour);
  if (s & 0x08) c.FillRect(x, y + 8, 5, 1, colour);
  if (s & 0x10) c.FillRect(x, y + 4, 1, 5, colour);
  if (s & 0x20) c.FillRect(x, y, 1, 5, colour);
  if (s & 0x40) c.FillRect(x, y + 4, 5, 1, colour);
}

Canvas Digits() {
  Canvas c(88, 11, kTransparent);
  for (int d = 0; d <= 10; ++d) DrawDigitCell(c, d, 0xFFF0F0F0u);
  return c;
}

// A ring of `width` pixels around a w x h cell at (x, y).
void Ring(Canvas& c, int x, int y, int w, int h, int width, uint32_t colour) {
  c.FillRect(x, y, w, width, colour);
  c.FillRect(x, y + h - width, w, width, colour);
  c.FillRect(x, y, width, h, colour);
  c.FillRect(x + w - width, y, width, h, colour);
}

// The parts sheet; the tab cells keep their last 3 rows clear and the title glow its rows 15-21 (the screens restore
// less than the cells cover).
Canvas Parts() {
  Canvas c(440, 226, kTransparent);
  // The frames' rings start 5 rows down their cells, just above the thumbnails, so the first row's frames leave the
  // title tab's normal look (to y 108) alone.
  Ring(c, 0, 5, 162, 123, 8, 0xC8FFFFC0u);  // hovered frame: a glow
  Ring(c, 162, 5, 162, 123, 6, kOpaque | 0x6080A0);
  c.FillRect(264, 14, 40, 18, kOpaque | 0x203048);  // badge plate
  const char* tabs[3] = {"絵", "回想", "音楽"};
  const int tabX[4] = {0, 74, 158, 270};
  for (int t = 0; t < 3; ++t) {
    const int w = tabX[t + 1] - tabX[t];
    c.FillRect(tabX[t], 128, w, 23, kOpaque | 0xE0C060);
    StampText(c, tabX[t] + (tabX[t + 1] - tabX[t] - TextWidth(tabs[t], 14)) / 2, 132, tabs[t], 14, 0xFF202020u);
    c.FillRect(tabX[t], 154, w, 23, kOpaque | 0x605030);
    StampText(c, tabX[t] + (tabX[t + 1] - tabX[t] - TextWidth(tabs[t], 14)) / 2, 158, tabs[t], 14, 0xFFC0C0C0u);
  }
  c.FillRect(324, 0, 56, 15, 0xA0FFFFFFu);  // title tab glow
  for (int j = 0; j < 10; ++j) {
    const std::string n = std::to_string(j + 1);
    c.FillRect(23 * j, 180, 22, 22, kOpaque | 0x304060);
    StampText(c, 23 * j + (22 - TextWidth(n, 12)) / 2, 184, n, 12, 0xFFE0E0E0u);
    c.FillRect(23 * j, 203, 22, 23, kOpaque | 0x80A0E0);
    StampText(c, 23 * j + (22 - TextWidth(n, 12)) / 2, 207, n, 12, 0xFF101010u);
  }
  const char* player[3] = {"←", "■", "→"};
  for (int k = 1; k <= 3; ++k) {
    c.FillRect(324, 42 * k - 20, 23, 42, kOpaque | 0x80C0FF);
    StampText(c, 328, 42 * k - 8, player[k - 1], 14, 0xFF101010u);
  }
  c.FillRect(408, 22, 23, 42, kOpaque | 0xFFE080);
  StampText(c, 412, 34, "→", 14, 0xFF101010u);
  return c;
}

// A base picture: a dark field, its heading, the title tab's normal look and the slashes named.
Canvas Base(const char* heading, uint32_t field, std::initializer_list<std::pair<int, int>> slashes) {
  Canvas c(800, 600, kOpaque | field);
  Gradient(c, 0, 0, 800, 600, kOpaque | field, kOpaque | MixColour(kOpaque | field, kOpaque, 0.6), 16);
  // Flakes of the field, none where the heading, the page buttons, the counters and the title tab stand (a flake
  // under a digit or a slash reads as a mark of its own).
  for (int i = 0; i < 50; ++i) {
    const int x = (i * 157 + 40) % 800, y = (i * 97 + 13) % 600;
    if (y < 120 && (x > 460 || x < 260)) continue;
    Ellipse(c, x, y, 1 + i % 3, 1 + i % 3, 0x40FFFFFFu);
  }
  StampText(c, 20, 24, heading, 28, 0xFFE0E0E0u);
  RoundRect(c, 730, 90, 50, 18, 5, kOpaque | 0x504030);
  StampText(c, 730 + (50 - TextWidth("戻る", 12)) / 2, 92, "戻る", 12, 0xFFE0E0E0u);
  Canvas digits = Digits();
  for (auto [x, y] : slashes) {
    for (int dy = 0; dy < 11; ++dy)
      for (int dx = 0; dx < 8; ++dx) {
        const uint32_t p = digits.At(80 + dx, dy);
        if ((p >> 24) != 0) c.At(x + dx, y + dy) = p;
      }
  }
  return c;
}

const std::vector<uint8_t>* Find(const DemoGame& game, Folder folder, const std::string& name) {
  const auto& files = game.Files();
  auto f = files.find(folder);
  if (f == files.end()) return nullptr;
  for (const auto& [n, bytes] : f->second) {
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return &bytes;
  }
  return nullptr;
}

// The picture of the game's bmp\ reduced into a cell of `into` at (x, y), w x h; a labelled plate when it is missing.
void Reduce(const DemoGame& game, const std::string& file, Canvas& into, int x, int y, int w, int h) {
  Picture picture;
  const std::vector<uint8_t>* bytes = Find(game, Folder::Bmp, file);
  if (bytes != nullptr) picture.image->DecodeBitmap(picture.image->ReadBitmapBytes(std::span(*bytes)), 0);
  const int pw = picture.Width(), ph = picture.Height();
  if (pw <= 0 || ph <= 0) {
    into.FillRect(x, y, w, h, kOpaque | 0x303030);
    return;
  }
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      const uint32_t p = *picture.image->PixelAddress(tx * pw / w, ty * ph / h) & 0xFFFFFF;
      into.At(x + tx, y + ty) = kOpaque | (p == 0x00FF00 ? 0x00FE00 : p);
    }
}

// The event picture each scene script shows first (demo/scripts/), for the scene list's thumbnails.
constexpr const char* kSceneBackgrounds[16] = {"",         "e003.bmp", "e005.bmp", "e006.bmp", "e007.bmp", "e010.bmp",
                                               "e011.bmp", "e020.bmp", "e021.bmp", "e009.bmp", "e015.bmp", "e016.bmp",
                                               "e026.bmp", "e027.bmp", "e036.bmp", "eh001.bmp"};

}  // namespace

void AddExtras(DemoGame& game) {
  game.Add(Folder::System, "extra_p.bmp", EncodeBmp32(Parts()));
  game.Add(Folder::System, "cg_base.bmp", EncodeBmp24(Base("思い出の絵", 0x1C2430, {{757, 29}, {743, 62}})));
  game.Add(Folder::System, "music_base.bmp", EncodeBmp24([] {
             Canvas c = Base("音楽", 0x1C3024, {{764, 31}});
             const char* labels[3] = {"←", "■", "→"};
             for (int k = 1; k <= 3; ++k) {
               c.FillRect(656 + 32 * k, 46, 23, 42, kOpaque | 0x405060);
               StampText(c, 660 + 32 * k + 4, 60, labels[k - 1], 14, 0xFFE0E0E0u);
             }
             return c;
           }()));
  game.Add(Folder::System, "scene_base.bmp", EncodeBmp24(Base("回想", 0x301C24, {{764, 30}, {756, 62}})));

  for (int page = 0; page < kCgPages; ++page) {
    Canvas sheet(710, 424, kTransparent);
    for (int s = 0; s < kCgSlotsPerPage; ++s) {
      const char* first = CgNameTable()[page * kCgSlotsPerPage + s][0];
      Reduce(game, first, sheet, 142 * (s % 5), 106 * (s / 5), 142, 106);
    }
    char name[32];
    std::snprintf(name, sizeof name, "sam_cg%02d.bmp", page + 1);
    game.Add(Folder::System, name, EncodeBmp32(sheet));
  }
  Canvas scenes(710, 318, kTransparent);
  for (int n = 1; n <= 15; ++n) {
    const int x = 142 * ((n - 1) % 5), y = 106 * ((n - 1) / 5);
    Reduce(game, kSceneBackgrounds[n], scenes, x, y, 142, 106);
    RoundRect(scenes, x + 3, y + 82, 52, 20, 6, 0xB0101828u);
    StampText(scenes, x + 8, y + 84, "第" + std::to_string(n) + "話", 14, 0xFFFFFFFFu);
  }
  game.Add(Folder::System, "sam_scene01.bmp", EncodeBmp32(scenes));

  Canvas drop(382, 53, kTransparent);
  drop.FillRect(0, 0, 381, 52, 0xC0101820u);
  game.Add(Folder::System, "music_drop.bmp", EncodeBmp32(drop));
  Canvas bars(367, 111, kTransparent);
  const uint32_t barColours[3] = {0x304058, 0x5878A8, 0xC09040};
  for (int b = 0; b < 3; ++b) {
    bars.FillRect(0, 37 * b, 367, 37, kOpaque | barColours[b]);
    Ring(bars, 0, 37 * b, 367, 37, 2, kOpaque | 0xE0E0E0);
  }
  game.Add(Folder::System, "music_bar.bmp", EncodeBmp32(bars));
  Canvas names(1101, 370, kTransparent);
  // The tracks' titles, in the order of the music list.
  static constexpr const char* kTracks[23] = {
      "雪の朝", "ふたりの道", "白い約束",   "窓の灯り", "坂の上で",     "冬の星",       "遠いベル", "公園のベンチ",
      "足あと", "夕暮れ通り", "ひとやすみ", "夜空の歌", "駅のホーム",   "こたつの午後", "風の音",   "雪解け",
      "手紙",   "ないしょ話", "帰り道",     "春を待つ", "ふたたびの朝", "ありがとう",   "また明日"};
  for (int t = 0; t < 23; ++t)
    StampText(names, 367 * (t / 10) + 16, 37 * (t % 10) + 8, std::to_string(t + 1) + ".  " + kTracks[t], 20,
              0xFFFFFFFFu);
  game.Add(Folder::System, "music_name_02.bmp", EncodeBmp32(names));
}

}  // namespace demo
