// The system menu through the real program: its timeline over the manual clock, hover, the four items, the exit and
// confirmation panels, the cursor glide, return to the title and quit.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "scenario/script_engine.h"
#include "screen_sheets.h"
#include "screens/system_menu_screen.h"

namespace {

using namespace screentest;

constexpr AppMode kStory = AppMode::Unused7;  // a mode that runs nothing, standing for the story
constexpr uint32_t kScreenColour = 0x808080, kSnapshotColour = 0x406080;

class SystemMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSystemMenuSheets(h);
    WriteInterfaceSounds(h);
    h.host().dialogs.quiet = true;
    ASSERT_EQ(h.Start(), StartResult::Running);
    theSettings.cursorGlide = 0;
    h.MouseMove(10, 590);
    h.Frame();
    Open();
  }

  // The story's part: the snapshot and the return mode, then the menu's mode.
  void Open() {
    PictureTable[PictureSlot::Screen]->FillRect(0, 0, 800, 600, kScreenColour);
    delete ScreenSnapshot;
    ScreenSnapshot = FilledPicture(kSnapshotColour);
    theApp->returnMode = kStory;
    theApp->mode = AppMode::SystemMenu;
  }

  SystemMenuScreen* Menu() {
    return dynamic_cast<SystemMenuScreen*>(theApp->screens[static_cast<int>(AppMode::SystemMenu)]);
  }
  int State() { return Menu() != nullptr ? Menu()->state : -1; }
  uint32_t Px(int x, int y) { return h.ScreenPixel(x, y); }
  uint32_t Entry(int entry, int x, int y) { return PixelOf(PictureTable[entry], x, y); }

  // Frames of `ms` until the state is reached; false if it is not within `limit` frames.
  bool RunTo(int state, uint32_t ms = 20, int limit = 300) {
    for (int i = 0; i < limit && h.Running(); ++i) {
      if (State() == state) return true;
      h.Frame(ms);
    }
    return State() == state;
  }
  bool ClickAndRunTo(int x, int y, int state, int button = 1) {
    h.Click(x, y, button);
    return RunTo(state);
  }
  void ToExitPanel() {
    ASSERT_TRUE(RunTo(4));
    ASSERT_TRUE(ClickAndRunTo(760, 360, 13));
  }
  void ToConfirmPanel(int x, int y) {
    ToExitPanel();
    ASSERT_TRUE(ClickAndRunTo(x, y, 18));
  }

  mvtest::ShellHarness h;
};

TEST_F(SystemMenu, StripCornerLabelsAndSeparatorsArriveOnTheirTimeline) {
  h.Frame(150);  // open: the backdrop is the screen dimmed by the overlay
  ASSERT_EQ(State(), 1);
  const uint32_t backdrop = Entry(SystemMenuScreen::kMenuPicture, 400, 300);
  EXPECT_LT(backdrop & 0xFF, kScreenColour & 0xFF);
  h.Frame(150);  // 150 ms into the 300 ms fade: half-way between the screen and the backdrop
  EXPECT_LT(Px(400, 300) & 0xFF, kScreenColour & 0xFF);
  EXPECT_GT(Px(400, 300) & 0xFF, backdrop & 0xFF);
  h.Frame(100);  // 300 ms: the fade ends on the backdrop
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(Px(400, 300), backdrop);

  h.Frame(100);  // the slide at level 127: the strip shows its right 66 columns, faded; the corner comes in faded
  const uint32_t leftOfStrip = Px(10, 10), pastStrip = Px(100, 10), corner = Px(550, 360);
  EXPECT_FALSE(Near(leftOfStrip, backdrop, 4));
  EXPECT_FALSE(Near(leftOfStrip, kStrip, 4));
  EXPECT_EQ(pastStrip, backdrop) << "columns the strip has not reached show the backdrop";
  EXPECT_FALSE(Near(corner, backdrop, 4));
  EXPECT_EQ(Px(530, 340), backdrop);
  h.Frame(150);  // 200 ms: strip and corner settle into the menu picture
  ASSERT_EQ(State(), 3);
  EXPECT_TRUE(Near(Px(10, 10), kStrip));
  EXPECT_TRUE(Near(Px(600, 400), kCorner));
  EXPECT_TRUE(Near(Entry(SystemMenuScreen::kMenuPicture, 600, 400), kCorner));

  h.Frame(0);  // 150 ms into the items: labels half-faded 12 pixels right of their place; first separator far in
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const int y = 152 + 38 * k + 20;
    const uint32_t label = Px(680, y);
    EXPECT_FALSE(Near(label, LabelColour(k), 4));
    EXPECT_FALSE(Near(label, Entry(SystemMenuScreen::kMenuPicture, 680, y), 4));
    EXPECT_EQ(Px(658, y), Entry(SystemMenuScreen::kMenuPicture, 658, y)) << "the label has not reached its place";
  }
  EXPECT_FALSE(Near(Px(445, 229), backdrop, 4)) << "separator 1 is far in";
  EXPECT_FALSE(Near(Px(440, 229), backdrop, 4)) << "separator 1 has slid its whole 200 pixels, to x 440";
  EXPECT_EQ(Px(439, 229), backdrop) << "and no further";
  EXPECT_FALSE(Near(Px(645, 268), backdrop, 4)) << "separator 2 starts at 640";
  h.Frame(150);
  h.Frame(0);  // 300 ms: the items are in place
  ASSERT_EQ(State(), 4);
  for (int k = 1; k <= 5; ++k) EXPECT_TRUE(Near(Px(661, 152 + 38 * k + 5), LabelColour(k))) << k;
  for (int y : {228, 267, 307, 345}) EXPECT_TRUE(Near(Px(445, y + 1), kSeparator)) << y;
  h.WritePng("system_menu.png");
}

TEST_F(SystemMenu, CtrlHeldCompletesTheMenuInFourFrames) {
  h.KeyDown(vk::Control);
  for (int i = 0; i < 4; ++i) h.Frame(1);
  EXPECT_EQ(State(), 4);
  EXPECT_TRUE(Near(Px(661, 195), LabelColour(1)));
  h.KeyUp(vk::Control);
}

TEST_F(SystemMenu, HoverMarkerSlidesInAndLeavesNothingBehind) {
  ASSERT_TRUE(RunTo(4));
  const int y1 = 152 + 38;
  h.MouseMove(760, 210);
  h.Frame(150);
  ASSERT_EQ(Menu()->hoveredItem, 1);
  EXPECT_NE(effectChannels[2], nullptr) << "the hover sound took slot 2";
  const uint32_t lit = Px(661, y1 + 5);
  EXPECT_GT(lit & 0xFF, LabelColour(1) & 0xFF) << "the glow is added onto the label";
  h.Frame(150);  // half-way: the marker is 6 pixels right of its place, half-faded
  EXPECT_FALSE(Near(Px(487, y1 + 5), Entry(SystemMenuScreen::kMenuPicture, 487, y1 + 5), 4));
  EXPECT_EQ(Px(481, y1 + 5), Entry(SystemMenuScreen::kMenuPicture, 481, y1 + 5));
  h.Frame(10);
  h.Frame(0);  // steady
  EXPECT_TRUE(Near(Px(481, y1 + 5), MarkerColour(1)));

  h.MouseMove(100, 100);  // leaving the item: marker and glow go, and no marker is drawn for "no item"
  h.Frame(20);
  h.Frame(20);
  EXPECT_EQ(Menu()->hoveredItem, 0);
  for (auto [x, y] : {std::pair{481, y1 + 5}, {661, y1 + 5}, {481, 155}, {600, 160}}) {
    EXPECT_EQ(Px(x, y), Entry(SystemMenuScreen::kMenuPicture, x, y)) << x << "," << y;
  }
  EXPECT_EQ(Menu()->glowPhase, 0);
}

TEST_F(SystemMenu, RightClickFadesBackToTheReturnModeButPanelsIgnoreIt) {
  ASSERT_TRUE(RunTo(4));
  h.Click(300, 300, 2);
  h.Frame(250);
  ASSERT_EQ(State(), 5);
  h.Frame(0);
  EXPECT_EQ(theApp->mode, AppMode::SystemMenu) << "half-way through the 500 ms fade";
  h.Frame(250);
  h.Frame(0);
  EXPECT_EQ(State(), 6);
  EXPECT_EQ(Px(300, 300), kSnapshotColour);
  h.Frame(0);
  EXPECT_EQ(theApp->mode, kStory);

  Open();
  ToExitPanel();
  h.Click(100, 500, 2);
  h.Frames(5, 20);
  EXPECT_EQ(State(), 13);
  ASSERT_TRUE(ClickAndRunTo(400, 250, 18));
  h.Click(100, 500, 2);
  h.Frames(5, 20);
  EXPECT_EQ(State(), 18);
}

TEST_F(SystemMenu, CancelInEitherPanelReturnsToTheStory) {
  struct Case {
    const char* name;
    int exitX, exitY;        // the exit-panel button
    int confirmX, confirmY;  // the confirmation button, or 0
  };
  const Case cases[] = {{"exit panel cancel", 540, 330, 0, 0}, {"confirmation cancel", 400, 250, 450, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    ToExitPanel();
    h.Click(c.exitX, c.exitY);
    if (c.confirmX != 0) {
      ASSERT_TRUE(RunTo(18));
      h.Click(c.confirmX, c.confirmY);
    }
    ASSERT_TRUE(RunTo(5));
    EXPECT_EQ(PictureTable[SystemMenuScreen::kExitBackdrop], nullptr) << "the exit stage's pictures are freed";
    for (int i = 0; i < 60 && theApp->mode == AppMode::SystemMenu; ++i) h.Frame(20);
    EXPECT_EQ(theApp->mode, kStory);
    EXPECT_EQ(Px(400, 300), kSnapshotColour);
  }
}

TEST_F(SystemMenu, ItemsOneToFourSwitchWithoutAFade) {
  const std::pair<int, AppMode> items[] = {
      {1, AppMode::Save}, {2, AppMode::Load}, {3, AppMode::Backlog}, {4, AppMode::Settings}};
  for (auto [item, mode] : items) {
    SCOPED_TRACE(item);
    Open();
    theScriptEngine->openedInGame = 0;
    ASSERT_TRUE(RunTo(4));
    const plat::Rect r = Menu()->itemRects[item - 1];
    h.Click(r.left + 5, r.top + 5);
    h.Frame(0);  // the click
    EXPECT_NE(effectChannels[2], nullptr);
    h.Frame(0);  // acted on, with no time passing
    EXPECT_EQ(theApp->mode, mode);
    EXPECT_EQ(theScriptEngine->openedInGame, 1);
    EXPECT_NE(PictureTable[SystemMenuScreen::kItemParts], nullptr) << "the item parts stay loaded";
    EXPECT_EQ(PictureTable[SystemMenuScreen::kMenuPicture], nullptr);
    theApp->mode = kStory;
    h.Frame(0);
  }
}

TEST_F(SystemMenu, TheCursorGlidesOntoItemOneReturnToTitleAndOk) {
  theSettings.cursorGlide = 1;
  auto& warps = h.host().window.Warps();
  // Each glide starts where the cursor is when it begins and, in 1 ms frames (the menu's frames sleep 1 ms), ends on
  // its target.
  auto glide = [&](int nextState, std::pair<int, int> from, std::pair<int, int> to) {
    const size_t before = warps.size();
    ASSERT_TRUE(RunTo(22, 0, 3000));
    ASSERT_TRUE(RunTo(nextState, 0, 400));
    ASSERT_GT(warps.size(), before + 140) << "the glide ran its 150 ms";
    EXPECT_EQ(warps[before], from);
    EXPECT_EQ(warps.back(), to);
  };
  h.MouseMove(730, 180);
  glide(4, {730, 180}, {759, 202});
  h.Click(760, 360);
  h.Frame(1);
  ASSERT_TRUE(RunTo(12, 1, 3000));
  h.MouseMove(380, 240);
  glide(13, {380, 240}, {397, 252});
  h.Click(400, 250);
  h.Frame(1);
  ASSERT_TRUE(RunTo(17, 1, 3000));
  h.MouseMove(320, 290);
  glide(18, {320, 290}, {337, 307});
}

TEST_F(SystemMenu, ReturnToTitleStopsTheAmbientLoop) {
  std::strcpy(theApp->loopSoundName, "amb_rain.ogg");
  effectChannels[1] = new SeChannel();
  ToConfirmPanel(400, 250);
  EXPECT_EQ(PixelOf(PictureTable[SystemMenuScreen::kConfirmPanel], 5, 5), kConfirmTitle);
  h.WritePng("system_menu_exit_panel.png");
  h.Click(330, 300);
  for (int i = 0; i < 60 && theApp->mode == AppMode::SystemMenu; ++i) h.Frame(20);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  EXPECT_EQ(effectChannels[1], nullptr);
  EXPECT_EQ(theApp->loopSoundName[0], '\0');
  for (int i = SystemMenuScreen::kMenuPicture; i <= SystemMenuScreen::kExitCancel; ++i) {
    EXPECT_EQ(PictureTable[i], nullptr) << i;
  }
}

TEST_F(SystemMenu, QuitEndsTheRunWithSettingsWrittenAndNoBox) {
  ToConfirmPanel(400, 300);
  EXPECT_EQ(PixelOf(PictureTable[SystemMenuScreen::kConfirmPanel], 5, 5), kConfirmQuit);
  h.Click(330, 300);
  for (int i = 0; i < 60 && h.Running(); ++i) h.Frame(20);
  EXPECT_FALSE(h.Running());
  for (const auto& box : h.Boxes()) ADD_FAILURE() << "box: " << box.captionUtf8 << ": " << box.textUtf8;
  auto settings = h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->size(), 63046u);
}

// A frame stalled for a second in each animated panel state ends that state cleanly.
TEST_F(SystemMenu, ASecondLongStallEndsEachPanelAnimation) {
  struct Case {
    int state, next;
    int exitX, exitY, confirmX, confirmY;
  };
  const Case cases[] = {
      {12, 13, 0, 0, 0, 0}, {14, 15, 400, 250, 0, 0}, {17, 18, 400, 250, 0, 0}, {19, 20, 400, 250, 450, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Open();
    ASSERT_TRUE(RunTo(4));
    h.Click(760, 360);
    if (c.exitX != 0) {
      ASSERT_TRUE(RunTo(13));
      h.Click(c.exitX, c.exitY);
    }
    if (c.confirmX != 0) {
      ASSERT_TRUE(RunTo(18));
      h.Click(c.confirmX, c.confirmY);
    }
    ASSERT_TRUE(RunTo(c.state, 1, 3000));
    h.Frame(0);
    h.Frame(1000);
    h.Frame(0);
    EXPECT_NE(State(), c.state);
    EXPECT_TRUE(State() == c.next || State() == c.next + 1 || State() == 5) << int(State());
    for (int i = 0; i < 200 && theApp->mode == AppMode::SystemMenu; ++i) h.Frame(20);
    theApp->mode = kStory;
    h.Frame(0);
  }
}

}  // namespace
