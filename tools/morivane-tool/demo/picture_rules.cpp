// The picture table of system\, bmp\ and chara\: kind, size and cells, one row a picture or a family of pictures.
#include "demo/picture_rules.h"

#include <cctype>
#include <initializer_list>

namespace demo {
namespace {

using K = PictureKind;

// Rectangles given as (left, top, right, bottom).
Rect Ltrb(int l, int t, int r, int b) { return {l, t, r - l, b - t}; }

// `count` cells of w x h from (x0, y0), `perLine` to a row (or to a column when `down`).
std::vector<Rect> Grid(int count, int perLine, int w, int h, bool down = false, int x0 = 0, int y0 = 0) {
  std::vector<Rect> cells;
  for (int i = 0; i < count; ++i) {
    // Row-major by default: cell i sits in line i / perLine at position i % perLine. With `down`
    // the roles swap and the cells fill columns. For example, Grid(29, 10, 150, 30, true) puts
    // cell 13 at along 3, across 1, so at (150, 90).
    const int along = i % perLine, across = i / perLine;
    cells.push_back(down ? Rect{x0 + w * across, y0 + h * along, w, h} : Rect{x0 + w * along, y0 + h * across, w, h});
  }
  return cells;
}

// A plain cell with its hover and press versions to its right.
std::vector<Rect> Three(int x, int y, int w, int h) { return Grid(3, 3, w, h, false, x, y); }

// Concatenates the lists in the order given, so a sheet's cells keep the order of its parts.
std::vector<Rect> Join(std::initializer_list<std::vector<Rect>> parts) {
  std::vector<Rect> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Clear allows only alpha 0. Covered allows any alpha from 1 up, so no pixel may be wholly
// transparent. Shown needs at least 96. Solid needs exactly 255.
AlphaRegion Clear(Rect r) { return {r, 0, 0}; }
AlphaRegion Covered(Rect r) { return {r, 1, 255}; }
AlphaRegion Shown(Rect r) { return {r, 96, 255}; }  // drawn plainly enough to be seen, not a trace
AlphaRegion Solid(Rect r) { return {r, 255, 255}; }

// Exact size, and no cells or regions to check.
PictureRule Plain(Folder f, std::string_view pattern, K kind, int w, int h) {
  return {f, pattern, kind, true, w, h, {}, {}, {}};
}
// Same as Plain, but the size is only an upper bound (exact is false).
PictureRule AtMost(Folder f, std::string_view pattern, K kind, int w, int h) {
  return {f, pattern, kind, false, w, h, {}, {}, {}};
}
// Exact size with read cells, non-overlapping cells and alpha regions. plainRegions and textCells
// keep their empty defaults unless set afterwards.
PictureRule Sheet(Folder f, std::string_view pattern, K kind, int w, int h, std::vector<Rect> cells,
                  std::vector<Rect> separate, std::vector<AlphaRegion> regions = {}) {
  return {f, pattern, kind, true, w, h, std::move(cells), std::move(separate), std::move(regions)};
}

// Order matters: the checks take the first rule whose folder and pattern match. So each specific
// name is pushed before any wildcard that would also match it.
std::vector<PictureRule> MakeRules() {
  constexpr Folder S = Folder::System, B = Folder::Bmp, C = Folder::Chara;
  std::vector<PictureRule> r;

  // system\: the story engine.
  r.push_back(Sheet(S, "window.bmp", K::Alpha, 783, 171, {}, {}, {Covered(Ltrb(48, 12, 783, 171))}));
  r.push_back(Plain(S, "window3.bmp", K::Alpha, 756, 562));
  r.push_back(Plain(S, "window2.bmp", K::Alpha, 756, 562));
  // Eight 70 x 73 frames side by side fill the 560-pixel width exactly.
  r.push_back(Sheet(S, "c_wait.bmp", K::Alpha, 560, 73, {}, Grid(8, 8, 70, 73)));
  r.push_back(Plain(S, "select_base.bmp", K::Alpha, 800, 600));
  // Ten 58 x 58 icons, five to a row: 5 x 58 = 290 wide, 2 x 58 = 116 high.
  r.push_back(Sheet(S, "T_ICON.bmp", K::Alpha, 290, 116, {}, Grid(10, 5, 58, 58)));
  r.push_back(Plain(S, "snow.bmp", K::Alpha, 16, 16));
  r.push_back(Plain(S, "obi.bmp", K::Alpha, 800, 64));
  // Filled down columns of ten: 29 cells need three columns of 150 (450) and ten rows of 30 (300),
  // which is exactly the picture. The thirtieth slot stays unused.
  r.push_back(Sheet(S, "day.bmp", K::Alpha, 450, 300, {}, Grid(29, 10, 150, 30, true)));
  {
    // The weekday under the day's label: glyphs the height of the strip, not a smudge on the date bar.
    PictureRule strips = Sheet(S, "day2.bmp", K::Alpha, 65, 348, {}, Grid(29, 29, 65, 12, true));
    // One column of 29 strips, 12 x 29 = 348 high. Each strip is also a text cell, and inkRows
    // equal to the strip height means each strip's ink must reach from its top row to its bottom
    // row.
    strips.textCells = Grid(29, 29, 65, 12, true);
    strips.inkRows = 12;
    r.push_back(strips);
  }
  // Nine icons run in a column at x 237, the last three side by side (237 + 3 x 32 = 333). Five
  // rows of three buttons (plain, hover, press) sit to their left. Those rows are 38 + 38 + 39 +
  // 39 + 38 = 192 high, and the widest ends at 3 x 79 = 237, so they touch the icon column but
  // don't overlap it.
  r.push_back(Sheet(S, "system_icons.bmp", K::Alpha, 333, 192, {},
                    Join({{{237, 0, 27, 29},
                           {237, 29, 45, 23},
                           {237, 52, 35, 23},
                           {237, 75, 35, 23},
                           {237, 98, 28, 28},
                           {237, 126, 31, 29},
                           {237, 155, 32, 32},
                           {269, 155, 32, 32},
                           {301, 155, 32, 32}},
                          Three(0, 0, 58, 38),
                          Three(0, 38, 63, 38),
                          Three(0, 76, 76, 39),
                          Three(0, 115, 76, 39),
                          Three(0, 154, 79, 38)})));
  // Four 507 x 71 halves in a 2 x 2 layout (2 x 507 = 1014), plus a 12 x 12 piece under them at
  // the bottom left.
  r.push_back(Sheet(S, "select_p.bmp", K::Alpha, 1014, 154, {},
                    {Ltrb(0, 0, 507, 71), Ltrb(0, 71, 507, 142), Ltrb(507, 0, 1014, 71), Ltrb(507, 71, 1014, 142),
                     Ltrb(0, 142, 12, 154)}));
  r.push_back(Plain(S, "black.bmp", K::Alpha, 800, 600));
  // Balloon skins; the fifth one's top-left is a whole small frame.
  {
    // The fifth balloon shows its whole skin, mini frame included: the frame's right and bottom pieces and the corner
    // between them lie inside that balloon's body, so they are body (with the body piece itself) and show nothing.
    PictureRule balloon = Sheet(S, "window_05.bmp", K::Alpha, 480, 112, {{0, 0, 60, 54}}, {});
    // The region lies inside the read cell (0, 0)-(60, 54), leaving its 8-pixel top and left edges
    // free to differ.
    balloon.plainRegions = {Ltrb(8, 8, 60, 54)};
    r.push_back(balloon);
  }
  // Comes after window_05.bmp because '?' would also match it, and the fifth skin must get its own
  // rule.
  r.push_back(Plain(S, "window_0?.bmp", K::Alpha, 480, 112));

  // system\: the scripted sequences.
  r.push_back(Plain(S, "day_base_b.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "day_base.bmp", K::Opaque, 800, 600));
  // Only an upper bound here. The vertical placement of these date-card pieces is checked through
  // StackedPictures instead.
  r.push_back(AtMost(S, "day_logo.bmp", K::Alpha, 400, 160));
  r.push_back(AtMost(S, "day_logo_b.bmp", K::Alpha, 400, 160));
  r.push_back(AtMost(S, "02??.bmp", K::Alpha, 400, 80));
  r.push_back(AtMost(S, "02??b.bmp", K::Alpha, 400, 80));
  r.push_back(AtMost(S, "february??.bmp", K::Alpha, 400, 164));
  r.push_back(AtMost(S, "february??b.bmp", K::Alpha, 400, 164));
  r.push_back(Plain(S, "eye_base.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "eye_base_02.bmp", K::Opaque, 800, 600));
  for (std::string_view eyeWord : {"eye_word.bmp", "eye_word_02.bmp"}) {
    // Five 98 x 134 word cells across the full width, then a 350 x 34 strip under them that ends
    // at the bottom edge (134 + 34 = 168).
    r.push_back(Sheet(S, eyeWord, K::Alpha, 490, 168, {}, Join({Grid(5, 5, 98, 134), {{0, 134, 350, 34}}})));
  }
  r.push_back(Plain(S, "maku??_base.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "maku??_line.bmp", K::Alpha, 594, 3));
  // The two title pieces of each curtain, with their own sizes.
  struct Title {
    std::string_view first, second;
    int w1, h1, w2, h2;
  };
  for (const Title& t : {Title{"maku01_moji01.bmp", "maku01_moji02.bmp", 292, 59, 158, 30},
                         Title{"maku02_moji01.bmp", "maku02_moji02.bmp", 292, 59, 158, 30},
                         Title{"maku03_moji01.bmp", "maku03_moji02.bmp", 292, 59, 146, 41},
                         Title{"maku04_moji01.bmp", "maku04_moji02.bmp", 294, 59, 139, 31},
                         Title{"maku05_moji01.bmp", "maku05_moji02.bmp", 225, 60, 178, 37},
                         Title{"maku06_moji01.bmp", "maku06_moji02.bmp", 252, 46, 510, 53}}) {
    r.push_back(Plain(S, t.first, K::Alpha, t.w1, t.h1));
    r.push_back(Plain(S, t.second, K::Alpha, t.w2, t.h2));
  }
  r.push_back(Plain(S, "ann_base.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "ann_base02.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "ann_base03.bmp", K::Alpha, 800, 600));
  r.push_back(Plain(S, "ann_moji.bmp", K::Alpha, 510, 484));
  r.push_back(Plain(S, "g_o_base.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "g_o_font.bmp", K::Alpha, 72, 26));

  // system\: logo, warning, title.
  r.push_back(Plain(S, "logo_01.bmp", K::Alpha, 330, 220));
  r.push_back(Plain(S, "logo_02.bmp", K::Alpha, 590, 560));
  r.push_back(Plain(S, "warning.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "warningtext.bmp", K::Alpha, 420, 204));
  r.push_back(Plain(S, "title_bg.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "title_bg_ed.bmp", K::Opaque, 800, 600));
  for (std::string_view fonts : {"title_fonts.bmp", "title_fonts_ed.bmp"}) {
    // Labels lie inside their bands; bands and highlights side by side.
    std::vector<Rect> labels;
    // Label n spans y 71n + 15 to 71n + 55, inside band n (71n to 71n + 71). It goes in `cells`,
    // which may overlap the bands.
    for (int n = 0; n < 5; ++n) labels.push_back({0, 71 * n + 15, 252, 40});
    // Bands 252 wide on the left and highlights 254 wide from x 252 (252 + 254 = 506). One per
    // line, so each stacks downward 71 apart (5 x 71 = 355).
    r.push_back(
        Sheet(S, fonts, K::Alpha, 506, 355, labels, Join({Grid(5, 1, 252, 71), Grid(5, 1, 254, 71, false, 252)})));
  }
  r.push_back(Plain(S, "title.bmp", K::Opaque, 800, 600));

  // system\: system menu and exit panels.
  r.push_back(Plain(S, "sys_m_base.bmp", K::Alpha, 800, 600));
  r.push_back(Plain(S, "sys_m_moji.bmp", K::Alpha, 134, 600));
  r.push_back(Plain(S, "sys_m_p01.bmp", K::Alpha, 276, 270));
  {
    std::vector<Rect> items;
    // The five item rows tile the sheet from 0 to 228 (0 + 43 = 43, + 45 = 88, + 48 = 136, + 48 =
    // 184, + 44 = 228). The strip pushed below then takes rows 228 to 232.
    const int top[] = {0, 43, 88, 136, 184}, height[] = {43, 45, 48, 48, 44};
    for (int k = 0; k < 5; ++k) {
      items.insert(items.end(), {Ltrb(107, top[k], 257, top[k] + height[k]), Ltrb(258, top[k], 400, top[k] + height[k]),
                                 Ltrb(400, top[k], 542, top[k] + height[k])});
    }
    items.push_back(Ltrb(162, 228, 542, 232));
    // The items answer only inside their hit rectangles (screen (738, 200)-(788, 222), ...; the label and its glow
    // of item k at (656, 152 + 38k)): the label's plate covers its rectangle and no more, and the glow stays on it, so
    // every drawn part of a button answers the cursor and nothing answers where no button shows.
    const int hit[5][4] = {
        {738, 200, 788, 222}, {738, 238, 788, 260}, {708, 276, 788, 298}, {670, 316, 788, 338}, {750, 352, 788, 374}};
    std::vector<AlphaRegion> regions;
    for (int k = 0; k < 5; ++k) {
      // dy moves a screen y into the sheet. For k = 0: dy = 0 - 190 = -190. The hit box (738,
      // 200)-(788, 222) gives left 82, right 132, upper 10, lower 32. So the label column must
      // show alpha 96 or more at (340, 10)-(390, 32).
      const int dy = top[k] - (152 + 38 * (k + 1)), bottom = top[k] + height[k];
      const int left = hit[k][0] - 656, right = hit[k][2] - 656, upper = hit[k][1] + dy, lower = hit[k][3] + dy;
      regions.push_back(Shown(Ltrb(258 + left, upper, 258 + right, lower)));
      // In both the label column (x 258) and the glow column (x 400), the four rectangles around
      // the hit box (left, right, above, below, up to the column's 142-pixel width) must be wholly
      // transparent. Only the label column also has a Shown region.
      for (int column : {258, 400}) {
        for (const Rect& around :
             {Ltrb(column, top[k], column + left, bottom), Ltrb(column + right, top[k], column + 142, bottom),
              Ltrb(column + left, top[k], column + right, upper), Ltrb(column + left, lower, column + right, bottom)}) {
          regions.push_back(Clear(around));
        }
      }
    }
    r.push_back(Sheet(S, "sys_m_p02.bmp", K::Alpha, 542, 232, {}, items, regions));
  }
  r.push_back(Plain(S, "exit_up.bmp", K::Alpha, 800, 100));
  // These go in `cells`, which may overlap: the first two share rows 67 to 74.
  r.push_back(Sheet(S, "EXIT_bg.bmp", K::Alpha, 382, 146,
                    {Ltrb(92, 20, 295, 74), Ltrb(92, 67, 295, 121), Ltrb(305, 104, 381, 145)}, {}));
  for (std::string_view panel : {"EXIT_bg_03.bmp", "EXIT_bg_02.bmp"}) {
    r.push_back(Sheet(S, panel, K::Alpha, 316, 142, {}, {Ltrb(50, 75, 150, 125), Ltrb(166, 75, 266, 125)}));
  }
  // Six 203 x 54 cells fill 609 x 108. The read cell at (203, 1) overlaps them, which `cells`
  // allows.
  r.push_back(Sheet(S, "exit_p.bmp", K::Alpha, 609, 108, {Ltrb(203, 1, 406, 55)},
                    Join({Three(0, 0, 203, 54), Three(0, 54, 203, 54)})));
  r.push_back(Sheet(S, "ok_button.bmp", K::Alpha, 300, 100, {}, Join({Three(0, 0, 100, 50), Three(0, 50, 100, 50)})));
  r.push_back(Sheet(S, "cancel.bmp", K::Alpha, 228, 41, {}, Three(0, 0, 76, 41)));

  // system\: backlog and staff roll.
  r.push_back(Plain(S, "backlog_base.bmp", K::Alpha, 800, 600));
  // An 18-pixel strip runs the full height at the left; the other pieces lie to its right within
  // 83 pixels.
  r.push_back(Sheet(S, "backlog_p.bmp", K::Alpha, 83, 502, {},
                    {Ltrb(0, 0, 18, 502), Ltrb(18, 0, 46, 30), Ltrb(46, 0, 74, 30), Ltrb(18, 30, 70, 49),
                     Ltrb(18, 50, 74, 100), Ltrb(18, 100, 74, 150), Ltrb(18, 150, 74, 200), Ltrb(18, 200, 74, 250),
                     Ltrb(18, 250, 83, 280), Ltrb(18, 280, 83, 310)}));
  r.push_back(Plain(S, "backlog_w.bmp", K::Alpha, 748, 140));
  r.push_back(Plain(S, "staff_roll_bg.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(S, "staff_roll_font.bmp", K::Alpha, 160, 1622));

  // system\: save, load and quick panels.
  // The page bases are blended over a copy of the screen, which holds the system menu when the page is opened from it:
  // wholly opaque, so none of the menu shows through.
  r.push_back(Sheet(S, "save_base.bmp", K::Alpha, 800, 600, {}, {}, {Solid({0, 0, 800, 600})}));
  r.push_back(Sheet(S, "load_base.bmp", K::Alpha, 800, 600, {}, {}, {Solid({0, 0, 800, 600})}));
  // The six 28-pixel squares at y 332 end at x 168, where the 56-wide piece begins. The Clear
  // rectangle (x, y, w, h form) is the last pixel row, y 359, under the sixth square (x 140 to
  // 167).
  r.push_back(Sheet(S, "save_p.bmp", K::Alpha, 536, 416, {Ltrb(25, 7, 133, 89), Ltrb(25, 100, 133, 182)},
                    Join({{Ltrb(0, 0, 376, 93), Ltrb(0, 93, 376, 186), Ltrb(428, 0, 536, 82), Ltrb(428, 82, 536, 164),
                           Ltrb(428, 164, 536, 246), Ltrb(168, 332, 224, 358), Ltrb(0, 388, 358, 416)},
                          Grid(4, 4, 107, 46, false, 0, 190),
                          Grid(4, 4, 107, 46, false, 0, 236),
                          Grid(6, 6, 28, 28, false, 0, 332)}),
                    {Clear({140, 359, 28, 1})}));
  // Each half gets the same fully opaque band, y 108 to 129. The second one is shifted by the
  // 399-pixel half width.
  r.push_back(Sheet(S, "save_p02.bmp", K::Alpha, 798, 184, {}, {Ltrb(0, 0, 399, 184), Ltrb(399, 0, 798, 184)},
                    {Solid(Ltrb(24, 108, 376, 129)), Solid(Ltrb(399 + 24, 108, 399 + 376, 129))}));
  r.push_back(Sheet(S, "load_p02.bmp", K::Alpha, 798, 184, {}, {Ltrb(0, 0, 399, 184), Ltrb(399, 0, 798, 184)}));
  // Ten 8 x 7 digits on the row y 10 to 17, and one 8 x 17 cell at x 80 covering the full height
  // (11 x 8 = 88).
  r.push_back(Sheet(S, "no0-9.bmp", K::Alpha, 88, 17, {}, Join({Grid(10, 10, 8, 7, false, 0, 10), {{80, 0, 8, 17}}})));
  r.push_back(Sheet(S, "page0-9.bmp", K::Alpha, 88, 11, {}, Grid(11, 11, 8, 11)));
  // Eleven 8-pixel cells (88) and a 5-pixel cell after them make the 93-pixel width.
  r.push_back(Sheet(S, "data0-9.bmp", K::Alpha, 93, 11, {}, Join({Grid(11, 11, 8, 11), {{88, 0, 5, 11}}})));
  // Thirty 78 x 12 cells filled down columns of ten: three columns (234) by ten rows (120).
  r.push_back(Sheet(S, "sl_day.bmp", K::Alpha, 234, 120, {}, Grid(30, 10, 78, 12, true)));

  // system\: settings and voice page.
  r.push_back(Sheet(S, "config_base.bmp", K::Alpha, 800, 600, {}, {}, {Solid({0, 0, 800, 600})}));
  r.push_back(Sheet(S, "config_p.bmp", K::Alpha, 1968, 163, {}, Grid(6, 6, 328, 163)));
  // `cells` may overlap, as the 296-wide bar at y 284 does with the three columns beneath it. The
  // two Clear rectangles are the last row of the 208 to 238 span and the bottom six rows of the
  // cell at (238, 80)-(258, 100).
  r.push_back(
      Sheet(S, "config_p2.bmp", K::Alpha, 296, 386,
            {Ltrb(0, 0, 130, 80),      Ltrb(134, 0, 260, 80),    Ltrb(0, 80, 104, 132),    Ltrb(0, 132, 104, 184),
             Ltrb(0, 184, 104, 236),   Ltrb(104, 80, 208, 132),  Ltrb(104, 132, 208, 184), Ltrb(104, 184, 208, 236),
             Ltrb(0, 236, 130, 284),   Ltrb(130, 236, 260, 284), Ltrb(208, 100, 223, 115), Ltrb(208, 115, 223, 130),
             Ltrb(223, 100, 238, 115), Ltrb(208, 130, 221, 137), Ltrb(208, 80, 238, 100),  Ltrb(238, 80, 258, 100),
             Ltrb(232, 130, 243, 140), Ltrb(243, 130, 254, 140), Ltrb(208, 140, 288, 170), Ltrb(208, 170, 288, 200),
             Ltrb(0, 284, 296, 314),   Ltrb(0, 284, 123, 318),   Ltrb(0, 318, 123, 352),   Ltrb(0, 352, 124, 386),
             Ltrb(123, 284, 209, 318), Ltrb(123, 318, 209, 352), Ltrb(123, 352, 209, 386), Ltrb(209, 284, 295, 318),
             Ltrb(209, 318, 295, 352), Ltrb(209, 352, 295, 386)},
            {}, {Clear(Ltrb(208, 99, 238, 100)), Clear(Ltrb(238, 94, 258, 100))}));
  r.push_back(Sheet(S, "0123456789_1.bmp", K::Alpha, 100, 12, {}, Grid(10, 10, 10, 12)));
  r.push_back(Plain(S, "VoiceCharBase.bmp", K::Alpha, 780, 500));
  r.push_back(Sheet(S, "0123456789_2.bmp", K::Alpha, 80, 9, {}, Grid(10, 10, 8, 9)));

  // system\: extras.
  r.push_back(Plain(S, "cg_base.bmp", K::Opaque, 800, 600));
  {
    std::vector<Rect> separate = {Ltrb(0, 0, 162, 128),    Ltrb(162, 0, 324, 128),   Ltrb(0, 128, 74, 154),
                                  Ltrb(74, 128, 158, 154), Ltrb(158, 128, 270, 154), Ltrb(0, 154, 74, 180),
                                  Ltrb(74, 154, 158, 180), Ltrb(158, 154, 270, 180), Ltrb(324, 0, 380, 22),
                                  Ltrb(408, 22, 440, 64)};
    // Two rows of ten 23-wide cells, x 0 to 230. The first row covers y 180 to 202 and the second
    // y 203 to 226, so row 202 belongs to neither.
    for (int j = 0; j < 10; ++j) {
      separate.push_back(Ltrb(23 * j, 180, 23 * j + 23, 202));
      separate.push_back(Ltrb(23 * j, 203, 23 * j + 23, 226));
    }
    // k = 1, 2, 3 gives three 32 x 42 cells stacked from y 22 to 148, starting just under the
    // 22-high cell at (324, 0).
    for (int k = 1; k <= 3; ++k) separate.push_back(Ltrb(324, 42 * k - 20, 356, 42 * k + 22));
    // The Clear rectangles are the bottom three rows of the two 26-high button rows, and the
    // bottom seven rows of the 324 to 380 cell.
    r.push_back(Sheet(S, "extra_p.bmp", K::Alpha, 440, 226, {Ltrb(264, 14, 304, 32)}, separate,
                      {Clear(Ltrb(0, 151, 270, 154)), Clear(Ltrb(0, 177, 270, 180)), Clear(Ltrb(324, 15, 380, 22))}));
  }
  // Twenty 142 x 106 thumbnails, five to a row: 5 x 142 = 710 and 4 x 106 = 424.
  r.push_back(Sheet(S, "sam_cg??.bmp", K::Alpha, 710, 424, {}, Grid(20, 5, 142, 106)));
  r.push_back(Sheet(S, "music_base.bmp", K::Opaque, 800, 600, {}, {}));
  // The last pixel row and last pixel column must be wholly transparent.
  r.push_back(Sheet(S, "music_drop.bmp", K::Alpha, 382, 53, {}, {},
                    {Clear(Ltrb(0, 52, 382, 53)), Clear(Ltrb(381, 0, 382, 53))}));
  // perLine 1 stacks the three 367 x 37 bars downward: 3 x 37 = 111.
  r.push_back(Sheet(S, "music_bar.bmp", K::Alpha, 367, 111, {}, Grid(3, 1, 367, 37)));
  // 23 names filled down columns of ten take three columns: 3 x 367 = 1101 and 10 x 37 = 370.
  r.push_back(Sheet(S, "music_name_02.bmp", K::Alpha, 1101, 370, {}, Grid(23, 10, 367, 37, true)));
  r.push_back(Plain(S, "scene_base.bmp", K::Opaque, 800, 600));
  r.push_back(Sheet(S, "sam_scene01.bmp", K::Alpha, 710, 318, {}, Grid(15, 5, 142, 106)));
  r.push_back(Plain(S, "scene_Dug.bmp", K::Opaque, 800, 600));

  // bmp\: masks, the prologue, the odd-sized event pictures, the demo's own backgrounds, then every other event
  // picture at the stage size.
  r.push_back(Plain(B, "mask??.bmp", K::Mask, 800, 600));
  // These odd-sized f003 pictures come before "f*.bmp", which would otherwise hold them to 800 x
  // 600.
  r.push_back(Plain(B, "f003a.bmp", K::Opaque, 1600, 600));
  r.push_back(Plain(B, "f003b.bmp", K::Opaque, 800, 1024));
  r.push_back(Plain(B, "f003e.bmp", K::Opaque, 800, 800));
  // Rect form (x, y, w, h): the interior inside a 6-pixel border (6 + 230 + 6 = 242, 6 + 530 + 6 =
  // 542) must be fully transparent. The border itself is not constrained.
  r.push_back(Sheet(B, "pro0003a.bmp", K::Alpha, 242, 542, {}, {}, {Clear({6, 6, 230, 530})}));
  r.push_back(Sheet(B, "pro0007a.bmp", K::Alpha, 542, 242, {}, {}, {Clear({6, 6, 530, 230})}));
  r.push_back(Sheet(B, "pro0011a.bmp", K::Alpha, 696, 313, {}, {}, {Clear({6, 6, 684, 301})}));
  r.push_back(Plain(B, "pro0001.bmp", K::Opaque, 190, 24));
  r.push_back(Plain(B, "pro0002.bmp", K::Opaque, 232, 40));
  r.push_back(Plain(B, "pro0004.bmp", K::Opaque, 128, 70));
  r.push_back(Plain(B, "pro0006.bmp", K::Opaque, 126, 58));
  r.push_back(Plain(B, "pro0008.bmp", K::Opaque, 130, 96));
  r.push_back(Plain(B, "pro0010.bmp", K::Opaque, 170, 64));
  r.push_back(Plain(B, "pro0012.bmp", K::Opaque, 192, 78));
  r.push_back(Plain(B, "pro0013.bmp", K::Opaque, 206, 66));
  // Named before "e*.bmp" so their own sizes apply.
  r.push_back(Plain(B, "e001k1.bmp", K::Opaque, 640, 480));
  r.push_back(Plain(B, "e001k3.bmp", K::Opaque, 1024, 768));
  r.push_back(Plain(B, "bg0?.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(B, "ov_fog.bmp", K::Opaque24, 800, 600));
  r.push_back(Plain(B, "ov_light.bmp", K::Alpha, 400, 300));
  r.push_back(Plain(B, "e*.bmp", K::Opaque, 800, 600));
  r.push_back(Plain(B, "f*.bmp", K::Opaque, 800, 600));

  // chara\: face sheets (five faces by two of the code's cell), then bodies holding the code's face box.
  r.push_back(Sheet(C, "nan*f.bmp", K::Alpha, 500, 160, {}, Grid(10, 5, 100, 80)));
  r.push_back(Sheet(C, "tou*f.bmp", K::Alpha, 550, 180, {}, Grid(10, 5, 110, 90)));
  r.push_back(Sheet(C, "yur*f.bmp", K::Alpha, 600, 200, {}, Grid(10, 5, 120, 100)));
  r.push_back(Sheet(C, "*f.bmp", K::Alpha, 590, 196, {}, Grid(10, 5, 118, 98)));
  // The face box has the same size as the face-sheet cell of the same prefix (100 x 80 for nan).
  r.push_back(Sheet(C, "nan*.bmp", K::Alpha, 340, 600, {{210, 180, 100, 80}}, {}));
  r.push_back(Sheet(C, "tou*.bmp", K::Alpha, 340, 600, {{200, 120, 110, 90}}, {}));
  r.push_back(Sheet(C, "yur*.bmp", K::Alpha, 340, 600, {{210, 160, 120, 100}}, {}));
  r.push_back(Sheet(C, "*.bmp", K::Alpha, 340, 600, {{190, 160, 118, 98}}, {}));
  return r;
}

}  // namespace

const std::vector<PictureRule>& PictureRules() {
  // Built once on the first call. Every pattern views a string literal, so the views stay valid
  // for the life of the table.
  static const std::vector<PictureRule> rules = MakeRules();
  return rules;
}

const std::vector<std::vector<StackedPicture>>& StackedPictures() {
  // Two stacks, plain and "b". Within each, the centres go down the screen 240, 282, 320: day
  // number, then month, then logo.
  static const std::vector<std::vector<StackedPicture>> stacks = {
      {{"02DD.bmp", 240}, {"februaryDD.bmp", 282}, {"day_logo.bmp", 320}},
      {{"02DDb.bmp", 240}, {"februaryDDb.bmp", 282}, {"day_logo_b.bmp", 320}},
  };
  return stacks;
}

// Recursive match from the front of both strings. For example, with "nan*f.bmp" against
// "nan01f.bmp", the star tries skipping 0, 1, 2 characters and succeeds at 2. That is also why
// "nan*.bmp" must follow it in the table.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // An empty pattern matches only an empty name, so trailing characters in the name fail the
  // match.
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // A star may match nothing (skip 0) or the whole rest of the name (skip = size).
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (MatchesPattern(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  // Any non-star pattern character needs one name character to consume.
  if (name.empty()) return false;
  // The cast to unsigned char keeps std::tolower's argument in its defined range for bytes above
  // 127.
  const bool same = pattern[0] == '?' || std::tolower(static_cast<unsigned char>(pattern[0])) ==
                                             std::tolower(static_cast<unsigned char>(name[0]));
  return same && MatchesPattern(pattern.substr(1), name.substr(1));
}

}  // namespace demo
