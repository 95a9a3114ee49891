// The AVX2 loops of the transitions against the baseline loops: the same bytes over random rectangles, picture sizes,
// levels and directions.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "engine/graphics/cpu_features.h"
#include "transition_test_util.h"

namespace {

using namespace transtest;
using E = TransitionEffect;

// Restores the AVX2 loops when a test ends, however it ends.
struct BaselineOnly {
  // Passing false leaves the AVX2 loops as the processor allows them, so one guard type serves
  // both passes of ExpectSameBothWays.
  explicit BaselineOnly(bool off) { cpu::DisableAvx2(off); }
  // Runs on every way out of the scope, an ASSERT's early return included, so a failing case
  // cannot leave later tests on the baseline loops.
  ~BaselineOnly() { cpu::DisableAvx2(false); }
};

// Sizes of the destination, new and old pictures, then the rectangle's position and size handed to
// the step; the source offsets are passed as 0 in every case.
struct Case {
  int dstW, dstH, newW, newH, oldW, oldH;
  int x, y, w, h;
};

// Runs the step on fresh copies of the same pictures with and without AVX2 and compares every destination byte.
void ExpectSameBothWays(E code, const Case& c, int level, int direction, const std::string& what) {
  // After the loop, result[0] holds the destination drawn with AVX2 and result[1] the one drawn by
  // the baseline loops.
  std::unique_ptr<Picture> result[2];
  for (int off = 0; off < 2; ++off) {
    // The guard lives for one pass: off == 1 turns AVX2 off for the second run, and its destructor
    // turns it back on before the comparison.
    BaselineOnly mode(off == 1);
    // FromCache hands out clones of one cached picture per seed and size, so both passes start
    // from identical bytes even though each pass writes into its own destination; seeds 11, 12 and
    // 13 keep the three pictures different from one another.
    auto dst = MakeNoise(11, c.dstW, c.dstH), nw = MakeNoise(12, c.newW, c.newH), old = MakeNoise(13, c.oldW, c.oldH);
    // The step's return value is not checked; only the destination bytes are compared.
    RunStep(code, dst.get(), nw.get(), old.get(), level, c.x, c.y, 0, 0, c.w, c.h, direction);
    result[off] = std::move(dst);
  }
  ExpectSamePixels(*result[0], *result[1], what);
}

TEST(VectorDifferential, SwirlsGiveTheBaselineBytes) {
  // Without AVX2 both passes would run the baseline loops and prove nothing, so the test is
  // skipped.
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  // A fixed seed draws the same random cases on every run, so a failure can be reproduced.
  std::mt19937 rng(5);
  // Both ends are inclusive: pick(1, 800) can give 1 or 800.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Case> cases = {
      {800, 600, 800, 600, 800, 600, 0, 0, 800, 600},  // the screen
      {800, 600, 640, 480, 333, 271, 0, 0, 800, 600},  // sources smaller than the rectangle
      {301, 203, 800, 600, 800, 600, 0, 0, 800, 600},  // destination smaller than the rectangle
      {800, 600, 800, 600, 800, 600, 0, 0, 9, 7},      // rows shorter than one vector step plus a tail
  };
  // Six random rectangles, each with a destination at least half the rectangle plus one wide and
  // high; for example w = 300 gives a destination width from 151 to 800, so it can still be
  // narrower than the rectangle.
  for (int i = 0; i < 6; ++i) {
    const int w = pick(1, 800), h = pick(1, 600);
    cases.push_back({pick(w / 2 + 1, 800), pick(h / 2 + 1, 600), pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600),
                     0, 0, w, h});
  }
  // 3 effects × 10 cases × 2 directions × 5 levels make 300 comparisons; the random levels are
  // drawn again for each direction, so the middle levels differ from run to run of the inner loop.
  for (E code : {E::Swirl, E::SwirlFade, E::Twist})
    for (const Case& c : cases)
      for (int direction : {0, 1})
        for (int level : {1, pick(2, 127), 128, pick(129, 254), 255}) {
          ExpectSameBothWays(code, c, level, direction,
                             "code " + std::to_string(int(code)) + " rect " + std::to_string(c.w) + "x" +
                                 std::to_string(c.h) + " level " + std::to_string(level) + " direction " +
                                 std::to_string(direction));
        }
}

TEST(VectorDifferential, RippleGivesTheBaselineBytes) {
  // Skipped without AVX2, as with the swirls.
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // New at least as large as the ripple's reach (the vector loop's case) and smaller (the baseline's only).
  const std::vector<Case> cases = {
      {800, 600, 800, 600, 800, 600, 0, 0, 800, 600}, {800, 600, 793, 593, 800, 600, 0, 0, 800, 600},
      {555, 444, 900, 700, 800, 600, 0, 0, 800, 600}, {800, 600, 800, 600, 611, 389, 0, 0, 800, 600},
      {800, 600, 700, 600, 800, 600, 0, 0, 800, 600},
  };
  // 5 cases × 5 levels make 25 comparisons, all with direction 0.
  for (const Case& c : cases)
    for (int level : {1, pick(2, 254), pick(2, 254), 128, 255})
      ExpectSameBothWays(
          E::Ripple, c, level, 0,
          "ripple new " + std::to_string(c.newW) + "x" + std::to_string(c.newH) + " level " + std::to_string(level));
}

TEST(VectorDifferential, FlyingBlocksLandWhereTheBaselinePutsThem) {
  // Skipped without AVX2, as with the swirls.
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(13);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Case> cases = {
      {800, 600, 800, 600, 800, 600, 0, 0, 800, 600},      // the screen
      {800, 600, 800, 600, 800, 600, -13, 9, 797, 601},    // offset, odd sizes, past the edges
      {800, 600, 800, 600, 800, 600, 0, 0, 37, 5},         // fewer blocks a row than one vector step
      {1000, 700, 1000, 700, 1000, 700, 0, 0, 1000, 700},  // wider than the distance table covers: one by one
      {640, 480, 333, 271, 800, 600, 5, -3, 639, 479},     // smaller sources
  };
  // Four random cases whose position runs from -40 to 40 on each axis, so the rectangle can start
  // before the pictures' edges or inside them.
  for (int i = 0; i < 4; ++i) {
    cases.push_back({pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(-40, 40),
                     pick(-40, 40), pick(1, 800), pick(1, 600)});
  }
  // 3 effects × 9 cases × 5 levels make 135 comparisons.
  for (E code : {E::BlocksConverge, E::BlocksDisperse, E::BlocksConvergeFine})
    for (const Case& c : cases)
      for (int level : {1, pick(2, 127), 128, pick(129, 254), 255}) {
        ExpectSameBothWays(code, c, level, 0,
                           "code " + std::to_string(int(code)) + " at " + std::to_string(c.x) + "," +
                               std::to_string(c.y) + " size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " level " + std::to_string(level));
      }
}

TEST(VectorDifferential, RuleAndMaskWipesGiveTheBaselineBytes) {
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(9);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // A noise picture as the mask gives the wipe varied mask bytes over the whole rectangle.
  auto mask = MakeNoise(14, 800, 600);
  // Set once before the cases, so both passes of every case read the same mask.
  TransitionMask = mask.get();
  std::vector<Case> cases = {{800, 600, 800, 600, 800, 600, 0, 0, 800, 600}};
  for (int i = 0; i < 6; ++i) {
    cases.push_back({pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(-20, 100),
                     pick(-20, 100), pick(1, 800), pick(1, 600)});
  }
  for (E code : {E::RuleWipe, E::MaskWipe})
    for (const Case& c : cases)
      for (int level : {0, 1, pick(2, 254), pick(2, 254), 128, 255, 256}) {
        ExpectSameBothWays(code, c, level, 0,
                           "code " + std::to_string(int(code)) + " at " + std::to_string(c.x) + "," +
                               std::to_string(c.y) + " size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " level " + std::to_string(level));
      }
  // Cleared because the mask picture is freed when the test returns.
  TransitionMask = nullptr;
}

TEST(VectorDifferential, TableAndGreyFadesGiveTheBaselineBytes) {
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The 13x5 rectangle at (3, 1) gives short rows that do not start at the picture's edge.
  std::vector<Case> cases = {{800, 600, 800, 600, 800, 600, 0, 0, 800, 600},
                             {800, 600, 800, 600, 800, 600, 3, 1, 13, 5}};
  for (int i = 0; i < 6; ++i) {
    cases.push_back({pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(1, 800), pick(1, 600), pick(-20, 100),
                     pick(-20, 100), pick(1, 800), pick(1, 600)});
  }
  for (E code : {E::TableFade, E::GreyFade})
    for (const Case& c : cases)
      for (int level : {1, pick(2, 126), 127, 128, pick(129, 254), 255, 256}) {
        ExpectSameBothWays(code, c, level, 0,
                           "code " + std::to_string(int(code)) + " at " + std::to_string(c.x) + "," +
                               std::to_string(c.y) + " size " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " level " + std::to_string(level));
      }
}

}  // namespace
