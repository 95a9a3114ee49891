// The staff roll on the manual clock with a row-coded credits strip: where the strip stands at chosen times, the
// whole run's timing with and without music, the skip rules and what a skip leaves playing.
#include "screens/staff_roll_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_buffer.h"
#include "engine/sound/sound_channel.h"
#include "scenario/script_engine.h"
#include "screen_fixtures.h"
#include "support/png_writer.h"
#include "support/shell_harness.h"

namespace {

constexpr uint32_t kBackground = 0x203040;

// Strip row r as a colour: red 0x10 + r / 256, green r % 256, blue 0x80 (never the key colour).
uint32_t RowColour(int row) { return uint32_t(0x10 + (row >> 8)) << 16 | uint32_t(row & 0xFF) << 8 | 0x80; }

struct StaffRoll {
  explicit StaffRoll(uint8_t endingSeen = 0, bool bgmOff = false) {
    h.WriteGameFile("system/staff_roll_bg.bmp", bmptest::MakeBmp24(800, 600, [](int, int) { return kBackground; }));
    h.WriteGameFile("system/staff_roll_font.bmp",
                    screentest::MakeBmp32(160, 1622, [](int, int y) { return 0xFF000000u | RowColour(y); }));
    screentest::WriteTone(h.GameDir() / "bgm" / "ama22.ogg", 440, 300);
    EXPECT_EQ(h.Start(), StartResult::Running);
    theSettings.endingSeen[0] = endingSeen & 1;
    theSettings.endingSeen[1] = endingSeen >> 1 & 1;
    theSettings.bgmOff = bgmOff ? 1 : 0;
    theApp->mode = AppMode::StaffRoll;
  }
  StaffRollScreen* Roll() const {
    return static_cast<StaffRollScreen*>(theApp->screens[static_cast<int>(AppMode::StaffRoll)]);
  }
  uint32_t Now() { return h.host().clock.NowMs(); }
  // Frames of 10 ms until the roll is in `state`; the time it entered it, or 0 if it never did.
  uint32_t RunUntilState(uint8_t state, int limit = 20000) {
    for (int n = 0; n < limit; ++n) {
      if (Roll() != nullptr && Roll()->state == state) return Now();
      if (!h.Frame(10) || theApp->mode != AppMode::StaffRoll) return 0;
    }
    return 0;
  }
  mvtest::ShellHarness h;
};

// The strip row shown at (x, y), or -1 when the pixel is the background.
int RowAt(const mvtest::ShellHarness& h, int x, int y) {
  const uint32_t p = h.ScreenPixel(x, y);
  if (p == kBackground) return -1;
  const int row = int((p >> 16) - 0x10) << 8 | int(p >> 8 & 0xFF);
  return (p & 0xFF) == 0x80 && RowColour(row) == p ? row : -2;
}

TEST(StaffRoll, TheStripStandsWhereTheScrollTimePutsIt) {
  StaffRoll s;
  ASSERT_NE(s.RunUntilState(2), 0u);
  // The scroll's clock started in the frame that ended the fade-in.
  const uint32_t start = s.Roll()->stateStart;
  struct Case {
    uint32_t t;
    int firstY;    // the first screen row showing the strip, -1 for none
    int firstRow;  // the strip row there
    int lastY;     // the last screen row showing the strip
  };
  const Case cases[] = {
      {0, -1, 0, -1},         // p 0: no rows yet
      {27000, 1, 0, 599},     // p 599: rows 0-598 from y 1
      {73000, 0, 1022, 599},  // p 1622: rows 1022-1621 from y 0
      {99999, 0, 1621, 0},    // p 2221: row 1621 alone
      {100000, -1, 0, -1},    // p 2222: the end, the column is the background again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    s.h.host().clock.Set(start + c.t);
    s.h.Frame(0);
    for (int x : {320, 400, 479}) {
      for (int y = 0; y < 600; ++y) {
        const bool strip = c.firstY >= 0 && y >= c.firstY && y <= c.lastY;
        const int expected = strip ? c.firstRow + (y - c.firstY) : -1;
        ASSERT_EQ(RowAt(s.h, x, y), expected) << "x " << x << " y " << y;
      }
      EXPECT_EQ(RowAt(s.h, 319, 300), -1);
      EXPECT_EQ(RowAt(s.h, 480, 300), -1);
    }
    if (c.t == 27000) mvtest::WritePng("staff_roll_scroll.png", s.h.host().window.Image(), 800, 600);
  }
  EXPECT_EQ(s.Roll()->state, 3);
}

TEST(StaffRoll, RunsItsStepsOnTimeWithOrWithoutMusicAndFadesTheMusicAfterTheScroll) {
  // Frames are 10 ms plus the 1 ms every screen frame sleeps: a step ends in the first frame past its time.
  constexpr uint32_t kFrame = 11;
  for (bool bgmOff : {false, true}) {
    SCOPED_TRACE(bgmOff ? "music off" : "music on");
    StaffRoll s(0, bgmOff);
    s.h.Frame(0);  // the start
    const uint32_t t0 = s.Roll()->stateStart;
    EXPECT_EQ(theScriptEngine->currentBgmName, "ama22.ogg");
    EXPECT_EQ(musicChannel != nullptr, !bgmOff);
    ASSERT_NE(s.RunUntilState(1), 0u);
    const uint32_t fadeIn = s.Roll()->stateStart, pauses = fadeIn - t0;
    EXPECT_GE(pauses, 2000u);
    EXPECT_LE(pauses, 2000u + 2 * kFrame);
    ASSERT_NE(s.RunUntilState(2), 0u);
    const uint32_t scroll = s.Roll()->stateStart;
    EXPECT_GE(scroll - fadeIn, 1000u);
    EXPECT_LE(scroll - fadeIn, 1000u + kFrame);
    ASSERT_NE(s.RunUntilState(3), 0u);
    const uint32_t wait = s.Roll()->stateStart;
    EXPECT_GE(wait - scroll, 100000u);
    EXPECT_LE(wait - scroll, 100000u + kFrame);
    EXPECT_EQ(theScriptEngine->bgmPlaying, 0);
    if (!bgmOff) {
      ASSERT_NE(musicChannel, nullptr);
      ASSERT_NE(musicChannel->Buffer(), nullptr);
      s.h.Frames(150, 10);  // half the music's 3500 ms fade-out: its volume is on the way down
      EXPECT_LT(musicChannel->Buffer()->GetVolume(), VolumeToHundredthsDb(theSettings.bgmVolume));
    }
    ASSERT_NE(s.RunUntilState(4), 0u);
    const uint32_t fadeOut = s.Roll()->stateStart;
    EXPECT_GE(fadeOut - wait, 3500u);
    EXPECT_LE(fadeOut - wait, 3500u + kFrame);
    EXPECT_EQ(musicChannel, nullptr);
    EXPECT_TRUE(theScriptEngine->currentBgmName.empty());
    for (int n = 0; n < 400 && theApp->mode == AppMode::StaffRoll; ++n) s.h.Frame(10);
    EXPECT_EQ(theApp->mode, AppMode::Script);
    EXPECT_GE(s.Now() - fadeOut, 3000u);
    EXPECT_LE(s.Now() - fadeOut, 3000u + 2 * kFrame);  // Now() is read after the last frame's 10 ms
    EXPECT_EQ(s.h.ScreenPixel(400, 300), 0u);
    EXPECT_EQ(s.h.ScreenPixel(100, 100), 0u);
  }
}

TEST(StaffRoll, SkipsOnlyOnceAnEndingIsSeenAndALeftClickShortensOnlyTheLastWait) {
  enum Input { Right, Ctrl, Left };
  struct Case {
    uint8_t endingSeen;  // bit 0: the first ending, bit 1: the second
    Input input;
    uint8_t state;  // the state in which the input comes
    bool skips;     // the roll ends on black in that frame
    bool endsWait;  // the last wait ends in that frame
  };
  const Case cases[] = {
      {0, Right, 6, false, false}, {0, Ctrl, 6, false, false}, {0, Right, 2, false, false}, {0, Ctrl, 2, false, false},
      {0, Left, 2, false, false},  {0, Left, 3, false, true},  {1, Right, 6, true, false},  {2, Right, 2, true, false},
      {1, Ctrl, 2, true, false},   {2, Ctrl, 1, true, false},  {3, Right, 3, true, false},  {1, Left, 2, false, false},
      {2, Left, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ending " << int(c.endingSeen) << " input " << c.input << " state "
                                    << int(c.state));
    StaffRoll s(c.endingSeen);
    ASSERT_NE(s.RunUntilState(c.state), 0u);
    s.h.Frame(10);  // one frame into the state
    const uint8_t before = s.Roll()->state;
    theMouseState->right = c.input == Right;
    theMouseState->ctrl = c.input == Ctrl;
    theMouseState->left = c.input == Left;
    theApp->RunFrame();
    if (c.skips) {
      EXPECT_EQ(theApp->mode, AppMode::Script);
      EXPECT_EQ(s.h.ScreenPixel(400, 300), 0u);
      EXPECT_EQ(theMouseState->right, 0);
      EXPECT_EQ(theMouseState->ctrl, 0);
      // The music plays on over the black screen until the script changes it.
      EXPECT_NE(musicChannel, nullptr);
      EXPECT_EQ(theScriptEngine->currentBgmName, "ama22.ogg");
      EXPECT_STREQ(theApp->bgmName, "ama22.ogg");
    } else {
      EXPECT_EQ(theApp->mode, AppMode::StaffRoll);
      EXPECT_EQ(s.Roll()->state, c.endsWait ? 4 : before);
    }
  }
}

TEST(StaffRoll, CtrlShortensNeitherTheFadeInNorTheScroll) {
  StaffRoll s;
  ASSERT_NE(s.RunUntilState(1), 0u);
  const uint32_t fadeIn = s.Roll()->stateStart;
  auto holdCtrl = [&s](uint8_t state) {
    while (s.Roll()->state == state) {
      theMouseState->ctrl = 1;
      s.h.Frame(10);
    }
  };
  holdCtrl(1);
  const uint32_t scroll = s.Roll()->stateStart;
  EXPECT_GE(scroll - fadeIn, 1000u);
  EXPECT_LE(scroll - fadeIn, 1011u);
  EXPECT_EQ(theMouseState->ctrl, 0);  // cleared at the end of the fade-in
  holdCtrl(2);
  EXPECT_GE(s.Roll()->stateStart - scroll, 100000u);
  EXPECT_LE(s.Roll()->stateStart - scroll, 100011u);
}

TEST(StaffRoll, AStalledFrameEndsTheScrollInsteadOfWrapping) {
  StaffRoll s;
  ASSERT_NE(s.RunUntilState(2), 0u);
  // A modal box held the frame for a long time: after 2,000 s, t x 2222 no longer fits 32 bits.
  s.h.host().clock.Set(s.Roll()->stateStart + 2'000'000u);
  s.h.Frame(0);
  EXPECT_EQ(s.Roll()->state, 3);
  for (int y : {0, 300, 599}) EXPECT_EQ(RowAt(s.h, 400, y), -1) << y;
}

}  // namespace
