// The lookup block, dither masks and whole-degree sine table the transitions and animations rely on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/graphics/sine_table.h"
#include "engine/graphics/transition.h"
#include "platform/crt_random.h"

namespace {

TEST(TransitionTables, RandomBytesComeFromTheSequenceSeededWithZeroAndReseedIt) {
  const TransitionTables* t = EnsureTransitionTables();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->random[0], 38);
  EXPECT_EQ(t->random[1], 39);
  EXPECT_EQ(t->random[2], 246);
  EXPECT_EQ(t->random[3], 133);
  plat::CrtRandom::Seed(0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t->random[i], plat::CrtRandom::Next() & 0xFF) << i;
  // Later calls keep the block and do not touch the sequence.
  plat::CrtRandom::Seed(77);
  const int expected = plat::CrtRandom::Next();
  plat::CrtRandom::Seed(77);
  EXPECT_EQ(EnsureTransitionTables(), t);
  EXPECT_EQ(plat::CrtRandom::Next(), expected);
}

TEST(TransitionTables, CosineAndDistanceInSixteenDotSixteen) {
  const TransitionTables* t = EnsureTransitionTables();
  ASSERT_NE(t, nullptr);
  struct Case {
    int index;
    int32_t value;
  };
  for (Case c : {Case{0, 65536}, Case{128, 0}, Case{256, -65536}, Case{384, 0}, Case{64, 46340}, Case{192, -46340}}) {
    EXPECT_EQ(t->cosine[c.index], c.value) << c.index;
  }
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(t->cosine[i], int32_t(std::cos(i * M_PI / 256) * 65536.0)) << i;
    ASSERT_EQ(t->cosine[i], t->cosine[(512 - i) & 511]) << "cosine is even: " << i;
  }
  EXPECT_EQ(t->distance[3][4], 5 * 65536);
  EXPECT_EQ(t->distance[0][0], 0);
  EXPECT_EQ(t->distance[300][400], 500 * 65536);
  EXPECT_EQ(t->distance[449][599], int32_t(std::sqrt(449.0 * 449 + 599.0 * 599) * 65536.0));
  EXPECT_EQ(t->distance[1][1], 92681);  // sqrt(2) x 65536, truncated
}

TEST(TransitionTables, DitherDensitiesSetTwoMoreBitsPerStep) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::popcount(kDitherDensity[i]), 2 * (i + 1)) << i;
  // Every bit of a 4x4 cell is reached by exactly one (row, column) pair.
  uint16_t seen = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const uint16_t bit = kDitherRowSelect[r] & kDitherColumnSelect[c];
      EXPECT_EQ(std::popcount(bit), 1);
      EXPECT_EQ(seen & bit, 0);
      seen |= bit;
    }
  EXPECT_EQ(seen, 0xFFFF);
}

TEST(SineTable, WholeDegreesAndTheEndOfTheRange) {
  BuildTrigTables();
  EXPECT_EQ(SinDeg(0), 0.0);
  EXPECT_EQ(SinDeg(90), 1.0);
  EXPECT_NEAR(SinDeg(179), 0.0174524, 1e-6);
  EXPECT_EQ(SinDeg(180), 0.0);  // past the table: the true sine, not a read beyond it
  EXPECT_EQ(SinDeg(30), sinTable[30]);
  EXPECT_NEAR(SinDeg(30), 0.5, 1e-15);
  for (int d = -720; d <= 720; ++d) ASSERT_NEAR(SinDeg(d), std::sin(d * M_PI / 180), 1e-12) << d;
  // The quarter ease reaches exactly 1 at the end of its duration.
  const int duration = 700;
  EXPECT_EQ(SinDeg(duration * 90 / duration), 1.0);
  EXPECT_NEAR(tanTable[45], 1.0, 1e-15);
}

TEST(SineTable, ProjectionOfThePointInFrontOfTheCamera) {
  int32_t out[3];
  SphericalToCartesian(100, 0, 0, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 100);
  SphericalToCartesian(100, M_PI / 2, 0, out);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[2], 0);  // 6e-15 truncates to 0
  // The camera at (0, 0, 100) looking at the origin: the origin lies at depth 1 (d . row2 / r = -1), centred.
  ProjectedPoint p;
  ProjectPoint(100, 0, 0, p);
  EXPECT_DOUBLE_EQ(p.depth, 1.0);
  EXPECT_EQ(p.screenX, 0);
  EXPECT_EQ(p.screenY, 0);
  ProjectedPoint q;
  q.x = 50;
  q.y = 20;
  ProjectPoint(100, 0, 0, q);
  EXPECT_EQ(q.screenX, -50);  // (d . row0) / depth with depth -1
  EXPECT_EQ(q.screenY, 20);
  // A point in the camera's plane has no projection and does not fault.
  ProjectedPoint flat;
  flat.z = 100;
  ProjectPoint(100, 0, 0, flat);
  EXPECT_EQ(flat.screenX, 0);
  CameraAngles angles;
  AddOffset(angles, 0.5, 0.25, 0.1, -0.05);
  EXPECT_DOUBLE_EQ(angles.yaw, 0.6);
  EXPECT_DOUBLE_EQ(angles.pitch, 0.2);
}

}  // namespace
