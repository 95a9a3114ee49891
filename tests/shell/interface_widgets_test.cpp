// The cursor glide and the interface sound slot that the menus, panels and the choice menu share.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/sound/sound_channel.h"
#include "support/shell_harness.h"

namespace {

TEST(CursorGlide, AngleAndCoordinatesFollowTheCosineEase) {
  struct Case {
    uint32_t ms;
    uint16_t angle;
    int x;  // from 100 towards 759
  };
  // sin(90) = 1 keeps the origin; sin(135) ~ 0.7071 covers 29%; sin(179.4) ~ 0.0105 is one step short of the target.
  const std::vector<Case> cases = {{0, 0, 100}, {75, 45, 759 - 465}, {149, 89, 759 - 11}, {150, 90, 759}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(CursorGlideAngle(c.ms), c.angle);
    EXPECT_EQ(CursorGlideCoordinate(100, 759, c.angle), c.x);
  }
}

TEST(CursorGlide, AStalledFrameEndsTheGlideInsteadOfWrapping) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  plat::HeadlessWindow& w = h.host().window;
  const int16_t origin[2] = {10, 20};
  const int16_t target[2] = {397, 252};
  // 109,227 ms is the first stall whose 16-bit angle would wrap to 0; the others wrap to other small angles.
  for (const uint32_t stall : {151u, 109'227u, 1'000'000u, 0xFFFF'FFFFu}) {
    SCOPED_TRACE(stall);
    EXPECT_EQ(CursorGlideAngle(stall), 90);
    const size_t before = w.Warps().size();
    EXPECT_TRUE(StepCursorGlide(&w, origin, target, 5000, 5000 + stall));
    EXPECT_EQ(w.Warps().size(), before) << "an ended glide does not move the cursor";
  }
}

TEST(CursorGlide, StepsMoveTheCursorUntilTheEndOrCtrl) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  plat::HeadlessWindow& w = h.host().window;
  const int16_t origin[2] = {10, 20};
  const int16_t target[2] = {397, 252};
  const size_t before = w.Warps().size();
  EXPECT_FALSE(StepCursorGlide(&w, origin, target, 1000, 1000));
  EXPECT_FALSE(StepCursorGlide(&w, origin, target, 1000, 1100));
  EXPECT_TRUE(StepCursorGlide(&w, origin, target, 1000, 1150)) << "ends at 150 ms without a move";
  ASSERT_EQ(w.Warps().size(), before + 2);
  EXPECT_EQ(w.Warps()[before], std::make_pair(10, 20));
  EXPECT_EQ(w.Warps()[before + 1],
            std::make_pair(CursorGlideCoordinate(10, 397, 60), CursorGlideCoordinate(20, 252, 60)));
  theMouseState->ctrl = 1;
  EXPECT_TRUE(StepCursorGlide(&w, origin, target, 1000, 1001)) << "Ctrl ends the glide at once";
  EXPECT_EQ(w.Warps().size(), before + 2);
  theMouseState->ctrl = 0;
}

TEST(InterfaceSound, ReplacesSlotTwoOnlyAndSurvivesAMissingFile) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  SeChannel* other = effectChannels[1] = new SeChannel();
  PlayInterfaceSound("missing.ogg");
  ASSERT_NE(effectChannels[2], nullptr);
  PlayInterfaceSound("missing.ogg");
  EXPECT_NE(effectChannels[2], nullptr);
  EXPECT_EQ(effectChannels[1], other) << "other slots are not touched";
  DeleteEffectSlot(2);
  EXPECT_EQ(effectChannels[2], nullptr);
  DeleteEffectSlot(2);  // an empty slot is left alone
  DeleteEffectSlot(9);  // no such slot
  DeleteEffectSlot(1);
  EXPECT_EQ(effectChannels[1], nullptr);
}

}  // namespace
