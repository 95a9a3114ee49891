// The choice menu in the real frame loop with a manual clock, box glyphs and a bar sheet whose colours name its cells:
// the bars and their text, the selection by mouse, keys and wheel, taking an answer, the glide, the hidden window,
// the right click, and damaged operands.
#include "scenario/modes/choice_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "message_test_util.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "screens/screen_sheets.h"
#include "support/script_text.h"

namespace {

using msgtest::Sjis;
using screentest::Bmp32;
using screentest::kClear;
using screentest::Opaque;

constexpr uint32_t kFrameMs = 16;
// Cells of the bar sheet: each back layer fills its cell, each front layer only its first 100 columns.
constexpr uint32_t kPlainBack = 0x203040, kPlainFront = 0x405060, kLitBack = 0x602010, kLitFront = 0x806030;
constexpr uint32_t kBackdrop = 0x101820, kStage = 0x334455, kSnapshot = 0x775533;
constexpr int kFrontX = 158 + 50, kBackX = 158 + 450;

std::vector<uint8_t> BarSheet(bool brightSparkle) {
  return Bmp32(1014, 154, [brightSparkle](int x, int y) -> uint32_t {
    if (y >= 142) return x < 12 && brightSparkle ? 0xFFFFFFFFu : kClear;
    const bool lit = x >= 507, front = y < 71;
    const int column = x - (lit ? 507 : 0);
    if (front) return column < 100 ? Opaque(lit ? kLitFront : kPlainFront) : kClear;
    return Opaque(lit ? kLitBack : kPlainBack);
  });
}

// The started program with box glyphs, the bar sheet and an opaque backdrop, optionally over a settings file.
struct ChoiceProgram {
  explicit ChoiceProgram(std::optional<std::vector<uint8_t>> config = std::nullopt, bool brightSparkle = false) {
    fake = static_cast<mvtest::FakeGlyphSource*>(h.host().glyphs.get());
    fake->ascent = msgtest::kAscent;
    fake->undefinedAdvance = 26;
    h.host().dialogs.quiet = true;
    if (config) h.WriteGameFile("save/Config.dat", *config);
    h.WriteGameFile("system/select_p.bmp", BarSheet(brightSparkle));
    h.WriteGameFile("system/select_base.bmp", Bmp32(800, 600, [](int, int) { return Opaque(kBackdrop); }));
    started = h.Start() == StartResult::Running;
    engine = theScriptEngine;
    // The engine loaded its pictures before the files above could reach it through the archive-less folder.
    for (auto [p, path] : {std::pair{&EnginePictures.choiceBars, "system\\select_p.bmp"},
                           std::pair{&EnginePictures.selectBase, "system\\select_base.bmp"}}) {
      delete *p;
      *p = new Picture();
      (*p)->Load(path, 0);
    }
    for (const char* ch : {"あ", "い", "う", "え", "お"}) Box(ch);
    theSettings.cursorGlide = 0;
    theSettings.textSpeed = 100;
  }

  void Box(const std::string& ch) { msgtest::DefineInkBox(*fake, ch); }

  // Runs `script` from its start until the menu is interactive (its set-up frame done).
  void StartMenu(const std::string& script) {
    h.WriteGameFile("script/c.s", testsupport::StoredScript(script));
    ASSERT_NE(engine->LoadScript("c.s"), nullptr);
    if (Picture* stage = PictureTable[PictureSlot::Stage]) stage->FillRect(0, 0, 800, 600, kStage);
    theApp->mode = AppMode::Script;
    engine->modeStep = 0;
    for (int i = 0; i < 20 && theApp->mode != AppMode::Choice; ++i) h.Frame(kFrameMs);
    ASSERT_EQ(theApp->mode, AppMode::Choice);
    h.Frame(kFrameMs);  // the set-up
  }

  // The colour a box glyph takes when drawn twice in `ink` over `under`.
  static uint32_t Ink(uint32_t under, uint32_t ink) {
    Picture scratch;
    scratch.CreateKeyed(40, 40);
    scratch.FillRect(0, 0, 40, 40, under);
    const std::string s = Sjis("あ");
    theTextFont->DrawGlyphDense(&scratch, 0, 0, s.c_str(), ink);
    theTextFont->DrawGlyphDense(&scratch, 0, 0, s.c_str(), ink);
    return *scratch.image->PixelAddress(5, 5) & 0xFFFFFF;
  }

  uint32_t At(int x, int y) const { return h.ScreenPixel(x, y); }

  mvtest::ShellHarness h;
  mvtest::FakeGlyphSource* fake = nullptr;
  ScriptEngine* engine = nullptr;
  bool started = false;
};

// Three answers of two characters (x 400 - 2 x 13 = 374: the first box's top-left pixel at (375, top + 21)); each
// target sets variable 0 to its number.
std::string ThreeAnswers(int set, const char* extra = "") {
  return std::string(extra) + "ClearChoices\nAddChoice text=\"あい\" target=a\nAddChoice text=\"うえ\" target=b\n" +
         "AddChoice text=\"おあ\" target=c\nShowChoices set=" + std::to_string(set) +
         "\na:\nSetVar var=0 value=1\nEndScript\nb:\nSetVar var=0 value=2\nEndScript\nc:\nSetVar var=0 value=3\n"
         "EndScript\n";
}
std::string TwoAnswers() {
  return "ClearChoices\nAddChoice text=\"あい\" target=a\nAddChoice text=\"うえ\" target=a\nShowChoices set=9\na:\n"
         "EndScript\n";
}

int Top(int j) { return choicemenu::BarTop(j); }

class ChoiceMenu : public ::testing::Test, public ChoiceProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(started);
    std::memset(theSettings.choiceTaken, 0, sizeof theSettings.choiceTaken);
    h.MouseMove(10, 10);
  }
};

TEST_F(ChoiceMenu, BarsTheirLayersAndTheTextInItsTakenColour) {
  theSettings.choiceTaken[1][1] = 1;
  StartMenu(ThreeAnswers(1));
  h.Frames(2, kFrameMs);
  const uint32_t white = Ink(kPlainBack, 0xFFFFFF), taken = Ink(kPlainBack, 0xA9BBFF);
  ASSERT_NE(white, taken);
  EXPECT_EQ(At(100, 100), kBackdrop);
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(At(kFrontX, Top(j) + 35), kPlainFront);
    EXPECT_EQ(At(kBackX, Top(j) + 60), kPlainBack);
    EXPECT_EQ(At(158, Top(j)), kPlainFront);
    EXPECT_EQ(At(157, Top(j)), kBackdrop);
    EXPECT_EQ(At(kBackX, Top(j) + 71), kBackdrop);
    EXPECT_EQ(At(376, Top(j) + 22), j == 1 ? taken : white);
    EXPECT_EQ(At(374, Top(j) + 22), kPlainBack);  // the text starts at x 374 with its box one pixel on
  }

  // The pointer on the second bar lights it; on the first, the second is plain again.
  h.MouseMove(400, Top(1) + 10);
  h.Frames(3, kFrameMs);
  EXPECT_EQ(engine->hoveredChoice, 2);
  EXPECT_EQ(At(kFrontX, Top(1) + 35), kLitFront);
  EXPECT_EQ(At(kBackX, Top(1) + 60), kLitBack);
  EXPECT_EQ(At(376, Top(1) + 22), Ink(kLitBack, 0xA9BBFF));
  EXPECT_EQ(At(kFrontX, Top(0) + 35), kPlainFront);
  h.MouseMove(400, Top(0) + 10);
  h.Frames(3, kFrameMs);
  EXPECT_EQ(At(kFrontX, Top(0) + 35), kLitFront);
  EXPECT_EQ(At(376, Top(0) + 22), Ink(kLitBack, 0xFFFFFF));
  EXPECT_EQ(At(kFrontX, Top(1) + 35), kPlainFront);
  EXPECT_EQ(At(kBackX, Top(1) + 60), kPlainBack);
  EXPECT_EQ(At(376, Top(1) + 22), taken);
}

TEST_F(ChoiceMenu, UpDownWheelAndHoverMoveTheSelectionWithWrapsAndWarpTheCursor) {
  enum class In { Up, Down, WheelUp, WheelDown, Hover, Leave };
  struct Case {
    int answers;
    int from;  // 0: the pointer on no bar
    In input;
    int to;
  };
  const Case cases[] = {
      {2, 0, In::Down, 2},      {2, 0, In::Up, 1},    {2, 2, In::Down, 1},    {2, 1, In::Up, 2},
      {2, 1, In::Down, 2},      {3, 0, In::Down, 3},  {3, 3, In::Down, 1},    {3, 2, In::Up, 1},
      {3, 1, In::Up, 3},        {3, 2, In::Down, 3},  {3, 0, In::WheelUp, 1}, {3, 0, In::WheelDown, 3},
      {3, 3, In::WheelDown, 1}, {2, 0, In::Hover, 2}, {3, 2, In::Leave, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answers << " answers, from " << c.from << " input " << int(c.input));
    h.MouseMove(c.from == 0 ? 10 : 300, c.from == 0 ? 10 : Top(c.from - 1) + 5);
    StartMenu(c.answers == 3 ? ThreeAnswers(2) : TwoAnswers());
    h.Frame(kFrameMs);
    ASSERT_EQ(engine->hoveredChoice, c.from);
    const size_t warps = h.host().window.Warps().size();
    const uint32_t before = plat::host().clock->NowMs();
    switch (c.input) {
      case In::Up:
      case In::Down: {
        const int key = c.input == In::Up ? vk::Up : vk::Down;
        h.KeyDown(key);
        h.Frame(kFrameMs);
        h.KeyUp(key);
        break;
      }
      case In::WheelUp:
      case In::WheelDown:
        h.Wheel(c.input == In::WheelUp ? 1 : -1);
        h.Frame(kFrameMs);
        break;
      case In::Hover:
        h.MouseMove(600, Top(c.to - 1) + 70);
        h.Frame(kFrameMs);
        break;
      case In::Leave:
        h.MouseMove(600, Top(0) + 80);  // between the first two bars
        h.Frame(kFrameMs);
        break;
    }
    EXPECT_EQ(engine->hoveredChoice, c.to);
    const bool byKeys = c.input != In::Hover && c.input != In::Leave;
    if (byKeys) {
      ASSERT_EQ(h.host().window.Warps().size(), warps + 1);
      EXPECT_EQ(h.host().window.Warps().back(), std::make_pair(158 + 500, Top(c.to - 1) + 30));
      EXPECT_EQ(theKeyState->up + theKeyState->down + theMouseState->wheel, 0);
    } else {
      EXPECT_EQ(h.host().window.Warps().size(), warps);
    }
    const bool byWheel = c.input == In::WheelUp || c.input == In::WheelDown;
    EXPECT_EQ(plat::host().clock->NowMs() - before >= 300, byWheel);
    h.Frames(2, kFrameMs);
    EXPECT_EQ(engine->hoveredChoice, c.to);  // the warped pointer keeps the selection
    theApp->mode = AppMode::Title;
    h.Frame(kFrameMs);
  }
}

TEST_F(ChoiceMenu, ReturnOrAClickTakesTheSelectedAnswerAtOnce) {
  for (const bool byReturn : {false, true}) {
    SCOPED_TRACE(byReturn ? "Return" : "click");
    std::memset(theSettings.choiceTaken, 0, sizeof theSettings.choiceTaken);
    theApp->backlogCount = 3;
    engine->windowShown = 1;
    StartMenu(ThreeAnswers(4, "SetVar var=0 value=0\n"));
    // A click off the bars does nothing.
    h.Click(100, 500);
    h.Frames(4, kFrameMs);
    EXPECT_EQ(theApp->mode, AppMode::Choice);
    EXPECT_EQ(engine->modeStep, 1);
    if (byReturn) {
      h.MouseMove(300, Top(1) + 5);
      h.Frame(kFrameMs);
      h.KeyDown(vk::Return);
      h.Frame(kFrameMs);
      h.KeyUp(vk::Return);
    } else {
      h.Click(300, Top(1) + 5);
      h.Frame(kFrameMs);
    }
    EXPECT_EQ(engine->modeStep, 2);
    h.Frames(2, kFrameMs);  // taken, then back to the script
    EXPECT_EQ(theApp->mode, AppMode::Script);
    EXPECT_EQ(theSettings.choiceTaken[4][1], 1);
    EXPECT_EQ(theSettings.choiceTaken[4][0] + theSettings.choiceTaken[4][2], 0);
    EXPECT_EQ(theApp->backlogCount, 4);
    EXPECT_EQ(std::string(theApp->backlogText[3]), Sjis("※　うえ　※"));
    EXPECT_EQ(uint8_t(theApp->backlogText[3][0]), 0x81);
    EXPECT_EQ(uint8_t(theApp->backlogText[3][1]), 0xA6);
    EXPECT_EQ(engine->windowShown, 0);
    EXPECT_EQ(EnginePictures.workCopy, nullptr);
    for (auto [x, y] : {std::pair{kFrontX, Top(1) + 35}, {100, 100}, {kBackX, Top(2) + 60}}) {
      EXPECT_EQ(At(x, y), kStage);
    }
    h.Frame(kFrameMs);
    EXPECT_EQ(engine->variables[0], 2);  // the script went on at the second answer's target
  }
}

TEST_F(ChoiceMenu, TheTakenFlagLivesInTheSettingsAcrossARestart) {
  StartMenu(ThreeAnswers(7));
  h.Click(300, Top(2) + 5);
  h.Frames(4, kFrameMs);
  ASSERT_EQ(theSettings.choiceTaken[7][2], 1);
  h.host().dialogs.QueueAnswer(plat::BoxAnswer::Ok);
  h.Close();
  h.Frames(2, kFrameMs);
  ASSERT_FALSE(h.Running());
  const auto config = h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(config.has_value());
  ASSERT_GT(config->size(), size_t{0x26 + 7 * 3 + 2});
  EXPECT_EQ((*config)[0x26 + 7 * 3 + 2], 1);

  ChoiceProgram again(config);
  ASSERT_TRUE(again.started);
  again.h.MouseMove(10, 10);
  again.StartMenu(ThreeAnswers(7));
  EXPECT_EQ(again.At(376, Top(2) + 22), Ink(kPlainBack, 0xA9BBFF));
  EXPECT_EQ(again.At(376, Top(1) + 22), Ink(kPlainBack, 0xFFFFFF));
}

TEST_F(ChoiceMenu, TheGlideBringsThePointerOntoTheFirstBarWithin150msAndCtrlSkipsIt) {
  theSettings.cursorGlide = 1;
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl" : "no Ctrl");
    h.MouseMove(700, 560);
    h.Frame(kFrameMs);
    if (ctrl) h.KeyDown(vk::Control);
    const size_t warps = h.host().window.Warps().size();
    StartMenu(ThreeAnswers(3));
    EXPECT_EQ(engine->quickGlideStart[0], 700);
    EXPECT_EQ(engine->quickGlideStart[1], 560);
    const uint32_t start = ChoiceSparkles::lastStep;
    int frames = 0;
    while (engine->modeStep == 6 && frames < 50) {
      h.Frame(kFrameMs);
      ++frames;
    }
    ASSERT_EQ(engine->modeStep, 1);
    const auto& all = h.host().window.Warps();
    if (ctrl) {
      EXPECT_EQ(all.size(), warps);
      EXPECT_EQ(frames, 1);
      h.KeyUp(vk::Control);
      theApp->mode = AppMode::Title;
      h.Frame(kFrameMs);
      continue;
    }
    // Every step is closer to (411, 175) than the last; the glide ends on it once 150 ms have passed.
    EXPECT_LE(ChoiceSparkles::lastStep - start, 150u + 17u);
    EXPECT_GT(ChoiceSparkles::lastStep - start, 150u);
    ASSERT_GT(all.size(), warps + 5);
    long last = 1L << 30;
    for (size_t i = warps; i < all.size(); ++i) {
      const long dx = all[i].first - 411, dy = all[i].second - 175;
      EXPECT_LE(dx * dx + dy * dy, last);
      last = dx * dx + dy * dy;
    }
    EXPECT_EQ(all.back(), std::make_pair(411, 175));
    h.Frame(kFrameMs);
    EXPECT_EQ(engine->hoveredChoice, 1);
    theApp->mode = AppMode::Title;
    h.Frame(kFrameMs);
  }

  // A frame stalled for 109,243 ms: elapsed x 90 / 150 is 65,546, which 16 bits would wrap to 10, an early angle.
  h.MouseMove(700, 560);
  h.Frame(kFrameMs);
  StartMenu(ThreeAnswers(3));
  ASSERT_EQ(engine->modeStep, 6);
  ChoiceSparkles::lastStep = plat::host().clock->NowMs() - 109243;
  h.Frame(kFrameMs);
  EXPECT_EQ(engine->modeStep, 1);
  EXPECT_EQ(engine->level, 90);
  EXPECT_EQ(h.host().window.Warps().back(), std::make_pair(411, 175));
}

TEST_F(ChoiceMenu, AWindowHiddenWhenTheMenuBeganComesBackOnTheFirstClick) {
  h.MouseMove(300, Top(0) + 5);
  h.WriteGameFile("script/c.s", testsupport::StoredScript(ThreeAnswers(5)));
  ASSERT_NE(engine->LoadScript("c.s"), nullptr);
  theApp->mode = AppMode::Script;
  engine->modeStep = 0;
  for (int i = 0; i < 20 && theApp->mode != AppMode::Choice; ++i) h.Frame(kFrameMs);
  ASSERT_EQ(theApp->mode, AppMode::Choice);
  engine->windowHidden = 1;
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
  ScreenSnapshot->FillRect(0, 0, 800, 600, kSnapshot);
  h.Frames(4, kFrameMs);
  EXPECT_EQ(engine->hoveredChoice, 0);  // nothing but the hidden window is looked at
  EXPECT_EQ(At(kFrontX, Top(0) + 35), kPlainFront);
  h.Click(300, Top(0) + 5);
  h.Frame(kFrameMs);
  EXPECT_EQ(engine->windowHidden, 0);
  EXPECT_EQ(ScreenSnapshot, nullptr);
  EXPECT_EQ(At(100, 100), kSnapshot);
  h.Frames(3, kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Choice);
  EXPECT_EQ(theSettings.choiceTaken[5][0], 0);
  h.Click(300, Top(0) + 5);
  h.Frames(4, kFrameMs);
  EXPECT_EQ(theSettings.choiceTaken[5][0], 1);
}

TEST_F(ChoiceMenu, ARightClickOpensTheSystemMenuOrInAReplayAsksToStop) {
  StartMenu(ThreeAnswers(6));
  engine->speakerName = "x";
  h.Click(300, Top(1) + 5, 2);
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::SystemMenu);
  EXPECT_EQ(theApp->returnMode, AppMode::Choice);
  EXPECT_TRUE(engine->speakerName.empty());
  ASSERT_NE(ScreenSnapshot, nullptr);
  EXPECT_EQ(*ScreenSnapshot->image->PixelAddress(kBackX, Top(2) + 60) & 0xFFFFFF, kPlainBack);  // the menu is on it
  theApp->mode = AppMode::Title;
  h.Frame(kFrameMs);

  struct Case {
    plat::BoxAnswer answer;
    AppMode mode;
  };
  for (const Case& c :
       {Case{plat::BoxAnswer::Cancel, AppMode::Choice}, Case{plat::BoxAnswer::Ok, AppMode::SceneReplay}}) {
    SCOPED_TRACE(c.answer == plat::BoxAnswer::Ok ? "OK" : "Cancel");
    StartMenu(ThreeAnswers(6));
    engine->replayMode = 1;
    for (int slot : {0, 1, 2}) effectChannels[slot] = new SeChannel();
    std::strcpy(theApp->loopSoundName, "amb_rain");
    h.host().dialogs.Clear();
    h.host().dialogs.QueueAnswer(c.answer);
    h.Click(300, Top(1) + 5, 2);
    h.Frame(kFrameMs);
    ASSERT_EQ(h.Boxes().size(), 1u);
    EXPECT_EQ(h.Boxes()[0].textUtf8, "中断しますか？");
    EXPECT_EQ(h.Boxes()[0].captionUtf8, "モリヴァネ");
    EXPECT_EQ(h.Boxes()[0].kind, plat::BoxKind::OkCancelQuestion);
    EXPECT_EQ(theApp->mode, c.mode);
    EXPECT_EQ(theMouseState->right, 0);
    const bool stopped = c.answer == plat::BoxAnswer::Ok;
    for (int slot : {0, 1, 2}) EXPECT_EQ(effectChannels[slot] == nullptr, stopped) << slot;
    EXPECT_EQ(theApp->loopSoundName[0] == 0, stopped);
    for (int slot : {0, 1, 2}) DeleteEffectSlot(slot);
    engine->replayMode = 0;
    theApp->mode = AppMode::Title;
    h.Frame(kFrameMs);
  }
}

TEST_F(ChoiceMenu, DamagedOperandsNeitherWriteOutsideTheirTablesNorRunOffTheScript) {
  // Choice set 255: read as never taken, and taking an answer writes nothing into the settings.
  std::memset(theSettings.choiceTaken, 1, sizeof theSettings.choiceTaken);
  std::vector<uint8_t> before(sizeof theSettings);
  std::memcpy(before.data(), &theSettings, sizeof theSettings);
  StartMenu(ThreeAnswers(255));
  EXPECT_EQ(At(376, Top(0) + 22), Ink(kPlainBack, 0xFFFFFF));
  h.Click(300, Top(0) + 5);
  h.Frames(4, kFrameMs);
  EXPECT_EQ(engine->variables[0], 1);
  EXPECT_EQ(std::memcmp(before.data(), &theSettings, sizeof theSettings), 0);
  std::memset(theSettings.choiceTaken, 0, sizeof theSettings.choiceTaken);

  // A target outside the script: the stop box, the title, and nothing recorded.
  theApp->backlogCount = 1;
  h.host().dialogs.Clear();
  StartMenu(
      "ClearChoices\nAddChoice text=\"あい\" target=5000\nAddChoice text=\"うえ\" target=-3\nShowChoices set=8\n"
      "EndScript\n");
  h.Click(300, Top(1) + 5);
  h.Frames(2, kFrameMs);  // chosen, then stopped (before the title clears the backlog)
  // One stop box (the title that follows may add its own about its music).
  ASSERT_FALSE(h.Boxes().empty());
  EXPECT_EQ(h.Boxes()[0].captionUtf8, "Erorr");
  EXPECT_NE(h.Boxes()[0].textUtf8.find("0x"), std::string::npos);
  EXPECT_EQ(std::count_if(h.Boxes().begin(), h.Boxes().end(), [](const auto& b) { return b.captionUtf8 == "Erorr"; }),
            1);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(theApp->backlogCount, 1);
  EXPECT_EQ(theSettings.choiceTaken[8][1], 0);

  // Answers of 255 bytes (a lone lead byte at the end, then one with an ASCII byte): drawn past the bar and clipped,
  // their backlog row cut at a character to keep its closing mark and its zero.
  std::string longest;
  for (int i = 0; i < 127; ++i) longest += "あ";
  theApp->backlogCount = 249;
  h.MouseMove(10, 10);
  StartMenu("ClearChoices\nAddChoice text=\"" + longest + "\\x82\" target=a\nAddChoice text=\"" + longest +
            "x\" target=a\nShowChoices set=2\na:\nEndScript\n");
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    theApp->mode = AppMode::Choice;
    engine->modeStep = 0;
    engine->programCounter = engine->scriptBase;
    h.Frame(kFrameMs);
    h.Click(300, Top(j) + 5);
    h.Frames(3, kFrameMs);
    EXPECT_EQ(theApp->backlogCount, 250);
    const char* row = theApp->backlogText[249];
    const size_t n = std::strlen(row);
    EXPECT_LE(n, 255u);
    EXPECT_EQ(std::string(row, 4), Sjis("※　"));
    EXPECT_EQ(std::string(row + n - 4), Sjis("　※"));
    EXPECT_EQ(n, 4 + 246 + 4u);  // 123 characters of the answer fit in 247 bytes
  }
  EXPECT_EQ(std::string(theApp->backlogText[248], 4), Sjis("※　"));  // the rows moved up by one
}

TEST(ChoiceMenuPicture, TheMenuWithALitBarAndSparklesForAPersonToSee) {
  ChoiceProgram bright(std::nullopt, true);
  ASSERT_TRUE(bright.started);
  bright.h.MouseMove(400, Top(1) + 30);
  bright.StartMenu(ThreeAnswers(1));
  bright.h.Frames(30, kFrameMs);
  // Sparkles light some pixels of the lit bar's back layer beyond its own colour.
  int sparkled = 0;
  for (int y = Top(1); y < Top(1) + 71; ++y) {
    for (int x = 270; x < 650; ++x) {
      const uint32_t p = bright.At(x, y);
      sparkled += p != kLitBack && p != kLitFront && (p & 0xFF) > (kLitBack & 0xFF) + 20;
    }
  }
  EXPECT_GT(sparkled, 0);
  EXPECT_TRUE(bright.h.WritePng("choice_menu.png"));
}

}  // namespace
