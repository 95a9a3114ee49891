// The logo screen through the real program: the logos' weights and slide, the last frame laid into entry 0, the
// warning text in, held and out, and the ways out of it.
#include "screens/screen_fixture.h"

namespace screentest {
namespace {

using LogoScreenTest = ScreenTest;

TEST_F(LogoScreenTest, RunsItsTimelineFromTheLogosToTheTitle) {
  Build();
  const uint32_t t0 = Now();
  FrameAt(t0);  // loads, starts the logos
  ASSERT_NE(Logo(), nullptr);
  EXPECT_EQ(Logo()->state, 1);
  for (int entry : {1, 2, 3, 5, 6}) EXPECT_NE(PictureTable[entry], nullptr) << entry;

  struct Check {
    const char* what;
    uint32_t at;  // ms after the load
    int state, logosDone;
    int x, y;
    uint32_t colour;  // on the screen, or in the picture entry `entry`
    int entry = -1;
  };
  // Logo 2 sits at (0, 80 - p) with its column 100 at x 60 + p; logo 1 at (240, 170) over it, both at weight L.
  const uint32_t blue127 = Mix(kLogo2, 0, 127), blue254 = Mix(kLogo2, 0, 254);
  const Check checks[] = {
      {"logos at 2.5 s: weight 127, p 10", 2500, 1, 0, 5, 70, blue127},
      {"logo 2's top edge at 80 - p", 2500, 1, 0, 5, 69, 0},
      {"its content drifts right", 2500, 1, 0, 70, 300, Mix(kLogo2Marker, 0, 127)},
      {"logo 1 over logo 2", 2500, 1, 0, 250, 180, Mix(kLogo1, blue127, 127)},
      {"weight held at 254 from 5 s, p 30", 7500, 1, 0, 5, 50, blue254},
      {"marker at 60 + 30", 7500, 1, 0, 90, 300, Mix(kLogo2Marker, 0, 254)},
      {"the screen right of the logos untouched", 7500, 1, 0, 700, 300, 0},
      {"p 40: the last frame goes into entry 0", 10000, 1, 1, 100, 300, Mix(kLogo2Marker, 0, 254), 0},
      {"entry 0: logo 2 whole at (0, 40)", 10000, 1, 1, 5, 39, 0, 0},
      {"entry 0: logo 1", 10000, 1, 1, 300, 200, Mix(kLogo1, blue254, 254), 0},
      {"the screen keeps the frame before", 10000, 1, 1, 90, 300, Mix(kLogo2Marker, 0, 254)},
      {"cross-fade half-way", 12500, 1, 1, 700, 300, Mix(kWarning, 0, 127)},
      {"cross-fade ends on the warning", 15000, 2, 1, 700, 300, kWarning},
      {"warning text half in", 16000, 2, 1, 200, 210, Mix(kWarningText, kWarning, 127)},
      {"text laid into entry 3", 17000, 3, 1, 200, 210, kWarningText},
      {"entry 3 holds it", 17000, 3, 1, 200, 210, kWarningText, 3},
      {"entry 1 stays plain", 17000, 3, 1, 200, 210, kWarning, 1},
      {"held for 3000 ms", 20000, 3, 1, 200, 210, kWarningText},
      {"more than 3000 ms: out", 20001, 4, 1, 200, 210, kWarningText},
      {"text half out", 20501, 4, 1, 200, 210, Mix(kWarningText, kWarning, 128)},
      {"text out", 21001, 5, 1, 200, 210, kWarning},
  };
  uint32_t last = 0;
  for (const Check& c : checks) {
    SCOPED_TRACE(c.what);
    if (c.at != last) FrameAt(t0 + c.at);
    last = c.at;
    ASSERT_NE(Logo(), nullptr);
    EXPECT_EQ(Logo()->state, c.state);
    EXPECT_EQ(Logo()->logosDone, c.logosDone);
    const uint32_t got =
        c.entry >= 0 ? *PictureTable[c.entry]->image->PixelAddress(c.x, c.y) & 0xFFFFFF : Pixel(c.x, c.y);
    EXPECT_TRUE(Near(got, c.colour)) << std::hex << got << " vs " << c.colour;
    if (c.at == 10000) {
      EXPECT_EQ(Logo()->stateStart, t0 + 10000);
    }
  }
  EXPECT_EQ(theScriptEngine->screenLevel, 255);
  FrameAt(t0 + 21002);
  EXPECT_EQ(theApp->mode, AppMode::Title);
  for (int entry = 1; entry <= 6; ++entry) EXPECT_EQ(PictureTable[entry], nullptr) << entry;
  EXPECT_NE(PictureTable[0], nullptr) << "entry 0 stays for the title to fade from";
}

// A click, Ctrl or skip-waits in any state: the title in the next frame, entries 1-6 freed.
TEST_F(LogoScreenTest, AClickCtrlOrSkipWaitsInEachStateGoesToTheTitle) {
  enum How { Click, Ctrl, SkipWaits };
  struct Stop {
    uint32_t at;  // ms after the load; 0: before the first frame
    int state;
  };
  const Stop stops[] = {{0, 0}, {1000, 1}, {12000, 1}, {16000, 2}, {18000, 3}, {20500, 4}};
  for (How how : {Click, Ctrl, SkipWaits}) {
    for (const Stop& stop : stops) {
      SCOPED_TRACE(testing::Message() << "how " << how << " in state " << stop.state << " at " << stop.at);
      Restart();
      Build();
      const uint32_t t0 = Now();
      if (stop.at > 0) {
        FrameAt(t0);
        for (uint32_t at : {10000u, 15000u, 17000u, 20001u}) {
          if (at < stop.at) FrameAt(t0 + at);
        }
        FrameAt(t0 + stop.at);
        ASSERT_NE(Logo(), nullptr);
        ASSERT_EQ(Logo()->state, stop.state);
      }
      switch (how) {
        case Click:
          h().Click(400, 300);
          break;
        case Ctrl:
          HoldCtrl();
          break;
        case SkipWaits:
          theScriptEngine->skipWaits = 1;
          break;
      }
      FrameAt(t0 + stop.at + 5);
      EXPECT_EQ(theApp->mode, AppMode::Title);
      EXPECT_EQ(theApp->screens[uint8_t(AppMode::Logo)], nullptr) << "released at the end of its frame";
      for (int entry = 1; entry <= 6; ++entry) EXPECT_EQ(PictureTable[entry], nullptr) << entry;
      EXPECT_EQ(theMouseState->left, 0) << "the click is consumed";
      FrameAt(t0 + stop.at + 10);
      ASSERT_NE(Title(), nullptr);
      EXPECT_EQ(Title()->state, 1) << "the title opened in the next frame";
      theScriptEngine->skipWaits = 0;
    }
  }
}

TEST_F(LogoScreenTest, SkipWaitsFromTheSettingsEndsTheFirstFrameLoadingNothing) {
  Build();
  theScriptEngine->skipWaits = 1;  // as copied from the settings at window creation
  FrameAt(Now());
  EXPECT_EQ(theApp->mode, AppMode::Title);
  for (int entry = 1; entry <= 6; ++entry) EXPECT_EQ(PictureTable[entry], nullptr) << entry;
  EXPECT_EQ(Pixel(400, 300), 0u) << "nothing was drawn";
}

}  // namespace
}  // namespace screentest
