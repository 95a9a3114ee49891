// The script check screen on the real program started with --script-check: the grid with its marks, the red hover
// and what it restores, marks on and off against the settings file, a started script ending in the scene list, a
// script that cannot be opened, and a right click outside the grid.
#include "screens/debug_script_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "harness/fake_glyph_source.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "scenario/script_engine.h"
#include "screens/script_name_table.h"
#include "support/bmp_bytes.h"
#include "support/png_writer.h"
#include "support/script_text.h"
#include "support/shell_harness.h"

namespace {

// The background colour fills every pixel of scene_Dug.bmp, so any other colour on the screen was
// drawn by the check screen; the other three are the only colours NameColour snaps a glyph pixel
// to.
constexpr uint32_t kBackground = 0x102040, kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kRed = 0xFF0000;

// A glyph's full coverage comes out one step short of the colour: the colour a pixel shows, or the pixel itself.
uint32_t NameColour(uint32_t p) {
  // A channel at 0xF0 or above counts as full and one below 0x10 as empty, so a glyph pixel one
  // step short, such as 0xFEFE00, still reads as kYellow.
  auto high = [](uint32_t c) { return c >= 0xF0; };
  auto low = [](uint32_t c) { return c < 0x10; };
  // Shifts bind tighter than &, so each term is one channel: for 0x102040, r is 0x10, g is 0x20
  // and b is 0x40.
  const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
  if (high(r) && high(g) && high(b)) return kWhite;
  if (high(r) && high(g) && low(b)) return kYellow;
  if (high(r) && low(g) && low(b)) return kRed;
  // Any pixel that matches none of the three comes back unchanged, so the background 0x102040
  // still compares equal to kBackground.
  return p;
}
// The file byte is indexed by the script's 1-based number while theSettings.scriptChecked uses
// number - 1: script 3's mark is file byte 0xF52D + 3 and scriptChecked[2].
constexpr size_t kCheckedOffset = 0xF52D;  // script i's mark at this offset + i

// A name missing from the table gives the table's size, because find returns end(); the name-table
// test reads 267 as absent.
int IndexOf(const std::string& name) {
  const auto& table = ScriptNameTable();
  return int(std::find(table.begin(), table.end(), name) - table.begin());
}

// A point inside the first glyph of script i's name.
std::pair<int, int> GlyphPoint(int script) { return {(script - 1) % 8 * 100 + 4, (script - 1) / 8 * 17 + 5}; }
// Cells are 100 px wide in 8 columns and 17 px high; x + 90 lands past the name's glyphs, so
// hovering or clicking there touches no glyph. Script 1 gives (90, 8), which the grid test expects
// to be background, and script 77 gives (490, 161).
std::pair<int, int> CellPoint(int script) { return {(script - 1) % 8 * 100 + 90, (script - 1) / 8 * 17 + 8}; }

// The block is exactly sizeof(SettingsData) bytes, a size the program accepts whole, so no
// Config.dat.bad is made; bytes 4 and 5 are 50 and each listed script gets a 1 at kCheckedOffset +
// its number.
std::vector<uint8_t> ConfigWithMarks(std::initializer_list<int> scripts) {
  std::vector<uint8_t> config(sizeof(SettingsData), 0);
  config[4] = config[5] = 50;
  for (int i : scripts) config[kCheckedOffset + i] = 1;
  return config;
}

struct ScriptCheck {
  // realGlyphs picks FreeType for the picture meant for a person; every other test uses fake
  // blocks so that pixel positions are exact.
  explicit ScriptCheck(std::initializer_list<int> marks = {}, bool realGlyphs = false) {
    if (realGlyphs) {
      h.host().glyphs = plat::MakeFreeTypeGlyphSource();
    } else {
      // Every character of the names as a solid 6 x 10 block, 7 pixels apart.
      auto glyphs = std::make_unique<harness::FakeGlyphSource>();
      // The letters cover every character in the table's names: digits, '-', '.', the "H" and "ED"
      // endings, "s", and those of "opning".
      glyphs->ascent = 12;
      for (char c : std::string("0123456789-.sHEDopning")) {
        // The 60 coverage bytes are one for each pixel of the 6 x 10 block.
        glyphs->DefineBoth(uint8_t(c), plat::GlyphMetrics{6, 10, 0, 12, 7}, std::vector<uint8_t>(60, 64));
      }
      h.host().glyphs = std::move(glyphs);
    }
    // Installed after the glyph source is replaced and before Start, so the program draws with
    // that source.
    h.host().Install();
    h.WriteGameFile("system/scene_Dug.bmp", bmptest::MakeBmp24(800, 600, [](int, int) { return kBackground; }));
    // This is the only script with a file, the one at cell (450, 161); a name such as 0301-04-00.s
    // has none, which the cannot-open test relies on.
    h.WriteGameFile("script/0214-05-00.s", testsupport::StoredScript("SetMessageId id=3\nEndScript\n"));
    h.WriteGameFile("save/Config.dat", ConfigWithMarks(marks));
    EXPECT_EQ(h.Start(StartOptions{true}), StartResult::Running);
  }
  // This is null once the check screen has gone, which the tests use as the sign that it left.
  DebugScriptScreen* Check() const { return static_cast<DebugScriptScreen*>(theApp->scriptCheck); }
  // Frames of 20 ms until the grid takes input.
  void UntilGrid() {
    // The loop runs at most 200 frames (4 s) and also stops if the screen vanished; the two
    // asserts after it tell a vanished screen from a timeout.
    for (int n = 0; n < 200 && Check() != nullptr && Check()->state != 2; ++n) h.Frame(20);
    ASSERT_NE(Check(), nullptr);
    ASSERT_EQ(Check()->state, 2);
  }
  uint32_t At(std::pair<int, int> p) const { return NameColour(h.ScreenPixel(p.first, p.second)); }
  // A missing file reads as empty, so the size asserts fail instead of value() throwing.
  std::vector<uint8_t> ConfigOnDisk() const {
    return h.ReadGameFile("save/Config.dat").value_or(std::vector<uint8_t>{});
  }
  mvtest::ShellHarness h;
};

// The table layout: slot 0 is empty, slots 1 to 265 are sorted story names, slot 266 is opning.s,
// and all 266 are distinct.
TEST(ScriptNameTable, HoldsTheStorysScriptsInByteOrderWithTheOpeningLast) {
  const auto& table = ScriptNameTable();
  EXPECT_EQ(table[0], "");
  EXPECT_EQ(table[266], "opning.s");
  EXPECT_TRUE(std::is_sorted(table.begin() + 1, table.begin() + 266));
  EXPECT_EQ(std::set<std::string>(table.begin() + 1, table.end()).size(), 266u);
  int h = 0, ed = 0;
  for (int i = 1; i <= 265; ++i) {
    const std::string& n = table[i];
    h += n.find("H.s") != std::string::npos;
    ed += n.find("ED.s") != std::string::npos;
    ASSERT_GE(n.size(), 12u) << n;
    // The first four characters lie between 0206 and 0308 as strings, which compares them digit by
    // digit.
    EXPECT_TRUE(n.substr(0, 4) >= "0206" && n.substr(0, 4) <= "0308") << n;
    EXPECT_EQ(n[4], '-');
    EXPECT_EQ(n[7], '-');
  }
  EXPECT_EQ(h, 12);
  EXPECT_EQ(ed, 1);
  for (const char* scene : {"0220-02-06.s", "0217-02-12H.s", "0214-05-00.s", "0210-10-00.s", "0215-08-03H.s",
                            "0206-01-00.s", "0206-02-00.s", "0207-01-00.s", "0207-09-00.s", "0308-01-00ED.s"}) {
    EXPECT_LT(IndexOf(scene), 267) << scene;
  }
  // Using the absent index shows where the fillers stop: 0207-09-00.s is present and 0208-09-00.s
  // is not.
  EXPECT_EQ(IndexOf("0208-09-00.s"), 267) << "the last filler is 0207-09-00.s";
  // The cell at (450, 161): column 4, row 9.
  EXPECT_EQ(table[9 * 8 + 4 + 1], "0214-05-00.s");
}

TEST(ScriptCheck, ShowsTheGridWithMarksInYellowAndTheHoverInRed) {
  // Scripts 5 and 266 start marked; 266 is the last cell, so the last name shows in yellow too.
  ScriptCheck s({5, 266});
  // The program stays in Logo mode while the check screen runs on top of it.
  EXPECT_EQ(theApp->mode, AppMode::Logo);
  s.UntilGrid();
  EXPECT_EQ(s.At(GlyphPoint(1)), kWhite);
  EXPECT_EQ(s.At(GlyphPoint(5)), kYellow);
  EXPECT_EQ(s.At(GlyphPoint(266)), kYellow);
  EXPECT_EQ(s.At(CellPoint(1)), kBackground);
  EXPECT_EQ(s.h.ScreenPixel(400, 590), kBackground);
  mvtest::WritePng("script_check_fake_glyphs.png", s.h.host().window.Image(), 800, 600);

  struct Step {
    int hover;  // 0: off the grid
    std::vector<std::pair<int, uint32_t>> expect;
  };
  // Each step must put the old hover back to its mark colour: leaving 10 gives white, and leaving
  // 5 gives yellow again.
  const Step steps[] = {
      {10, {{10, kRed}, {5, kYellow}}},
      {5, {{10, kWhite}, {5, kRed}}},
      {11, {{5, kYellow}, {11, kRed}, {10, kWhite}}},
      {0, {{11, kWhite}, {5, kYellow}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.hover);
    // A hover of 0 moves the pointer below the grid, where hoveredScript reads 0.
    const auto p = step.hover != 0 ? CellPoint(step.hover) : std::pair{400, 590};
    s.h.MouseMove(p.first, p.second);
    s.h.Frame(20);
    for (auto [script, colour] : step.expect) EXPECT_EQ(s.At(GlyphPoint(script)), colour) << script;
    EXPECT_EQ(s.Check()->hoveredScript, step.hover);
  }
}

TEST(ScriptCheck, MarkingOnWaitsForTheSettingsWriteAndMarkingOffWritesAtOnce) {
  ScriptCheck s({7});
  s.UntilGrid();
  const std::vector<uint8_t> before = s.ConfigOnDisk();
  ASSERT_EQ(before.size(), sizeof(SettingsData));
  struct Case {
    const char* what;
    int script;
    // Right click asks to mark on and middle click asks to mark off; each click opens one
    // OK/Cancel box, so the box count grows by one per case.
    int button;  // 2 right, 4 middle
    plat::BoxAnswer answer;
    uint8_t mark;     // the script's mark afterwards
    bool fileMark;    // the mark in the file afterwards
    uint32_t colour;  // the name's colour afterwards
  };
  // In "on" the mark changes in memory only and the file still reads 0. In "off, cancelled" the
  // pointer still hovers script 7, so it shows red while the file keeps the 1 written at setup.
  const Case cases[] = {
      {"on, cancelled", 3, 2, plat::BoxAnswer::Cancel, 0, false, kRed},
      {"on", 3, 2, plat::BoxAnswer::Ok, 1, false, kYellow},
      {"off, cancelled", 7, 4, plat::BoxAnswer::Cancel, 1, true, kRed},
      {"off", 7, 4, plat::BoxAnswer::Ok, 0, false, kWhite},
  };
  size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.h.host().dialogs.QueueAnswer(c.answer);
    const auto p = CellPoint(c.script);
    s.h.Click(p.first, p.second, c.button);
    s.h.Frames(3, 20);
    ASSERT_EQ(s.h.Boxes().size(), ++boxes);
    EXPECT_EQ(s.h.Boxes().back().captionUtf8, "確認！？");
    EXPECT_EQ(s.h.Boxes().back().textUtf8,
              c.button == 2 ? "チェックをＯＮにしますか？" : "チェックをＯＦＦにしますか？");
    EXPECT_EQ(s.h.Boxes().back().kind, plat::BoxKind::OkCancelQuestion);
    EXPECT_EQ(theSettings.scriptChecked[c.script - 1], c.mark);
    const std::vector<uint8_t> disk = s.ConfigOnDisk();
    ASSERT_EQ(disk.size(), sizeof(SettingsData));
    EXPECT_EQ(disk[kCheckedOffset + c.script], c.fileMark ? 1 : 0);
    EXPECT_EQ(s.At(GlyphPoint(c.script)), c.colour);
  }
  // Marking on touched no file; the first write was the mark off, which saved the mark on of script 3 as well.
  EXPECT_EQ(s.ConfigOnDisk()[kCheckedOffset + 3], 1);
  EXPECT_EQ(theApp->mode, AppMode::Logo);
}

// Clicking cell (450, 161) starts 0214-05-00.s as a replay. Once its script ends the program is in
// SceneReplay, with no box and a black screen.
TEST(ScriptCheck, AStartedScriptRunsAsAReplayAndEndsInTheSceneList) {
  ScriptCheck s;
  s.UntilGrid();
  s.h.Click(450, 161);
  for (int n = 0; n < 200 && theApp->scriptCheck != nullptr; ++n) s.h.Frame(20);
  EXPECT_EQ(theApp->scriptCheck, nullptr);
  EXPECT_EQ(theScriptEngine->replayMode, 1);
  EXPECT_STREQ(theApp->scriptName, "0214-05-00.s");
  for (int n = 0; n < 10 && theApp->mode == AppMode::Script; ++n) s.h.Frame(20);
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
  EXPECT_TRUE(s.h.Boxes().empty());
  EXPECT_EQ(s.h.ScreenPixel(400, 300), 0u);  // faded to black
}

// Script 0301-04-00.s has no file, so opening it gives exactly one box that names it, and the
// program goes on to the scene list.
TEST(ScriptCheck, AScriptThatCannotOpenGivesOneBoxAndTheSceneList) {
  ScriptCheck s;
  s.UntilGrid();
  const auto p = CellPoint(IndexOf("0301-04-00.s"));
  s.h.Click(p.first, p.second);
  for (int n = 0; n < 200 && theApp->scriptCheck != nullptr; ++n) s.h.Frame(20);
  EXPECT_EQ(theApp->scriptCheck, nullptr);
  EXPECT_EQ(theApp->mode, AppMode::SceneReplay);
  ASSERT_EQ(s.h.Boxes().size(), 1u);
  EXPECT_NE(s.h.Boxes()[0].textUtf8.find("0301-04-00.s"), std::string::npos) << s.h.Boxes()[0].textUtf8;
}

TEST(ScriptCheck, ARightClickOutsideTheGridLeavesForTheTitle) {
  // Both points lie below the 34 rows of the grid, which end at y 578.
  for (auto [x, y] : {std::pair{400, 590}, std::pair{700, 575}}) {
    SCOPED_TRACE(x);
    ScriptCheck s;
    s.UntilGrid();
    s.h.Click(x, y, 2);
    s.h.Frame(20);
    EXPECT_EQ(s.Check()->hoveredScript, DebugScriptScreen::kLeaveToTitle);
    int frames = 0;
    while (theApp->scriptCheck != nullptr && frames < 200) frames += s.h.Frame(20);
    // The 1500 ms fade to black at 21 ms a frame, then the leave.
    EXPECT_GE(frames, 1500 / 21);
    // Leaving for the title must also clear replayMode.
    EXPECT_EQ(theApp->mode, AppMode::Title);
    EXPECT_EQ(theScriptEngine->replayMode, 0);
    EXPECT_TRUE(s.h.Boxes().empty());
  }
}

// One frame builds the grid. With ctrl set, the next frame finishes the fade-in and the screen
// clears ctrl, so one Ctrl press cuts no more than one fade.
TEST(ScriptCheck, CtrlCutsTheFadesShort) {
  ScriptCheck s;
  s.h.Frame(20);  // the grid is built
  theMouseState->ctrl = 1;
  s.h.Frame(20);
  EXPECT_EQ(s.Check()->state, 2);
  EXPECT_EQ(theMouseState->ctrl, 0);
}

TEST(ScriptCheck, TheGridWithTheRealFontForAPerson) {
  ScriptCheck s({5}, true);
  s.UntilGrid();
  s.h.MouseMove(CellPoint(77).first, CellPoint(77).second);
  s.h.Frame(20);
  // Every name drew something into its cell.
  for (int i = 1; i <= 266; ++i) {
    int drawn = 0;
    for (int y = 2; y < 16; ++y) {
      for (int x = 2; x < 60; ++x) drawn += s.h.ScreenPixel((i - 1) % 8 * 100 + x, (i - 1) / 8 * 17 + y) != kBackground;
    }
    EXPECT_GT(drawn, 20) << ScriptNameTable()[i];
  }
  EXPECT_TRUE(s.h.WritePng("script_check_grid.png"));
}

}  // namespace
