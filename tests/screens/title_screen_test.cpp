// The title screen through the real program: its menu by mouse, keys and wheel, the glow and the flash, the two art
// variants, the music, the items' effects, and what opening it resets and writes.
#include <cstring>

#include "engine/sound/sound_channel.h"
#include "screens/screen_fixture.h"

namespace screentest {
namespace {

using TitleScreenTest = ScreenTest;

// The input given in the measured frame: Up and Down raise the key flags, Both raises the two
// together, and each wheel move passes one notch, +1 for up and -1 for down.
enum class Move { Up, Down, Both, WheelUp, WheelDown };

TEST_F(TitleScreenTest, KeysAndWheelMoveThroughTheItemsAndWarpTheCursor) {
  // Expected item after the move, by the item hovered before (0-5); -1 where that item cannot be hovered.
  struct Row {
    // True runs the row on a menu opened with no ending seen, where item 4 is skipped: Up from 5
    // lands on 3 and Down from 3 lands on 5.
    bool locked;
    Move move;
    // after[0] is the case with nothing hovered: Up then picks item 1 and Down picks item 5; Both
    // applies Up then Down, so from 0 it ends on 2, and from 1 it wraps to 5 and comes back to 1.
    int after[6];
  };
  const Row rows[] = {
      {false, Move::Up, {1, 5, 1, 2, 3, 4}},        {false, Move::Down, {5, 2, 3, 4, 5, 1}},
      {false, Move::Both, {2, 1, 2, 3, 4, 5}},      {false, Move::WheelUp, {1, 5, 1, 2, 3, 4}},
      {false, Move::WheelDown, {5, 2, 3, 4, 5, 1}}, {true, Move::Up, {1, 5, 1, 2, -1, 3}},
      {true, Move::Down, {5, 2, 3, 5, -1, 1}},      {true, Move::Both, {2, 1, 2, 3, -1, 5}},
      {true, Move::WheelUp, {1, 5, 1, 2, -1, 3}},   {true, Move::WheelDown, {5, 2, 3, 5, -1, 1}},
  };
  // Top edge of each item's row, with index 0 unused; the warp puts the cursor at x 400, 30 below
  // that edge, so choosing item 3 warps to (400, 490).
  const int tops[6] = {0, 380, 420, 460, 500, 540};
  Build();
  // Tracks which lock state's menu is open now; the rows are grouped so each state is opened once,
  // and opening one marks the other as needing a reopen.
  bool opened[2] = {false, false};
  for (const Row& row : rows) {
    if (!opened[row.locked]) {
      Restart();
      Build();
      if (row.locked) {
        // With no ending byte set, the extras come up locked.
        OpenTitleMenu();
      } else {
        // Ending byte 0 set to 1 unlocks the extras while keeping the plain art.
        OpenTitleMenu({{0, 1}});
      }
      opened[row.locked] = true;
      opened[!row.locked] = false;
    }
    for (int from = 0; from <= 5; ++from) {
      if (row.after[from] < 0) continue;
      SCOPED_TRACE(testing::Message() << "locked " << row.locked << " move " << int(row.move) << " from " << from);
      // One frame lets the hover register, so the move starts from a known item.
      Hover(from);
      h().Frame(16);
      ASSERT_EQ(Title()->hoveredItem, from);
      // Both counters are read before the move, so only the move's own frame is measured.
      const uint64_t slept = h().host().clock.TotalSleptMs();
      const size_t warps = h().host().window.Warps().size();
      switch (row.move) {
        case Move::Up:
          theKeyState->up = 1;
          break;
        case Move::Down:
          theKeyState->down = 1;
          break;
        case Move::Both:
          theKeyState->up = theKeyState->down = 1;
          break;
        case Move::WheelUp:
          h().Wheel(1);
          break;
        case Move::WheelDown:
          h().Wheel(-1);
          break;
      }
      h().Frame(16);
      const int to = row.after[from];
      EXPECT_EQ(Title()->hoveredItem, to);
      const bool wheel = row.move == Move::WheelUp || row.move == Move::WheelDown;
      // An ordinary frame here sleeps 1 ms, which is why a wheel frame totals 201.
      EXPECT_EQ(h().host().clock.TotalSleptMs() - slept, wheel ? 201u : 1u) << "a wheel step pauses 200 ms";
      // Both moves twice, Up then Down, and warps once per step; only the last warp has to land on
      // the final item.
      ASSERT_EQ(h().host().window.Warps().size(), warps + (row.move == Move::Both ? 2 : 1));
      EXPECT_EQ(h().host().window.Warps().back(), std::make_pair(400, tops[to] + 30));
      // The move consumes its input: the key flags and the wheel count are cleared in the same
      // frame.
      EXPECT_EQ(theKeyState->up, 0);
      EXPECT_EQ(theKeyState->down, 0);
      EXPECT_EQ(theMouseState->wheel, 0);
      // The warp's mouse move arrives in the next frame and the item under the cursor stays the chosen one.
      h().Frame(16);
      EXPECT_EQ(Title()->hoveredItem, to);
    }
  }
}

TEST_F(TitleScreenTest, TheLockedExtrasCannotBeHoveredAndStayGreyed) {
  Build();
  OpenTitleMenu();
  Hover(4);
  h().Frame(16);
  // hoveredItem 0 means nothing is hovered, and a cursor over the locked extras leaves it that
  // way.
  EXPECT_EQ(Title()->hoveredItem, 0);
  // Labels sit 40 apart from y 335, so item 4's label is sampled at y 335 + 160 + 10 = 505.
  const int labelX = 279 + kBlockLeft + 10, labelY = 335 + 40 * 4 + 10;
  // Greyed means the label colour mixed half-way, at weight 128, into the background.
  EXPECT_TRUE(Near(Pixel(labelX, labelY), Mix(LabelColour(4), kTitleBg, 128))) << std::hex << Pixel(labelX, labelY);
  // Item 3's label, one row up, is still drawn at full colour.
  EXPECT_EQ(Pixel(labelX, labelY - 40), LabelColour(3));
}

// The hover glow grows over 300 ms around the item's centre, then stays unscaled; the flash of a chosen item grows
// and fades over 500 ms.
TEST_F(TitleScreenTest, GlowAndFlashGeometryAtChosenTimes) {
  Build();
  const uint32_t menu = OpenTitleMenu();
  const uint32_t h2 = HighlightColour(2);
  struct Edge {
    int x, y;
    bool inside;
  };
  struct Check {
    const char* what;
    uint32_t t;
    int weight;  // of the highlight inside; 0: nothing drawn
    std::vector<Edge> edges;
  };
  // Glow of item 2 (centre (400, 435)): a = 95 + 32t/300, b = 25 + 10t/300.
  const Check glow[] = {
      {"t 0: weight 0 draws nothing", 0, 0, {{310, 440, true}}},
      {"t 150: 222 x 60 at 127", 150, 127, {{289, 460, true}, {288, 460, false}, {300, 405, true}, {300, 404, false}}},
      {"t 299: 252 x 68 at 253", 299, 253, {{274, 401, true}, {273, 401, false}, {525, 468, true}, {526, 468, false}}},
      {"t 300: steady, unscaled at (273, 400)", 300, 255, {{273, 400, true}, {272, 400, false}, {526, 470, true}}},
  };
  // A frame before the hover makes the glow start at the hovering frame rather than at the menu's
  // first frame.
  FrameAt(menu + 10);
  Hover(2);
  FrameAt(menu + 20);  // the glow starts in this frame
  // Phase 1 is the growing glow; after the loop below it must be phase 2, the steady one.
  ASSERT_EQ(titleGlowPhase, 1);
  const uint32_t g0 = titleGlowStart;
  EXPECT_EQ(g0, menu + 20);
  // Worked row t 150: a = 95 + 32 * 150 / 300 = 111 and b = 25 + 5 = 30, so the box starts at x
  // 400 - 111 = 289 and y 435 - 30 = 405, at weight 127, about half of 255.
  for (const Check& c : glow) {
    SCOPED_TRACE(c.what);
    FrameAt(g0 + c.t);
    for (const Edge& e : c.edges) {
      // Outside the box, or at weight 0, the background must show untouched.
      const uint32_t want = e.inside && c.weight > 0 ? Mix(h2, kTitleBg, c.weight) : kTitleBg;
      EXPECT_TRUE(Near(Pixel(e.x, e.y), want)) << e.x << "," << e.y << " " << std::hex << Pixel(e.x, e.y);
    }
  }
  EXPECT_EQ(titleGlowPhase, 2);

  // Flash of item 2: a = 166 + 64t/500, b = 35 + 18t/500, weight 255 - level.
  h().Click(400, 435);
  // Clicking the glowing item starts its flash, state 6.
  FrameAt(g0 + 400);
  ASSERT_EQ(Title()->state, 6);
  // Flash times count from stateStart, the frame that took the click.
  const uint32_t f0 = Title()->stateStart;
  // At t 150: a = 166 + 64 * 150 / 500 = 185 and b = 35 + 5 = 40, giving 370 x 80; the level is
  // 255 * 150 / 500 = 76, which leaves weight 179.
  const Check flash[] = {
      {"t 0: 332 x 70, a keyed copy", 0, 255, {{235, 401, true}, {233, 401, false}, {564, 469, true}}},
      {"t 150: 370 x 80 at 179", 150, 179, {{216, 396, true}, {214, 396, false}, {583, 474, true}}},
      {"t 299: 408 x 90 at 103", 299, 103, {{197, 391, true}, {195, 391, false}, {602, 479, true}}},
      {"t 300: the same size at 102", 300, 102, {{197, 391, true}, {195, 391, false}}},
  };
  for (const Check& c : flash) {
    SCOPED_TRACE(c.what);
    FrameAt(f0 + c.t);
    // For the whole of the first 300 ms the state stays at the flash.
    ASSERT_EQ(Title()->state, 6);
    for (const Edge& e : c.edges) {
      const uint32_t want = e.inside ? Mix(h2, kTitleBg, c.weight) : kTitleBg;
      EXPECT_TRUE(Near(Pixel(e.x, e.y), want)) << e.x << "," << e.y << " " << std::hex << Pixel(e.x, e.y);
    }
    // The other items as their whole bands; the chosen one's own band grown over its highlight.
    EXPECT_EQ(Pixel(279 + kBlockLeft + 5, 320 + 40 * 1 + 3), BandColour(1));
    EXPECT_EQ(Pixel(279 + kBlockLeft + 5, 320 + 40 * 5 + 3), BandColour(5));
  }
  // At 500 ms the flash is over and the state moves on.
  FrameAt(f0 + 500);
  EXPECT_EQ(Title()->state, 5) << "settings goes straight to its act";
  // Once the flash ends the other labels are drawn again, but not the chosen one.
  EXPECT_EQ(Pixel(279 + kBlockLeft + 5, 335 + 40 * 1 + 5), LabelColour(1));
  EXPECT_EQ(Pixel(279 + kBlockLeft + 5, 335 + 40 * 2 + 5), kTitleBg) << "the chosen label is left out";
}

TEST_F(TitleScreenTest, TheQuitFlashReachesPastTheScreenAndIsClipped) {
  Build();
  const uint32_t menu = OpenTitleMenu();
  h().Click(400, 570);
  FrameAt(menu + 10);
  ASSERT_EQ(Title()->state, 6);
  FrameAt(Title()->stateStart + 400);  // a = 217, b = 49, weight 51: down to y 604
  // The flash's left edge is 400 - 217 = 183, so x 190 is inside it and x 181 outside on the last
  // row that is drawn.
  EXPECT_TRUE(Near(Pixel(190, 599), Mix(HighlightColour(5), kTitleBg, 51))) << std::hex << Pixel(190, 599);
  EXPECT_EQ(Pixel(181, 599), kTitleBg);
  // The flash alone does not end the program.
  EXPECT_TRUE(h().Running());
}

TEST_F(TitleScreenTest, TheEndingBytesChooseTheArtTheMusicAndTheLock) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint8_t>> endings;
    bool ending, locked;
  };
  // The endingSeen bytes are summed into one byte, so 200 + 56 = 256 wraps to 0, counts as nothing
  // seen and locks the extras; only ending index 2 switches to the ending art.
  const Case cases[] = {
      {"no ending seen", {}, false, true},
      {"only the third ending", {{2, 1}}, true, false},
      {"only the first", {{0, 1}}, false, false},
      {"only the eighth", {{7, 1}}, false, false},
      {"a damaged sum of 256 wraps in its byte", {{0, 200}, {1, 56}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // With no music files, each opening shows one box naming the track it asked for.
    Build({.music = false});
    for (auto [i, v] : c.endings) theSettings.endingSeen[i] = v;
    // Setting the mode directly opens the title on the next frame; the frame one second later is
    // the one that is sampled.
    theApp->mode = AppMode::Title;
    FrameAt(Now());
    FrameAt(Now() + 1000);
    EXPECT_EQ(Pixel(100, 100), c.ending ? kTitleBgEd : kTitleBg);
    EXPECT_EQ(Title()->endingsSeen == 0, c.locked);
    // The music asked for is the variant's: without the files each open shows its box naming it.
    ASSERT_EQ(h().Boxes().size(), 1u);
    EXPECT_NE(h().Boxes()[0].textUtf8.find(c.ending ? "ama21.ogg" : "ama12.ogg"), std::string::npos)
        << h().Boxes()[0].textUtf8;
    Hover(4);
    h().Frame(16);
    EXPECT_EQ(Title()->hoveredItem, c.locked ? 0 : 4);
    const uint32_t label = Pixel(279 + kBlockLeft + 5, 335 + 160 + 5);
    // The label colour depends on the art variant too, so the unlocked colour is looked up for the
    // variant shown.
    EXPECT_EQ(label == LabelColour(4, c.ending), !c.locked) << std::hex << label;
  }
}

TEST_F(TitleScreenTest, MusicOffStartsNoMusicAndTheStartFadesNothing) {
  Build();
  theSettings.bgmOff = 1;
  const uint32_t menu = OpenTitleMenu();
  // With bgmOff set, no channel is made for the title music.
  EXPECT_EQ(musicChannel, nullptr);
  // Holding Ctrl runs each leave state in one frame, so two frames are enough to reach state 3.
  HoldCtrl();
  h().Click(400, 400);
  FrameAt(menu + 10);
  FrameAt(menu + 20);
  EXPECT_EQ(Title()->state, 3);
  EXPECT_EQ(musicChannel, nullptr);
  // bgmPlaying stays 1 because there is no channel to fade.
  EXPECT_EQ(theScriptEngine->bgmPlaying, 1) << "no music channel, no fade";
  EXPECT_TRUE(h().Boxes().empty());
}

TEST_F(TitleScreenTest, CtrlRunsTheStartItemsLeaveSequenceOneFrameAStateIntoStartS) {
  Build();
  const uint32_t menu = OpenTitleMenu();
  ASSERT_NE(musicChannel, nullptr);
  HoldCtrl();
  h().Click(400, 400);
  // Holding Ctrl gives one state per frame, first the flash 6 and then 3, 4 and 5, all of them
  // still in title mode.
  const int expected[] = {6, 3, 4, 5};
  uint32_t t = menu;
  for (int state : expected) {
    FrameAt(t += 5);
    ASSERT_NE(Title(), nullptr);
    EXPECT_EQ(Title()->state, state);
    EXPECT_EQ(theApp->mode, AppMode::Title);
  }
  EXPECT_EQ(theScriptEngine->bgmPlaying, 0) << "the music fades with the flash's end";
  EXPECT_EQ(Pixel(400, 300), 0xFFFFFFu) << "the leave sequence ends in white";
  // The next frame leaves for the script.
  FrameAt(t += 5);
  EXPECT_EQ(theApp->mode, AppMode::Script);
  EXPECT_STREQ(theApp->scriptName, "start.s");
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(theScriptEngine->screenEffect, 0);
  EXPECT_EQ(Title(), nullptr) << "released at the end of the frame that left";
  // Leaving for the script releases picture entries 1 to 5.
  for (int entry = 1; entry <= 5; ++entry) EXPECT_EQ(PictureTable[entry], nullptr);
}

TEST_F(TitleScreenTest, AStartScriptThatCannotBeLoadedShowsItsBoxAndTheTitleOpensAgain) {
  Build({.startScript = false});
  const uint32_t menu = OpenTitleMenu();
  HoldCtrl();
  h().Click(400, 400);
  uint32_t t = menu;
  // Five frames cover states 6, 3, 4, 5 and then the failed leave.
  for (int i = 0; i < 5; ++i) FrameAt(t += 5);
  ASSERT_EQ(h().Boxes().size(), 1u);
  EXPECT_NE(h().Boxes()[0].textUtf8.find("start.s"), std::string::npos);
  EXPECT_EQ(h().Boxes()[0].captionUtf8, "Erorr");
  EXPECT_EQ(theApp->mode, AppMode::Title);
  ASSERT_NE(Title(), nullptr);
  // After the failed load the title is back at state 0, which opens it again on the next frame.
  EXPECT_EQ(Title()->state, 0);
  FrameAt(t += 5);
  EXPECT_EQ(Title()->state, 1) << "opened again";
  EXPECT_NE(musicChannel, nullptr) << "with its music";
}

TEST_F(TitleScreenTest, LoadSettingsAndExtrasLeaveForTheirModesWhichOnlySleepForNow) {
  struct Case {
    int item;
    AppMode mode;
    int replayMode, screenEffect;
    bool music;
  };
  const Case cases[] = {
      {2, AppMode::Load, 0, 0, true},
      {3, AppMode::Settings, 0, 1, true},
      {4, AppMode::CgGallery, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Restart();
    Build();
    // Ending byte 0 unlocks item 4 so that it can be chosen.
    const uint32_t menu = OpenTitleMenu({{0, 1}});
    // Set so the leave can be seen clearing it; it is checked only for items 2 and 3.
    theScriptEngine->openedInGame = 1;
    // Item k's row starts at 380 + 40 (k - 1), and the click lands 10 below that, so item 3 is
    // clicked at y 430.
    h().Click(400, 380 + 40 * (c.item - 1) + 10);
    FrameAt(menu + 10);
    ASSERT_EQ(Title()->state, 6);
    // Without Ctrl the flash lasts 500 ms, counted from the click's frame at menu + 10.
    FrameAt(menu + 510);
    EXPECT_EQ(Title()->state, 5);
    FrameAt(menu + 520);
    EXPECT_EQ(theApp->mode, c.mode);
    EXPECT_EQ(theScriptEngine->replayMode, c.replayMode);
    EXPECT_EQ(theScriptEngine->screenEffect, c.screenEffect);
    if (c.item != 4) {
      EXPECT_EQ(theScriptEngine->openedInGame, 0);
    }
    EXPECT_EQ(musicChannel != nullptr, c.music) << "the title music keeps playing";
    EXPECT_EQ(Title(), nullptr);
    // The target modes only sleep: a frame there adds 1 ms and keeps the mode.
    const uint64_t slept = h().host().clock.TotalSleptMs();
    FrameAt(menu + 530);
    EXPECT_EQ(theApp->mode, c.mode) << "no screen leaves it yet";
    EXPECT_EQ(h().host().clock.TotalSleptMs() - slept, 1u);
  }
}

TEST_F(TitleScreenTest, QuitEndsTheProgramAfterItsFrameWithTheSettingsWritten) {
  Build();
  const uint32_t menu = OpenTitleMenu();
  // Changed after opening, so the file that quitting writes must carry the new value at byte 1.
  theSettings.textSpeed = 77;
  HoldCtrl();
  h().Click(400, 570);
  uint32_t t = menu;
  for (int state : {6, 3, 4, 5}) {
    FrameAt(t += 5);
    ASSERT_EQ(Title()->state, state);
  }
  EXPECT_EQ(Title()->hoveredItem, 5);
  const uint64_t slept = h().host().clock.TotalSleptMs();
  // Frame(0) advances no time, so the clock is set by hand to this frame's time.
  h().host().clock.Set(t += 5);
  // Frame returns false once quitting ends the program, before the frame's closing sleep.
  EXPECT_FALSE(h().Frame(0));
  EXPECT_FALSE(h().Running());
  EXPECT_EQ(h().host().clock.TotalSleptMs(), slept) << "the frame stopped without its end";
  auto settings = h().ReadGameFile("save/Config.dat");
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->size(), sizeof(SettingsData));
  EXPECT_EQ((*settings)[1], 77);
  EXPECT_TRUE(h().Boxes().empty());
}

TEST_F(TitleScreenTest, OpeningResetsTheGameWritesTheSettingsAndEmptiesTheBacklog) {
  Build();
  App& app = *theApp;
  ScriptEngine& e = *theScriptEngine;
  app.backlogCount = 3;
  std::strcpy(app.backlogText[2], "line");
  std::strcpy(app.backlogSpeaker[1], "who");
  std::strcpy(app.backlogVoice[249], "v.ogg");
  std::strcpy(app.loopSoundName, "rain.ogg");
  e.variables[127] = 9;
  // All of these are set to 1, so their sum checked below has to drop to 0.
  e.replayMode = e.autoOn = e.pageAtOnce = e.skipOn = e.balloonPage = e.iconPhase = e.hoveredButton = 1;
  e.bgmPlaying = 0;
  // Opening has to delete this channel and null its slot.
  effectChannels[1] = new SeChannel();  // slots 0, 2 and 3 stay empty
  // A setting changed before opening must show up in the written file, which is compared byte for
  // byte with theSettings.
  theSettings.seVolume = 33;
  theApp->mode = AppMode::Title;
  FrameAt(Now());
  auto settings = h().ReadGameFile("save/Config.dat");
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->size(), sizeof(SettingsData));
  EXPECT_EQ(std::memcmp(settings->data(), &theSettings, sizeof(SettingsData)), 0);
  EXPECT_EQ(app.backlogCount, 0);
  EXPECT_EQ(app.backlogText[2][0], 0);
  EXPECT_EQ(app.backlogSpeaker[1][0], 0);
  EXPECT_EQ(app.backlogVoice[249][0], 0);
  EXPECT_EQ(app.loopSoundName[0], 0);
  EXPECT_EQ(e.variables[127], 0);
  EXPECT_EQ(e.replayMode + e.autoOn + e.pageAtOnce + e.skipOn + e.balloonPage + e.iconPhase + e.hoveredButton, 0);
  // Opening sets bgmPlaying and screenEffect to 1.
  EXPECT_EQ(e.bgmPlaying, 1);
  EXPECT_EQ(e.screenEffect, 1);
  for (SeChannel* slot : effectChannels) EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

// A tap on a menu item, press and release both before the next frame, chooses it once, as a held click does.
TEST_F(TitleScreenTest, ATapChoosesTheItemUnderIt) {
  // Either way the quit item must be chosen once, leaving the left-button flag at 0.
  for (bool tap : {true, false}) {
    SCOPED_TRACE(tap ? "tap" : "click held over three frames");
    Restart();
    Build();
    const uint32_t menu = OpenTitleMenu();
    if (tap) {
      h().MouseMove(400, 570);
      h().ButtonDown(400, 570);
      h().ButtonUp(400, 570);
    } else {
      h().Click(400, 570, vk::LButton, 3);
    }
    FrameAt(menu + 10);
    EXPECT_EQ(Title()->state, 6) << "the quit item flashes";
    FrameAt(menu + 20);
    FrameAt(menu + 30);
    FrameAt(menu + 40);
    EXPECT_EQ(Title()->state, 6);
    // The click is consumed: the left flag is 0 after the flash frames.
    EXPECT_EQ(theMouseState->left, 0);
  }
}

}  // namespace
}  // namespace screentest
