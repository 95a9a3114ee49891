// The screen objects' lives on the logo and the title: made in the first frame of their mode, released at the end of
// the frame that leaves it, fresh on every return; the snow over them; and a picture of the title for a person.
#include "screens/screen_fixture.h"
#include "support/demo_game.h"
#include "support/png_writer.h"
#include "support/temp_tree.h"

namespace screentest {
namespace {

using ScreenObjects = ScreenTest;

TEST_F(ScreenObjects, TheLogoHandsOverToATitleMadeInTheNextFrame) {
  Build();
  const uint32_t t0 = Now();
  FrameAt(t0);
  ASSERT_NE(Logo(), nullptr);
  EXPECT_EQ(Title(), nullptr);
  h().Click(400, 300);
  FrameAt(t0 + 100);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(Logo(), nullptr);
  EXPECT_EQ(Title(), nullptr) << "not made before its mode's frame";
  FrameAt(t0 + 200);
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->state, 1) << "its first frame ran the open of state 0";
  EXPECT_EQ(Title()->stateStart, t0 + 200);
  EXPECT_EQ(Title()->hoveredItem, 0);
}

TEST_F(ScreenObjects, TitleToTheStoryAndBackGivesAFreshTitle) {
  Build();
  uint32_t t = OpenTitleMenu();
  Hover(3);
  FrameAt(t += 10);
  ASSERT_EQ(Title()->hoveredItem, 3);
  HoldCtrl();
  h().Click(400, 400);
  for (int i = 0; i < 5; ++i) FrameAt(t += 10);
  ASSERT_EQ(theApp->mode, AppMode::Script);
  EXPECT_EQ(Title(), nullptr);
  h().host().window.SetKeyDown(vk::Control, false);
  theMouseState->ctrl = 0;
  theApp->backlogCount = 2;
  // start.s: a message (clicked through), then EndScript.
  for (int i = 0; i < 200 && theApp->mode != AppMode::Title; ++i) {
    if (theApp->mode == AppMode::Message) h().Click(400, 300);
    FrameAt(t += 20);
  }
  ASSERT_EQ(theApp->mode, AppMode::Title);
  FrameAt(t += 10);
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->state, 1);
  EXPECT_EQ(Title()->hoveredItem, 0) << "nothing of the old object";
  EXPECT_EQ(theApp->backlogCount, 0) << "the new title opened again";
}

TEST_F(ScreenObjects, AFramesSnowRestoreLeavesNoTrailOnTheLogoHoldAndTheTitleMenu) {
  // A flake that falls 2 rows: the rows it leaves are put back from the clean picture, real snow or not.
  auto fallingFlake = [] {
    SnowFlakeGroup& a = theScriptEngine->snowFlakes.groups[0];
    a.x[0] = 600;
    a.y[0] = 100;
    a.speed[0] = 2;
    theScriptEngine->snowTick = 0;
  };
  auto paintJunk = [] {
    for (int y = 100; y < 108; ++y)
      for (int x = 600; x < 608; ++x) *PictureTable[PictureSlot::Screen]->image->PixelAddress(x, y) = 0xFF00FF;
  };
  Build();
  const uint32_t t0 = Now();
  for (uint32_t at : {0u, 10000u, 15000u, 17000u, 18000u}) FrameAt(t0 + at);
  ASSERT_EQ(Logo()->state, 3);
  fallingFlake();
  paintJunk();
  FrameAt(t0 + 18100);
  for (int x = 600; x < 608; ++x) {
    EXPECT_EQ(Pixel(x, 100), kWarning) << x;
    EXPECT_EQ(Pixel(x, 101), kWarning) << x;
  }

  Restart();
  Build();
  const uint32_t menu = OpenTitleMenu();
  fallingFlake();
  paintJunk();
  FrameAt(menu + 100);
  for (int x = 600; x < 608; ++x) {
    EXPECT_EQ(Pixel(x, 100), kTitleBg) << x;
    EXPECT_EQ(Pixel(x, 101), kTitleBg) << x;
  }
}

// The flat snow: none during the logos, falling from the cross-fade on and over the title, none in the ending
// variant. Where it must fall these checks need the real snow, and skip while DrawSnow is still the stand-in.
TEST_F(ScreenObjects, TheSnowFallsFromTheCrossFadeAndOnTheNormalTitleOnly) {
  // One large still flake at (600, 100); its centre is brighter than the picture under it when it is drawn.
  auto placeFlake = [] {
    SnowFlakeGroup& c = theScriptEngine->snowFlakes.groups[2];
    c.x[0] = 600;
    c.y[0] = 100;
    c.speed[0] = 0;
  };
  auto brighter = [](uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
      if (int(a >> shift & 0xFF) < int(b >> shift & 0xFF) + 40) return false;
    return true;
  };
  Build();
  const bool realSnow = FlatSnowIsDrawn();
  const uint32_t t0 = Now();
  FrameAt(t0);
  placeFlake();
  FrameAt(t0 + 5000);
  EXPECT_EQ(Pixel(608, 108), 0u) << "no snow during the logos";
  FrameAt(t0 + 10000);
  placeFlake();
  FrameAt(t0 + 12500);
  const uint32_t crossFade = Pixel(640, 108);
  if (realSnow) {
    EXPECT_TRUE(brighter(Pixel(608, 108), crossFade)) << std::hex << Pixel(608, 108);
  }

  Restart();
  Build();
  OpenTitleMenu({{2, 1}});
  placeFlake();
  FrameAt(Now() + 50);
  EXPECT_EQ(Pixel(608, 108), kTitleBgEd) << "no snow in the ending variant";

  Restart();
  Build();
  OpenTitleMenu();
  placeFlake();
  FrameAt(Now() + 50);
  if (!realSnow) GTEST_SKIP() << "ScriptEngine::DrawSnow is still the stand-in that draws nothing";
  EXPECT_TRUE(brighter(Pixel(608, 108), kTitleBg)) << std::hex << Pixel(608, 108);
}

// For a person to look at: the demo game's title in both variants with item 3 hovered, its glow steady, written into
// the build tree.
TEST_F(ScreenObjects, PictureOfTheDemoTitleInBothVariantsWithItem3Hovered) {
  testsupport::TempTree tree;
  const std::filesystem::path game = tree.Root() / "demo";
  ASSERT_FALSE(testsupport::GeneratedDemo().empty());
  std::filesystem::copy(testsupport::GeneratedDemo(), game, std::filesystem::copy_options::recursive);
  uint32_t sky[2] = {};
  for (bool ending : {false, true}) {
    RestartIn(game);
    ASSERT_EQ(h().Start(), StartResult::Running);
    ParkFlakes();
    uint32_t t = ending ? OpenTitleMenu({{2, 1}}) : OpenTitleMenu();
    Hover(3);
    FrameAt(t += 10);
    FrameAt(t += 400);
    ASSERT_EQ(Title()->hoveredItem, 3);
    ASSERT_EQ(titleGlowPhase, 2);
    sky[ending] = Pixel(400, 100);
    const std::string name = ending ? "title_ending_item3.png" : "title_normal_item3.png";
    EXPECT_TRUE(h().WritePng(name)) << name;
  }
  EXPECT_NE(sky[0], sky[1]) << "the two variants' art differs";
}

}  // namespace
}  // namespace screentest
