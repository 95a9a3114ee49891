// The transition mode in the running program: every frame equals the transition replayed from the stage, the end
// state by code, the masks it loads, its frame counts and skips.
#include <gtest/gtest.h>

#include "engine/graphics/transition.h"
#include "platform/crt_random.h"
#include "scenario/modes/mode_pictures.h"
#include "story_effects_support.h"

namespace {

using namespace storyfx;

class TransitionMode : public StoryEffects {};

// One code per family, the codes with their own end state or mask rule, and a code past the table.
TEST_F(TransitionMode, FramesEqualTheTransitionReplayedFromTheStage) {
  const int codes[] = {0,  1,  2,  3,  4,  5,  9,  13, 15, 16, 18, 19, 22, 26, 28, 32, 33,
                       34, 36, 37, 38, 39, 40, 45, 60, 62, 68, 71, 73, 74, 76, 78, 200};
  constexpr int32_t kDuration = 1000;
  constexpr uint32_t kStep = 90;
  for (int code : codes) {
    SCOPED_TRACE("code " + std::to_string(code));
    FillNamed(Stage(), kStageId);
    FillNamed(Screen(), kScreenId);
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    engine->type = uint8_t(code);
    engine->duration = kDuration;
    Enter(AppMode::Transition);

    auto replica = CopyOf(Stage());  // the set-up puts the stage on the screen
    const uint32_t start = Now();
    int drawn = 0;
    for (;;) {
      const uint32_t elapsed = Now() - start;
      const int level = int(int64_t(elapsed) * 255 / kDuration);
      // The replay starts from the same state: the row jitters draw from the runtime sequence and the interlaced
      // fade alternates a phase kept in the new picture.
      plat::CrtRandom::Seed(uint32_t(drawn));
      const int32_t phase = Frame()->interlacePhase;
      h.Frame(kStep);
      if (level >= 255) break;
      ASSERT_EQ(engine->level, level);
      plat::CrtRandom::Seed(uint32_t(drawn));
      Frame()->interlacePhase = phase;
      RunTransition(static_cast<TransitionEffect>(code), replica.get(), Frame(), Stage(), 0, 0, 0, 0, 800, 600, level,
                    0);
      ASSERT_TRUE(SameStage(Screen(), replica.get())) << "frame at level " << level;
      if (code == 45) {
        ASSERT_TRUE(TransitionMask != nullptr && TransitionMask->Width() == 800) << "mask06 loaded";
      }
      if (code == 60 || code == 32) {
        ASSERT_EQ(TransitionMask, nullptr);
      }
      ++drawn;
    }
    EXPECT_EQ(drawn, 12);  // levels 0 to 244 at 90 ms steps
    // The frame that reached 255 drew nothing; then the end state, then the hand-back.
    ASSERT_TRUE(SameStage(Screen(), replica.get()));
    ASSERT_EQ(Mode(), AppMode::Transition);
    h.Frame(kStep);
    EXPECT_EQ(Frame(), nullptr) << "the stage being built is used up";
    if (code == 3) {
      EXPECT_TRUE(IsNamed(Stage(), kStageId));
      EXPECT_TRUE(SameStage(Screen(), replica.get()));
    } else if (code == 2 || code == 34) {
      EXPECT_TRUE(SameStage(Stage(), replica.get()));
      EXPECT_TRUE(SameStage(Screen(), replica.get()));
    } else {
      EXPECT_TRUE(IsNamed(Stage(), kFrameId));
      EXPECT_TRUE(IsNamed(Screen(), kFrameId));
      EXPECT_EQ(TransitionMask, nullptr);
    }
    EXPECT_EQ(Mode(), AppMode::Transition);
    h.Frame(kStep);
    EXPECT_EQ(Mode(), AppMode::Script);
    EXPECT_EQ(engine->modeStep, 0);
  }
}

TEST_F(TransitionMode, TheOpcodeRunsTheFadeAndTheScriptGoesOnAfterIt) {
  ASSERT_NE(engine->LoadScript("fx.s"), nullptr);
  theApp->mode = AppMode::Script;
  h.Frame(100);  // the command
  ASSERT_EQ(Mode(), AppMode::Transition);
  engine->windowShown = 1;
  // Set-up frame (level 0), nine more working frames, the frame at 255, the end state, the hand-back.
  EXPECT_EQ(FramesToScript(20, 100), 13);
  EXPECT_EQ(engine->windowShown, 0);
  EXPECT_EQ(engine->variables[1], 0);
  h.Frame(100);
  EXPECT_EQ(engine->variables[1], 7);
  EXPECT_TRUE(IsNamed(Screen(), kFrameId));
}

// Ctrl, the skip-waits setting and durations of 0 or less end the fade in the frame they are met, drawing nothing.
TEST_F(TransitionMode, SkipsAndEmptyDurationsShowTheEndStateInTheNextFrame) {
  struct Case {
    const char* name;
    int32_t duration;
    bool ctrl, skipWaits, skipEffects;
    int frames;  // passes until the script has the frame again
  };
  const Case cases[] = {
      {"ctrl", 1000, true, false, false, 3},
      {"skip waits", 1000, false, true, false, 3},
      {"duration 0", 0, false, false, false, 3},
      {"negative", -40, false, false, false, 3},
      {"screen-effect setting is not read", 300, false, false, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillNamed(Screen(), kScreenId);
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    engine->skipWaits = c.skipWaits;
    theSettings.skipScreenEffects = c.skipEffects;
    if (c.ctrl) h.KeyDown(vk::Control);
    engine->type = 39;
    engine->duration = c.duration;
    Enter(AppMode::Transition);
    h.Frame(100);
    if (c.frames == 3) {
      EXPECT_EQ(engine->level, 255);
      EXPECT_TRUE(IsNamed(Screen(), kStageId)) << "nothing drawn over the set-up copy";
    }
    EXPECT_EQ(FramesToScript(20, 100) + 1, c.frames);
    EXPECT_TRUE(IsNamed(Screen(), kFrameId));
    EXPECT_TRUE(IsNamed(Stage(), kFrameId));
    if (c.ctrl) h.KeyUp(vk::Control);
    h.Frame();
    FillNamed(Stage(), kStageId);
    engine->skipWaits = 0;
    theSettings.skipScreenEffects = 0;
  }
}

// Codes 2 and 34 keep their last drawn frame as the stage; cut short before drawing any, they end on the new stage
// like every other code, so skipping shows the same story as playing.
TEST_F(TransitionMode, FrameKeepingCodesSkippedBeforeDrawingEndOnTheNewStage) {
  struct Case {
    const char* name;
    int32_t duration;
    bool ctrl, skipWaits;
  };
  const Case cases[] = {
      {"ctrl", 1000, true, false}, {"skip waits", 1000, false, true}, {"duration 0", 0, false, false}};
  for (int code : {2, 34}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", " << c.name);
      FillNamed(Stage(), kStageId);
      FillNamed(Screen(), kScreenId);
      Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
      engine->skipWaits = c.skipWaits;
      if (c.ctrl) h.KeyDown(vk::Control);
      engine->type = uint8_t(code);
      engine->duration = c.duration;
      Enter(AppMode::Transition);
      FramesToScript(20, 100);
      EXPECT_TRUE(IsNamed(Stage(), kFrameId));
      EXPECT_TRUE(IsNamed(Screen(), kFrameId));
      EXPECT_EQ(Frame(), nullptr);
      if (c.ctrl) h.KeyUp(vk::Control);
      h.Frame();
      engine->skipWaits = 0;
    }
  }
}

// A stalled frame (a modal box) hours later ends the fade instead of wrapping its level.
TEST_F(TransitionMode, AStallOfHoursEndsTheFade) {
  engine->type = 39;
  engine->duration = 1000;
  Enter(AppMode::Transition);
  h.Frame(20u * 3600 * 1000);
  h.Frame();
  EXPECT_EQ(engine->level, 255);
  EXPECT_EQ(FramesToScript(3, 0), 2);
  EXPECT_TRUE(IsNamed(Screen(), kFrameId));
}

// The mask file of every mask-wipe code; the other codes load none.
TEST_F(TransitionMode, MaskWipesLoadTheirOwnMaskFile) {
  for (int code = 40; code <= 80; ++code) {
    int number = code <= 59 ? code - 39 : code == 69 ? 30 : code == 70 ? 31 : 0;
    char name[32];
    std::snprintf(name, sizeof name, "bmp/mask%02d.bmp", number);
    if (number != 0 && number != 6)
      h.WriteGameFile(name, bmptest::MakeBmp24(800 + code, 600, [](int, int) { return 0x808080u; }));
  }
  for (int code = 38; code <= 80; ++code) {
    SCOPED_TRACE(code);
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    engine->type = uint8_t(code);
    engine->duration = 500;
    Enter(AppMode::Transition);
    h.Frame(100);
    const bool mask = (code >= 40 && code <= 59) || code == 69 || code == 70;
    if (mask) {
      ASSERT_NE(TransitionMask, nullptr);
      EXPECT_EQ(TransitionMask->Width(), code == 45 ? 800 : 800 + code);  // mask06 was written by the fixture
    } else {
      EXPECT_EQ(TransitionMask, nullptr);
    }
    FramesToScript(20, 100);
    EXPECT_EQ(TransitionMask, nullptr);
  }
}

}  // namespace
