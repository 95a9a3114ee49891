// The menu screens' heaviest frames against one memcpy of the 800x600 frame in the same run: a backlog scroll (four
// entries of three full lines with speakers and a ruby, real glyphs, cache warm) and every animated or hovered frame
// of the system menu at mid-animation.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_engine.h"
#include "screens/backlog_screen.h"
#include "screens/system_menu_screen.h"

namespace {

std::string Sjis(const char* utf8) { return plat::Utf8ToCp932(utf8).value_or(std::string{}); }

constexpr auto& Put = bench::PutNoise;

void CopyRow(char (&row)[256], const std::string& s) {
  std::memset(row, 0, sizeof row);
  std::memcpy(row, s.data(), std::min<size_t>(s.size(), 255));
}

}  // namespace

int main() {
  auto host = plat::MakeHeadlessHost();
  host->dialogs.quiet = true;
  host->glyphs = plat::MakeFreeTypeGlyphSource();
  host->files = plat::MakePosixFiles("/nonexistent");
  host->Install();
  theApp = new App(nullptr, nullptr);
  theMouseState = new MouseState();
  theTextFont = new TextFont();
  if (!theTextFont->Create(26, FontKind::Mincho)) return 1;
  Put(PictureSlot::Screen, 800, 600, 1, false);
  const double frame = bench::MemcpyNs(800 * 600 * 4);
  std::printf("memcpy of an 800x600 frame: %.1f us\n", frame / 1000);

  // Backlog: the wheel's redraw of a page.
  {
    const std::string text = Sjis("今日も<雪<ゆき>が降っていて、窓の外は白い景色ばかりだ。") +
                             Sjis("小さな声でそっと呟いた言葉は、白い息になって消えていった。") +
                             Sjis("遠くの山まで続く雪原を見つめながら、彼女は静かに笑った。");
    theApp->backlogCount = 250;
    for (int r = 0; r < 250; ++r) {
      CopyRow(theApp->backlogText[r], text);
      CopyRow(theApp->backlogSpeaker[r], Sjis("カド"));
    }
    Put(BacklogScreen::kCleanPage, 800, 600, 2, false);
    Put(BacklogScreen::kControls, 83, 502, 3, true);
    BacklogScreen backlog;
    Picture* screen = PictureTable[PictureSlot::Screen];
    int32_t first = 0;
    auto scroll = [&] {
      first = first == 200 ? 201 : 200;
      DrawBacklogBackground(screen);
      backlog.DrawEntries(screen, first);
      backlog.DrawScrollBar(nullptr, screen, first);
    };
    scroll();
    const double ns = bench::Time(scroll, 20, 7);
    std::printf("backlog scroll frame: %.1f us = %.2f x the frame copy (goal at most 16)\n", ns / 1000, ns / frame);
  }

  // System menu: pictures of the sheets' sizes in the screen's entries, each state at half its time.
  {
    const int sizes[][3] = {{30, 800, 600}, {31, 800, 600}, {32, 134, 600}, {33, 800, 600}, {34, 276, 270},
                            {35, 542, 232}, {39, 800, 600}, {40, 800, 600}, {41, 800, 100}, {42, 382, 146},
                            {43, 316, 142}, {44, 609, 108}, {45, 300, 100}, {46, 228, 41}};
    for (const auto& s : sizes) Put(s[0], s[1], s[2], uint32_t(s[0]), s[0] != 30 && s[0] != 33 && s[0] < 39);
    ScreenSnapshot = bench::NoisePicture(800, 600, 99).release();
    plat::Clock* clock = plat::host().clock;
    struct Case {
      int state, halfMs;
      int mouseX, mouseY;  // the cursor for the interactive states
    };
    const Case cases[] = {{1, 150, 0, 0},  {2, 100, 0, 0},  {3, 150, 0, 0},    {4, 0, 760, 210},
                          {5, 250, 0, 0},  {11, 250, 0, 0}, {12, 200, 0, 0},   {13, 0, 400, 250},
                          {14, 250, 0, 0}, {17, 200, 0, 0}, {18, 0, 330, 300}, {19, 200, 0, 0}};
    double slowest = 0;
    int slowestState = 0;
    for (const Case& c : cases) {
      SystemMenuScreen menu;
      theMouseState->x = c.mouseX;
      theMouseState->y = c.mouseY;
      auto step = [&] {
        menu.state = static_cast<uint8_t>(c.state);
        menu.stateStart = clock->NowMs() - static_cast<uint32_t>(c.halfMs);
        menu.separatorStart[0] = menu.stateStart;
        menu.separatorRunning[0] = 1;
        menu.glowPhase = 1;
        menu.glowStart = menu.stateStart - 150;
        // The interactive states redraw a highlighted button when the hover changes; a menu item hovered already
        // draws its marker each frame.
        menu.hoveredItem = c.state == 4 ? 1 : c.state == 14 ? 1 : 0;
        menu.confirmItem = c.state == 19 ? 1 : 0;
        menu.panelRects[0] = c.state == 18 ? plat::Rect{297, 293, 377, 323} : plat::Rect{308, 235, 488, 267};
        menu.panelRects[1] = c.state == 18 ? plat::Rect{412, 293, 492, 323} : plat::Rect{308, 284, 488, 316};
        menu.Update(nullptr);
      };
      const double ns = bench::Time(step, 20, 7);
      std::printf("system menu state %d: %.1f us = %.2f x the frame copy\n", c.state, ns / 1000, ns / frame);
      if (ns > slowest) {
        slowest = ns;
        slowestState = c.state;
      }
    }
    std::printf("slowest system menu frame (state %d): %.2f x the frame copy (goal at most 6)\n", slowestState,
                slowest / frame);
  }
  return 0;
}
