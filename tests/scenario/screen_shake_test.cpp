// The screen shake's offsets over time: whole-frame kinds, the diagonal phase, the row waves and a period of 0.
#include <gtest/gtest.h>

#include <memory>

#include "engine/runtime/app.h"
#include "platform/headless/headless_host.h"
#include "scenario/script_engine.h"
#include "support/quiet_host.h"
#include "support/temp_tree.h"

namespace {

class ScreenShakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = testsupport::InstallQuietHost(tree.Root());
    engine = std::make_unique<ScriptEngine>(&host->window);
  }
  void Start(uint8_t kind, uint8_t loop, int16_t amplitude, uint32_t period) {
    host->clock.Set(1000);
    engine->shake = {
        1, loop, 1000, period, amplitude, kind, kind == 2 || kind == 4 ? 1 : kind == 3 || kind == 5 ? 2 : 0};
  }
  int At(uint32_t ms, int row = 0) {
    host->clock.Set(1000 + ms);
    return engine->ShakeOffset(row);
  }
  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
  std::unique_ptr<ScriptEngine> engine;
};

TEST_F(ScreenShakeTest, WholeFrameShakeFollowsOneSineAndEnds) {
  Start(0, 0, 10, 400);
  EXPECT_EQ(At(0), 0);
  EXPECT_EQ(At(100), 10);   // 90 degrees
  EXPECT_EQ(At(50), 7);     // 45 degrees: 7.07 truncated
  EXPECT_EQ(At(300), -10);  // 270 degrees
  EXPECT_EQ(engine->shake.active, 1);
  EXPECT_EQ(At(400), 0);
  EXPECT_EQ(engine->shake.active, 0);
}

TEST_F(ScreenShakeTest, LoopingDiagonalShakeRestartsAndTurnsItsPhase) {
  Start(2, 1, -20, 200);
  EXPECT_EQ(At(50), -20);
  EXPECT_EQ(engine->shake.phase, 1);
  EXPECT_EQ(At(250), 0);  // restarted at 1250
  EXPECT_EQ(engine->shake.active, 1);
  EXPECT_EQ(engine->shake.phase, 2);
  EXPECT_EQ(engine->shake.startTime, 1250u);
  EXPECT_EQ(At(300), -20);
  At(450);
  EXPECT_EQ(engine->shake.phase, 1);  // 2 steps back to 1
}

TEST_F(ScreenShakeTest, StallLongerThanTheClockRangeStillEndsTheShake) {
  Start(1, 0, 10, 7);
  EXPECT_EQ(At(0x7FFFFFFF), 0);
  EXPECT_EQ(engine->shake.active, 0);
}

TEST_F(ScreenShakeTest, RowWavesRampUpAndAdvanceByFourDegreesPerFrame) {
  Start(6, 1, 30, 1000);
  // Half the period: sin 90 gives the full amplitude; row 0 moves the phase to 4.
  EXPECT_EQ(At(500, 0), 2);  // 30 sin 4 = 2.09
  EXPECT_EQ(engine->shake.phase, 4);
  EXPECT_EQ(At(500, 86), 30);  // 4 + 86 = 90 degrees
  EXPECT_EQ(engine->shake.phase, 4);
  // After the period the amplitude stays whole.
  EXPECT_EQ(At(5000, 0), 4);  // 30 sin 8 = 4.18
  EXPECT_EQ(At(5000, 82), 30);
}

TEST_F(ScreenShakeTest, PeriodZeroGivesNoOffset) {
  Start(0, 0, 10, 0);
  EXPECT_EQ(At(0), 0);
  EXPECT_EQ(engine->shake.active, 0);
  Start(3, 1, 10, 0);
  EXPECT_EQ(At(5), 0);
  EXPECT_EQ(engine->shake.active, 1);
  Start(7, 0, 12, 0);
  EXPECT_EQ(At(5, 90), 12);  // the full amplitude, without dividing
}

}  // namespace
