// The quake, pan and wait modes in the running program: phases, flashes, waves, window shakes, overlay kinds, eased
// pans with their blends and end states, waits, skips, empty durations and damaged operands.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/sine_table.h"
#include "story_effects_support.h"

namespace {

using namespace storyfx;

class QuakeMode : public StoryEffects {
 protected:
  // Quake frames sleep 1 ms after the handler, so a pass advanced by 20 ms moves the clock by 21.
  void StartQuake(uint8_t kind, int32_t duration) {
    engine->type = kind;
    engine->duration = duration;
    Enter(AppMode::Quake);
    h.Frame(20);  // set-up
  }
};

// A 400 ms diagonal quake: phases of a little over 96 ms move the stage by (-16, -16), (16, 16), (16, -16), (-16, 16).
TEST_F(QuakeMode, ADiagonalQuakeStepsThroughItsFourPhases) {
  StartQuake(0, 400);
  struct Row {
    uint32_t at;        // ms since the set-up
    Decoded at100_100;  // what the screen shows at (100, 100)
  };
  const Row rows[] = {{21, {kStageId, 116, 116}}, {84, {kStageId, 116, 116}}, {105, {kStageId, 84, 84}},
                      {189, {kStageId, 84, 84}},  {210, {kStageId, 84, 116}}, {294, {kStageId, 84, 116}},
                      {315, {kStageId, 116, 84}}, {399, {kStageId, 116, 84}}};
  uint32_t at = 21;
  for (const Row& row : rows) {
    while (at < row.at) {
      h.Frame(20);
      at += 21;
    }
    SCOPED_TRACE(row.at);
    h.Frame(20);
    at += 21;
    EXPECT_EQ(At(Screen(), 100, 100), row.at100_100);
  }
  // 420 ms: the time is over and nothing is drawn; the next pass ends with the stage copy and hands back.
  h.Frame(20);
  EXPECT_EQ(Mode(), AppMode::Quake);
  EXPECT_EQ(At(Screen(), 100, 100), (Decoded{kStageId, 116, 84}));
  h.Frame(20);
  EXPECT_EQ(Mode(), AppMode::Script);
  EXPECT_TRUE(IsNamed(Screen(), kStageId));
  EXPECT_EQ(Frame(), nullptr);
}

TEST_F(QuakeMode, FlashesAlternateTheirColourWithTheStage) {
  struct Case {
    uint8_t kind;
    uint32_t colour;
  };
  // 10 and 12 flash a picture nothing was drawn into: black.
  const Case cases[] = {{3, 0xFFFFFF}, {4, 0xAE0000}, {5, 0x00C0FF}, {10, 0x000000}, {12, 0x000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    FillNamed(Screen(), kScreenId);
    StartQuake(c.kind, 300);
    EXPECT_TRUE((c.kind >= 10) ? IsNamed(Screen(), kScreenId) : IsNamed(Screen(), kBackUpId));
    h.Frame(20);  // 21 ms: phase 0
    EXPECT_EQ(Pixel(Screen(), 400, 300), c.colour);
    h.Frames(5, 20);  // 126 ms: phase 1
    EXPECT_TRUE(IsNamed(Screen(), kStageId));
    h.Frames(6, 20);  // 252 ms: phase 0 again
    EXPECT_EQ(Pixel(Screen(), 10, 10), c.colour);
    EXPECT_GT(FramesToScript(10, 20), 0);
    EXPECT_TRUE(IsNamed(Screen(), kStageId));
    EXPECT_EQ(Frame(), nullptr);
  }
}

// Raster waves: the amplitude grows over the first fifth of the time, and every row is the stage row the sines
// name, shifted as they say.
TEST_F(QuakeMode, WavesGrowToFullAmplitudeInAFifthOfTheTime) {
  for (uint8_t kind : {7, 8, 9}) {
    SCOPED_TRACE(int(kind));
    FillNamed(Screen(), kScreenId);
    StartQuake(kind, 1000);
    EXPECT_TRUE(IsNamed(Screen(), kStageId)) << "the set-up shows the stage";
    const int d = 1000 / 5 + 1;
    for (int frame = 0; frame < 14; ++frame) {
      const uint32_t elapsed = Now() - engine->stepStart;
      const int32_t counter = engine->duration;
      h.Frame(20);
      const int amplitude = std::min<int>(32, int(elapsed * 32 / d));
      const int amplitude2 = std::min<int>(24, int(elapsed * 24 / d));
      ASSERT_EQ(engine->waveAmplitude, amplitude);
      if (kind == 9) {
        ASSERT_EQ(engine->waveAmplitude2, amplitude2);
      }
      if (elapsed >= uint32_t(d)) {
        ASSERT_EQ(amplitude, 32);
      }
      ASSERT_EQ(engine->duration, counter + (kind == 8 ? 3 : 2)) << "the phase advances per frame";
      for (int y : {1, 45, 300, 599}) {
        const int shift = kind == 8 ? 0 : int(SinDeg(counter + y) * amplitude);
        int row = y;
        if (kind == 8) row = y + int(SinDeg(counter + y) * amplitude);
        if (kind == 9) row = y + int(SinDeg(counter - y + 600) * amplitude2);
        if (row <= 0 || row >= 600) continue;
        ASSERT_EQ(At(Screen(), 400, y), (Decoded{kStageId, 400 - shift, row})) << "row " << y;
      }
    }
    EXPECT_GT(FramesToScript(60, 20), 0);
    EXPECT_TRUE(IsNamed(Screen(), kStageId));
  }
}

TEST_F(QuakeMode, OverlayKindsLeaveTheirFlagAndABlackOverlayBehind) {
  for (uint8_t kind : {11, 13}) {
    SCOPED_TRACE(int(kind));
    Replace(PictureTable[31], NamedPicture(kPanId));
    StartQuake(kind, 500);
    EXPECT_EQ(engine->overlayEffect, kind == 11 ? 1 : 2);
    ASSERT_NE(PictureTable[31], nullptr);
    EXPECT_EQ(Pixel(PictureTable[31], 5, 5), 0u);
    h.Frame(20);  // the overlay is copied and the mode ends at once
    EXPECT_EQ(FramesToScript(3, 20), 1);
    ASSERT_NE(Frame(), nullptr) << "the overlay kinds keep the stage being built";
    EXPECT_EQ(Pixel(Frame(), 400, 300), 0u);
    EXPECT_TRUE(IsNamed(Screen(), kScreenId));
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
  }
}

// The window shakes move the skin between its places and restore the stage under it; the end puts it at rest.
TEST_F(QuakeMode, WindowShakesMoveTheSkinAndRestoreTheStage) {
  Replace(EnginePictures.windowSkin, NamedPicture(kSkinId, 783, 171));
  for (int y = 0; y < 171; ++y)
    for (int x = 0; x < 783; ++x) *EnginePictures.windowSkin->image->PixelAddress(x, y) |= 0xFF000000u;
  struct Case {
    uint8_t kind;
    int places[4][2];
  };
  const Case cases[] = {{6, {{9, 421}, {9, 429}, {9, 437}, {9, 429}}},
                        {14, {{1, 429}, {9, 429}, {17, 429}, {9, 429}}},
                        {15, {{1, 421}, {17, 437}, {17, 421}, {1, 437}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    FillNamed(Screen(), kStageId);
    StartQuake(c.kind, 1000);
    EXPECT_EQ(theApp->dirtyRect.top, c.kind == 14 ? 429 : 421);
    for (int phase = 0; phase < 4; ++phase) {
      h.Frame(20);
      const int x = c.places[phase][0], y = c.places[phase][1];
      EXPECT_EQ(At(Screen(), x + 100, y + 50), (Decoded{kSkinId, 100, 50})) << "phase " << phase;
      EXPECT_EQ(At(Screen(), x, y), (Decoded{kSkinId, 0, 0}));
      if (y > 421) {
        EXPECT_EQ(At(Screen(), x + 100, y - 1), (Decoded{kStageId, x + 100, y - 1}));
      }
      h.Frames(4, 20);
    }
    h.KeyDown(vk::Control);
    EXPECT_EQ(FramesToScript(3, 20), 2);
    h.KeyUp(vk::Control);
    EXPECT_EQ(At(Screen(), 109, 479), (Decoded{kSkinId, 100, 50}));
    EXPECT_EQ(At(Screen(), 100, 425), (Decoded{kStageId, 100, 425}));
  }
}

// Ctrl and the screen-effect setting end a quake; the skip-waits setting does not. Durations of 0 or less end at once.
TEST_F(QuakeMode, SkipsAndEmptyDurations) {
  struct Case {
    const char* name;
    int32_t duration;
    bool ctrl, skipWaits, skipEffects;
    int frames;  // passes after the set-up until the script has the frame
  };
  const Case cases[] = {{"ctrl", 400, true, false, false, 2},
                        {"screen-effect setting", 400, false, false, true, 2},
                        {"skip-waits setting is not read", 400, false, true, false, 21},
                        {"duration 0", 0, false, false, false, 2},
                        {"negative duration", -1, false, false, false, 2},
                        {"kind above 15 waits for its time", 100, false, false, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->skipWaits = c.skipWaits;
    theSettings.skipScreenEffects = c.skipEffects;
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    StartQuake(c.frames == 6 ? 77 : 0, c.duration);
    if (c.ctrl) h.KeyDown(vk::Control);
    EXPECT_EQ(FramesToScript(40, 20), c.frames);
    if (c.ctrl) h.KeyUp(vk::Control);
    engine->skipWaits = 0;
    theSettings.skipScreenEffects = 0;
  }
}

class PanMode : public StoryEffects {
 protected:
  void StartPan(uint8_t picture, uint8_t easing, uint8_t blend, int16_t fromX, int16_t toX, uint32_t time) {
    engine->index = picture;
    engine->type = easing;
    engine->panBlend = blend;
    engine->panFrom[0] = fromX;
    engine->panFrom[1] = 0;
    engine->panTo[0] = toX;
    engine->panTo[1] = 0;
    engine->panTime = time;
    Enter(AppMode::Pan);
  }
  void SetUp() override {
    StoryEffects::SetUp();
    Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
  }
};

// Easing 1 from x 0 to 800 over 1000 ms: x 0 at the first frame, 565 at half time, the window at 800 at the end.
TEST_F(PanMode, EasingOneShowsTheWindowWhereTheSineSays) {
  StartPan(10, 1, 0, 0, 800, 1000);
  h.Frame(500);
  EXPECT_EQ(At(Screen(), 0, 0), (Decoded{kPanId, 0, 0}));
  h.Frame(500);
  EXPECT_EQ(At(Screen(), 0, 0), (Decoded{kPanId, 565, 0}));
  EXPECT_EQ(engine->level, 127);
  h.Frame();  // 1000 ms: nothing drawn
  EXPECT_EQ(engine->level, 255);
  h.Frame();
  EXPECT_EQ(At(Screen(), 0, 0), (Decoded{kPanId, 800, 0}));
  EXPECT_EQ(At(Stage(), 799, 599), (Decoded{kPanId, 1599, 599}));
  EXPECT_EQ(PictureTable[10], nullptr);
  h.Frame();
  EXPECT_EQ(Mode(), AppMode::Script);
}

// Every easing stays between its ends; 3 and 4 draw nothing at angle 0 and 3 holds at its start below 6 degrees;
// 4 reaches its end before the time is up; 2 starts at the end and moves back.
TEST_F(PanMode, EasingsStayInRange) {
  for (uint8_t easing = 0; easing <= 4; ++easing) {
    SCOPED_TRACE(int(easing));
    Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
    FillNamed(Screen(), kScreenId);
    StartPan(10, easing, 0, 0, 800, 900);
    int previous = -1;
    for (uint32_t e = 0; e < 900; e += 10) {
      h.Frame(10);
      const int t = int(e * 90 / 900);
      if (t == 0 && easing >= 3) {
        ASSERT_TRUE(IsNamed(Screen(), kScreenId)) << e;
        continue;
      }
      const Decoded d = At(Screen(), 0, 0);
      ASSERT_EQ(d.id, kPanId);
      ASSERT_GE(d.x, 0);
      ASSERT_LE(d.x, 800);
      if (easing == 3 && t < 6) {
        ASSERT_EQ(d.x, 0) << e;
      }
      if (easing == 4 && t >= 85) {
        ASSERT_EQ(d.x, 800) << e;
      }
      if (easing == 2 && t == 1) {
        ASSERT_GE(d.x, 799) << "starts at its end";
      }
      if (easing != 2) {
        ASSERT_GE(d.x, previous) << e;
      }
      previous = d.x;
    }
    EXPECT_EQ(FramesToScript(5, 10), 3);
  }
}

TEST_F(PanMode, BlendsAndTheirEndStates) {
  // Blend 2: the moving window dissolves into the stage, which is shown at the end.
  StartPan(10, 0, 2, 0, 800, 400);
  h.Frames(2, 100);
  EXPECT_NE(Pixel(Screen(), 300, 300), Named(kStageId, 300, 300));
  FramesToScript(10, 100);
  EXPECT_TRUE(IsNamed(Screen(), kStageId));
  EXPECT_EQ(PictureTable[10], nullptr);
  // Blend 3: the trail on the screen becomes the stage.
  Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
  StartPan(10, 0, 3, 0, 800, 400);
  FramesToScript(10, 100);
  EXPECT_TRUE(SameStage(Stage(), Screen()));
  EXPECT_FALSE(IsNamed(Stage(), kStageId));
  // Blend 1 ends like blend 0.
  Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
  StartPan(10, 0, 1, 0, 400, 400);
  FramesToScript(10, 100);
  EXPECT_EQ(At(Stage(), 0, 0), (Decoded{kPanId, 400, 0}));
}

// Damaged operands: an easing above 4 draws nothing; a picture index past the table draws and deletes nothing; Stage
// and Screen are never deleted; a time of 0 ends at once.
TEST_F(PanMode, DamagedOperands) {
  struct Case {
    const char* name;
    uint8_t picture, easing;
    uint32_t time;
    int frames;
  };
  const Case cases[] = {{"easing 9", 10, 9, 300, 6},   {"picture 67", 67, 1, 300, 6}, {"picture 255", 255, 0, 300, 6},
                        {"picture 0", 0, 0, 300, 6},   {"picture 64", 64, 0, 300, 6}, {"time 0", 10, 1, 0, 3},
                        {"empty entry", 20, 1, 300, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillNamed(Screen(), kScreenId);
    Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
    StartPan(c.picture, c.easing, 0, 0, 0, c.time);
    EXPECT_EQ(FramesToScript(10, 100), c.frames);
    ASSERT_NE(Stage(), nullptr);
    ASSERT_NE(Screen(), nullptr);
    if (c.picture >= 67 || c.easing > 4 || c.picture == 20) {
      EXPECT_TRUE(c.picture == 10 || IsNamed(Screen(), kScreenId));
    }
    EXPECT_EQ(PictureTable[10] == nullptr, c.picture == 10);
    FillNamed(Stage(), kStageId);
  }
}

class WaitMode : public StoryEffects {};

TEST_F(WaitMode, WaitsItsTimeUnlessSkipped) {
  struct Case {
    const char* name;
    int32_t duration;
    bool ctrl, skipWaits;
    int frames;  // passes of 100 ms until the script has the frame
  };
  const Case cases[] = {{"1000 ms", 1000, false, false, 12},
                        {"ctrl", 1000, true, false, 3},
                        {"skip waits", 1000, false, true, 3},
                        {"0 ms", 0, false, false, 3},
                        {"negative", -5, false, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->duration = c.duration;
    engine->skipWaits = c.skipWaits;
    engine->windowShown = 1;
    if (c.ctrl) h.KeyDown(vk::Control);
    Enter(AppMode::Wait);
    EXPECT_EQ(FramesToScript(20, 100), c.frames);
    EXPECT_EQ(engine->windowShown, 0);
    if (c.ctrl) h.KeyUp(vk::Control);
    engine->skipWaits = 0;
  }
}

}  // namespace
