// The tint fade, layer wait and tween, cross-fade and emote-icon modes in the running program, with the shared step
// and easing helpers they time themselves by.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scenario/easing.h"
#include "scenario/modes/emote_icon.h"
#include "scenario/step_level.h"
#include "story_effects_support.h"

namespace {

using namespace storyfx;

// Channels of c within `tolerance` of the blend of a and b by level/255.
bool NearBlend(uint32_t c, uint32_t a, uint32_t b, int level, int tolerance = 2) {
  for (int shift : {0, 8, 16}) {
    const int ca = int(a >> shift & 255), cb = int(b >> shift & 255), cc = int(c >> shift & 255);
    if (std::abs(cc - (ca * (255 - level) + cb * level) / 255) > tolerance) return false;
  }
  return true;
}

TEST(StepProgressTest, LevelsEndTestsAndEmptyDurations) {
  struct Row {
    uint32_t elapsed;
    int64_t duration;
    int32_t scale;
    int64_t value;
    bool done;
    int32_t stored;
  };
  const Row rows[] = {{0, 1000, 255, 0, false, 0},
                      {500, 1000, 255, 127, false, 127},
                      {999, 1000, 255, 254, false, 254},
                      {1000, 1000, 255, 255, true, 255},
                      {0xFFFFFFFFu, 1000, 255, 1095216660, true, 255},  // a 49-day stall does not wrap
                      {17, 0, 255, 255, true, 255},
                      {17, -3, 255, 255, true, 255},
                      {45, 90, 180, 90, false, 90},
                      {2000, 1000, 90, 180, true, 90}};
  for (const Row& r : rows) {
    const StepProgress p = MeasureStep(r.elapsed, r.duration, r.scale);
    EXPECT_EQ(p.value, r.value) << r.elapsed << "/" << r.duration;
    EXPECT_EQ(p.done, r.done) << r.elapsed << "/" << r.duration;
    EXPECT_EQ(p.stored, r.stored) << r.elapsed << "/" << r.duration;
  }
}

class TintFadeMode : public StoryEffects {
 protected:
  void StartTint(uint32_t argb, uint8_t layer, int32_t duration) {
    engine->tintArgb = argb;
    engine->index = layer;
    engine->duration = duration;
    Enter(AppMode::TintFade);
  }
};

TEST_F(TintFadeMode, TheStageFadesToItsTintedCopyWhichBecomesStageAndBackUp) {
  StartTint(0x80FF0000u, 2, 400);  // half-strength red, layer 2
  h.Frame(99);                     // set-up (tint frames sleep 1 ms)
  ASSERT_NE(Frame(), nullptr);
  const uint32_t stage = Named(kStageId, 123, 45);
  EXPECT_TRUE(NearBlend(Pixel(Frame(), 123, 45), stage, 0xFF0000, 0x80));
  h.Frame(99);  // level 63
  EXPECT_EQ(engine->level, 63);
  EXPECT_NE(Pixel(Screen(), 123, 45), stage);
  EXPECT_EQ(FramesToScript(10, 99), 5);  // 200, 300, 400 (end copy), the stage, the hand-back
  EXPECT_TRUE(NearBlend(Pixel(Stage(), 123, 45), stage, 0xFF0000, 0x80));
  EXPECT_TRUE(SameStage(Stage(), Screen()));
  EXPECT_TRUE(SameStage(Stage(), PictureTable[PictureSlot::BackUp]));
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(engine->layerActive[2], 1);
}

// Strength 0 still fades over its time, to an identical copy; an index past the layers switches none on.
TEST_F(TintFadeMode, StrengthZeroAndDamagedOperands) {
  struct Case {
    const char* name;
    uint32_t argb;
    uint8_t layer;
    int32_t duration;
    bool ctrl;
    int frames;
  };
  const Case cases[] = {{"strength 0", 0x00FF0000u, 4, 400, false, 7},
                        {"layer 5", 0x00123456u, 5, 400, false, 7},
                        {"layer 255", 0x40123456u, 255, 0, false, 4},
                        {"negative", 0x40123456u, 1, -9, false, 4},
                        {"ctrl", 0xFF00FF00u, 0, 400, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillNamed(Stage(), kStageId);
    std::fill(std::begin(engine->layerActive), std::end(engine->layerActive), 0);
    if (c.ctrl) h.KeyDown(vk::Control);
    StartTint(c.argb, c.layer, c.duration);
    EXPECT_EQ(FramesToScript(20, 99), c.frames);
    if (c.ctrl) h.KeyUp(vk::Control);
    if ((c.argb >> 24) == 0) {
      EXPECT_TRUE(IsNamed(Stage(), kStageId));
    }
    EXPECT_TRUE(SameStage(Stage(), Screen()));
    int active = 0;
    for (uint8_t a : engine->layerActive) active += a;
    EXPECT_EQ(active, c.layer < 5 ? 1 : 0);
  }
}

class LayerModes : public StoryEffects {
 protected:
  void SetUp() override {
    StoryEffects::SetUp();
    for (int layer = 0; layer < 5; ++layer) OverlayLayers[layer] = nullptr;
  }
  void TearDown() override {
    for (auto& layer : OverlayLayers) Replace(layer, nullptr);
  }
  // Layer `l` with a picture, moving in x from `from` to `to` in `time` ms from now, level fading in over `time`.
  void MovingLayer(int l, int16_t from, int16_t to, uint32_t time) {
    Replace(OverlayLayers[l], NamedPicture(kSkinId, 100, 100));
    auto& m = engine->layerMotion;
    for (int i = 0; i < 8; ++i) m[i][l] = m[9 + i][l] = m[18 + i][l] = int16_t(i < 2 ? 10 * l : 100);
    m[0][l] = m[9][l] = from;
    m[18][l] = to;
    m[8][l] = 200;
    m[17][l] = 0;
    engine->timerStart[l] = engine->fadeStart[l] = Now();
    engine->tweenTime[l] = time;
    engine->fadeTime[l] = time;
    engine->fading[l] = 1;
    engine->fadeOut[l] = 0;
    engine->layerActive[l] = 1;
  }
  int16_t X(int l) { return engine->layerMotion[9][l]; }
  int16_t Level(int l) { return engine->layerMotion[17][l]; }
};

// The examples of the tween: easing 1 over 1000 ms from 0 to 400 waits for its first degree (12 ms), is at 277 at
// 500 ms and at 400 from 1001 ms, and still there after 14 idle hours.
TEST_F(LayerModes, TweenEasingOneFollowsTheSine) {
  MovingLayer(0, 0, 400, 1000);
  engine->type = 1;
  struct Row {
    uint32_t at;
    int16_t x;
  };
  const Row rows[] = {{11, 0}, {12, 6}, {500, 277}, {1000, 399}, {1001, 400}, {14u * 3600 * 1000, 400}};
  const uint32_t start = Now();
  for (const Row& r : rows) {
    h.host().clock.Set(start + r.at);
    engine->UpdateLayerTween(0);
    EXPECT_EQ(X(0), r.x) << r.at;
  }
  EXPECT_EQ(Level(0), 255);
}

// Every easing keeps the layer between its ends and arrives at the end; easing 4 at 90 degrees is its end; easing 2
// is at the end at its first step and back at the start when the time is over.
TEST_F(LayerModes, TweenEasingsStayInRangeAndHoldTheirEnd) {
  for (uint8_t easing : {0, 1, 2, 3, 4, 7}) {
    SCOPED_TRACE(int(easing));
    MovingLayer(1, 300, -100, 900);
    engine->type = easing;
    const uint32_t start = Now();
    for (uint32_t at = 0; at <= 1000; at += 5) {
      h.host().clock.Set(start + at);
      engine->UpdateLayerTween(1);
      ASSERT_LE(X(1), 300) << at;
      ASSERT_GE(X(1), -100) << at;
      if (easing == 2 && at * 90 / 901 == 1) {
        ASSERT_LE(X(1), -99) << "first step at the end";
      }
      if (easing == 4 && at * 90 / 901 >= 85) {
        ASSERT_EQ(X(1), -100) << at;
      }
    }
    EXPECT_EQ(X(1), easing == 2 ? 300 : -100);
    EXPECT_EQ(EaseValue(4, 300, -100, 901, 901), -100);
    EXPECT_EQ(EaseValue(3, 300, -100, 0, 901), 300);
  }
}

TEST_F(LayerModes, FadesRunTheirTimeAndHoldTheirEnd) {
  MovingLayer(2, 0, 0, 0xFFFFFFFFu);  // the longest fade time: T + 1 must not wrap
  const uint32_t start = Now();
  h.host().clock.Set(start + 1000);
  engine->UpdateLayerTween(2);
  EXPECT_EQ(Level(2), 0);
  MovingLayer(2, 0, 0, 1000);
  engine->fadeOut[2] = 1;
  engine->layerMotion[17][2] = 255;
  h.host().clock.Set(Now() + 500);
  engine->UpdateLayerTween(2);
  EXPECT_EQ(Level(2), 128);  // 255 - 500 x 255 / 1001
  h.host().clock.Set(Now() + 501);
  engine->UpdateLayerTween(2);
  EXPECT_EQ(Level(2), 0);
}

// A click completes every layer with a picture, is used up, and the wait ends; a timer running out does not
// complete them; Ctrl and the layer setting complete them; skip-waits is not read.
TEST_F(LayerModes, TheLayerWaitEndsByItsTimerOrCompletesTheLayers) {
  struct Case {
    const char* name;
    int input;  // 0 none, 1 click, 2 ctrl, 3 layer setting, 4 skip-waits setting
    bool completed;
    int frames;
  };
  const Case cases[] = {{"timer", 0, false, 7},
                        {"click", 1, true, 2},
                        {"ctrl", 2, true, 2},
                        {"setting", 3, true, 2},
                        {"skip waits", 4, false, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovingLayer(0, 0, 400, 2000);
    MovingLayer(3, 50, -50, 2000);
    engine->type = 0;
    engine->anyFading = 1;
    engine->waitLayer = 3;
    engine->timerLength[3] = 500;
    FillNamed(Screen(), kScreenId);
    theSettings.skipLayerAnimations = c.input == 3;
    engine->skipWaits = c.input == 4;
    Enter(AppMode::LayerWait);
    if (c.completed) {
      // The handler's own frame, looked at before the frame's composition moves and draws the layers again.
      theMouseState->left = c.input == 1;
      theMouseState->ctrl = c.input == 2;
      engine->RunLayerWait();
      theMouseState->ctrl = 0;
      EXPECT_EQ(theMouseState->left, 0);
      EXPECT_EQ(X(0), 400);
      EXPECT_EQ(X(3), -50);
      EXPECT_EQ(Level(0), 200);
      EXPECT_EQ(engine->tweenTime[0], 0u);
      EXPECT_EQ(engine->tweenTime[3], 0u);
      // The screen under the layers where they were is the stage again: (0, 0)-(100, 100) and (50, 30)-(150, 130).
      EXPECT_EQ(At(Screen(), 0, 0), (Decoded{kStageId, 0, 0}));
      EXPECT_EQ(At(Screen(), 149, 129), (Decoded{kStageId, 149, 129}));
      EXPECT_EQ(At(Screen(), 150, 129), (Decoded{kScreenId, 150, 129}));
      EXPECT_EQ(At(Screen(), 10, 130), (Decoded{kScreenId, 10, 130}));
      EXPECT_EQ(theApp->dirtyRect.right, 150);
      EXPECT_EQ(theApp->dirtyRect.bottom, 130);
      EXPECT_EQ(engine->snowArea.right, 100) << "the snow area is the first layer's";
      EXPECT_EQ(FramesToScript(20, 100), c.frames - 1);
      // Later compositions keep the completed level instead of taking the fade up again from its clock.
      engine->ComposeScreen();
      EXPECT_EQ(Level(0), 200);
      EXPECT_EQ(Level(3), 200);
    } else {
      EXPECT_EQ(FramesToScript(20, 100), c.frames);
      EXPECT_EQ(theMouseState->left, 0);
      EXPECT_EQ(engine->tweenTime[0], 2000u) << "a longer motion goes on after the wait";
    }
    EXPECT_EQ(engine->anyFading, 0);
    h.Frame();
    theSettings.skipLayerAnimations = 0;
    engine->skipWaits = 0;
  }
}

TEST_F(LayerModes, DamagedWaitsEndAtOnce) {
  // A layer past the five timers, and a click when no layer has a picture.
  engine->waitLayer = 5;
  Enter(AppMode::LayerWait);
  EXPECT_EQ(FramesToScript(3, 100), 2);
  engine->waitLayer = 0;
  engine->timerStart[0] = Now();
  engine->timerLength[0] = 100000;
  h.Click(10, 10);
  Enter(AppMode::LayerWait);
  EXPECT_EQ(FramesToScript(3, 100), 2);
  EXPECT_TRUE(IsNamed(Screen(), kScreenId));
}

class CrossFadeMode : public StoryEffects {};

TEST_F(CrossFadeMode, FadesToTheStageBeingBuiltWhichStays) {
  engine->duration = 400;
  Enter(AppMode::CrossFade);
  h.Frame(200);
  EXPECT_EQ(engine->level, 0);
  h.Frame(200);
  EXPECT_EQ(engine->level, 127);
  EXPECT_TRUE(NearBlend(Pixel(Screen(), 300, 200), Named(kStageId, 300, 200), Named(kFrameId, 300, 200), 127));
  EXPECT_EQ(FramesToScript(5, 200), 3);
  EXPECT_TRUE(IsNamed(Stage(), kFrameId));
  EXPECT_TRUE(IsNamed(Screen(), kFrameId));
  EXPECT_NE(Frame(), nullptr) << "the stage being built stays";
  EXPECT_TRUE(IsNamed(EnginePictures.workCopy, kFrameId));
}

TEST_F(CrossFadeMode, CtrlAndEmptyDurationsShowTheEndStateInTheSecondFrame) {
  struct Case {
    const char* name;
    int32_t duration;
    bool ctrl;
  };
  for (const Case& c : {Case{"ctrl", 1000, true}, Case{"0 ms", 0, false}, Case{"negative", -1, false}}) {
    SCOPED_TRACE(c.name);
    FillNamed(Stage(), kStageId);
    FillNamed(Screen(), kScreenId);
    if (c.ctrl) h.KeyDown(vk::Control);
    engine->duration = c.duration;
    Enter(AppMode::CrossFade);
    h.Frame(10);
    EXPECT_FALSE(IsNamed(Screen(), kFrameId));
    h.Frame(10);
    EXPECT_TRUE(IsNamed(Screen(), kFrameId));
    EXPECT_TRUE(IsNamed(Stage(), kFrameId));
    h.Frame(10);
    EXPECT_EQ(Mode(), AppMode::Script);
    if (c.ctrl) h.KeyUp(vk::Control);
  }
}

class EmoteMode : public StoryEffects {
 protected:
  static constexpr uint32_t kIconColour[8] = {0xFF0000, 0x00FF80, 0x0000FF, 0xFFFF00,
                                              0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF};
  void SetUp() override {
    StoryEffects::SetUp();
    auto* sheet = new Picture();
    sheet->CreateKeyed(290, 116);
    for (int t = 0; t < 10; ++t) sheet->FillRect(58 * (t % 5), 58 * (t / 5), 58, 58, 0xFF000000u | kIconColour[t % 8]);
    Replace(EnginePictures.emoteIcons, sheet);
    Replace(PictureTable[2], NamedPicture(kSkinId, 340, 600));
    SlotSpriteIds[2] = 5;
    theApp->slotX[2] = 400;
  }
  void TearDown() override { Replace(PictureTable[2], nullptr); }
  void StartEmote(uint8_t slot, uint8_t icon, int32_t duration) {
    engine->index = slot;
    engine->type = icon;
    engine->duration = duration;
    Enter(AppMode::EmoteIcon);
    h.Frame(0);  // set-up
  }
};

// Icon 0 over slot 2 (sprite 5) rests at (400 - 170 + 190, 160); at half of 1000 ms it is 28 x 28 at level 127.
TEST_F(EmoteMode, PopInGrowsFromTheCentreAndRestsInTheStage) {
  const int x = 400 - 340 / 2 + 190, y = 160;
  StartEmote(2, 0, 1000);
  h.Frame(500);  // 0 ms
  EXPECT_EQ(At(Screen(), x + 29, y + 29), (Decoded{kStageId, x + 29, y + 29}));
  h.Frame(500);  // 500 ms
  EXPECT_EQ(engine->level, 127);
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x + 15, y + 15), Named(kStageId, x + 15, y + 15), kIconColour[0], 127));
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x + 42, y + 42), Named(kStageId, x + 42, y + 42), kIconColour[0], 127));
  EXPECT_EQ(At(Screen(), x + 14, y + 14), (Decoded{kStageId, x + 14, y + 14}));
  EXPECT_EQ(At(Screen(), x + 43, y + 43), (Decoded{kStageId, x + 43, y + 43}));
  h.Frame(600);  // 1000 ms: the last working frame draws the icon at rest
  EXPECT_EQ(engine->modeStep, 2);
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x, y), Named(kStageId, x, y), kIconColour[0], 254));
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x + 57, y + 57), Named(kStageId, x + 57, y + 57), kIconColour[0], 254));
  EXPECT_EQ(At(Screen(), x + 58, y + 58), (Decoded{kScreenId, x + 58, y + 58})) << "never larger than the cell";
  h.Frame();
  EXPECT_EQ(Mode(), AppMode::Script);
  EXPECT_TRUE(NearBlend(Pixel(Stage(), x + 30, y + 30), Named(kStageId, x + 30, y + 30), kIconColour[0], 254));
}

TEST_F(EmoteMode, DropInSinksAndOtherIconsAppearAtTheEnd) {
  const int x = 400 - 170 + 190, y = 160;
  StartEmote(2, 1, 1000);
  h.Frame(500);
  h.Frame(500);  // 500 ms: a = 8
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x + 5, y - 8), Named(kStageId, x + 5, y - 8), kIconColour[1], 127));
  EXPECT_EQ(FramesToScript(4, 600), 2);
  EXPECT_TRUE(NearBlend(Pixel(Stage(), x + 5, y), Named(kStageId, x + 5, y), kIconColour[1], 254));
  // Icon 2 shows nothing while it runs.
  FillNamed(Stage(), kStageId);
  FillNamed(Screen(), kStageId);
  StartEmote(2, 2, 400);
  h.Frame(200);
  h.Frame(199);
  EXPECT_EQ(At(Screen(), x + 30, y + 30), (Decoded{kStageId, x + 30, y + 30}));
  EXPECT_EQ(FramesToScript(4, 100), 3);
  EXPECT_TRUE(NearBlend(Pixel(Screen(), x + 30, y + 30), Named(kStageId, x + 30, y + 30), kIconColour[2], 254));
}

// Operands with no place draw nothing but run their time; skips and empty durations end at once with the icon.
TEST_F(EmoteMode, DamagedOperandsAndSkips) {
  struct Case {
    const char* name;
    uint8_t slot, icon;
    int16_t sprite;
    int32_t duration;
    bool ctrl, skipWaits;
    int frames;  // passes of 100 ms after the set-up
    bool drawn;
  };
  const Case cases[] = {{"slot 10", 10, 0, 5, 300, false, false, 5, false},
                        {"slot 200", 200, 0, 5, 300, false, false, 5, false},
                        {"no body", 3, 0, 5, 300, false, false, 5, false},
                        {"sprite 92", 2, 0, 92, 300, false, false, 5, false},
                        {"negative sprite", 2, 0, -1, 300, false, false, 5, false},
                        {"icon 8", 2, 8, 5, 300, false, false, 5, false},
                        {"sprite 91 icon 6", 2, 6, 91, 300, false, false, 5, true},
                        {"ctrl", 2, 0, 5, 300, true, false, 2, true},
                        {"skip waits", 2, 0, 5, 300, false, true, 2, true},
                        {"0 ms", 2, 0, 5, 0, false, false, 2, true},
                        {"negative", 2, 0, 5, -7, false, false, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillNamed(Stage(), kStageId);
    FillNamed(Screen(), kStageId);
    SlotSpriteIds[2] = c.sprite;
    engine->skipWaits = c.skipWaits;
    if (c.ctrl) h.KeyDown(vk::Control);
    StartEmote(c.slot, c.icon, c.duration);
    EXPECT_EQ(FramesToScript(10, 100), c.frames);
    if (c.ctrl) h.KeyUp(vk::Control);
    engine->skipWaits = 0;
    EXPECT_EQ(IsNamed(Stage(), kStageId), !c.drawn);
    EXPECT_EQ(IsNamed(Screen(), kStageId), !c.drawn);
    if (c.sprite == 91) {
      EXPECT_TRUE(NearBlend(Pixel(Screen(), 230 + 194, 126), Named(kStageId, 424, 126), kIconColour[6], 254));
    }
  }
}

TEST(EmoteIconOffsetsTest, PlacesBySpriteAndIcon) {
  EXPECT_EQ(EmoteIconOffsets[0][0].x, 256);
  EXPECT_EQ(EmoteIconOffsets[0][0].y, 128);
  for (int sprite = 0; sprite < kEmoteSprites; ++sprite)
    for (int icon = 0; icon < kEmoteIcons; ++icon) {
      if (sprite == 0 && icon == 0) continue;
      const IconOffset o = EmoteIconOffsets[sprite][icon];
      const IconOffset want = sprite < 88 ? IconOffset{190, 160}
                              : icon == 6 ? IconOffset{194, 126}
                                          : IconOffset{186, 126};
      ASSERT_TRUE(o.x == want.x && o.y == want.y) << sprite << " " << icon;
    }
}

}  // namespace
