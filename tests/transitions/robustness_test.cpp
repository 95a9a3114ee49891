// Every code over extreme levels and small, empty or missing pictures: nothing outside the pictures is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/transitions/transition_test_util.h"

namespace {

using namespace transtest;

constexpr int kExtremeLevels[] = {INT_MIN, -65537, -256, -1, 0, 1, 127, 254, 255, 256, 300, 65535, 65536, INT_MAX};

struct Shape {
  const char* name;
  int dstW, dstH, newW, newH, oldW, oldH;
};

constexpr Shape kShapes[] = {
    {"screen", 800, 600, 800, 600, 800, 600},      {"small", 37, 23, 41, 19, 5, 3}, {"tall", 3, 700, 801, 2, 800, 601},
    {"new smaller", 800, 600, 640, 480, 800, 600}, {"one pixel", 1, 1, 1, 1, 1, 1},
};

// The pictures are allocated at exactly their size, so the sanitizers catch any access past them.
TEST(TransitionRobustness, AllCodesAllLevelsAllShapes) {
  for (const Shape& shape : kShapes) {
    auto dst = MakeNoise(1, shape.dstW, shape.dstH);
    auto nw = MakeNoise(2, shape.newW, shape.newH);
    auto old = MakeNoise(3, shape.oldW, shape.oldH);
    auto mask = MakeNoise(4, shape.dstW, shape.dstH);
    TransitionMask = mask.get();
    for (int code = 0; code < kTransitionCodeCount; ++code) {
      for (int level : kExtremeLevels) {
        SCOPED_TRACE(std::string(shape.name) + " code " + std::to_string(code) + " level " + std::to_string(level));
        RunStep(Code(code), dst.get(), nw.get(), old.get(), level);
        RunStep(Code(code), dst.get(), nw.get(), old.get(), level, -3, 5, 7, -2, 805, 597, 1);
        RunStep(Code(code), dst.get(), nw.get(), old.get(), level, 10, 10, 0, 0, -5, -7);
        RunStep(Code(code), dst.get(), nw.get(), old.get(), level, 0, 0, 0, 0, 0, 0);
      }
    }
    TransitionMask = nullptr;
  }
}

bool ReadsOld(int code) {
  const int readers[] = {5, 6, 7, 8, 16, 17, 19, 20, 25, 32, 35, 36, 37, 39, 69, 70, 73, 78, 79};
  return (code >= 40 && code <= 59) || std::find(std::begin(readers), std::end(readers), code) != std::end(readers);
}

TEST(TransitionRobustness, MissingAndEmptyPicturesDrawNothingWhereTheyAreRead) {
  auto empty = std::make_unique<Picture>();
  for (int code = 0; code < kTransitionCodeCount; ++code) {
    for (int level : {0, 128, 256}) {
      SCOPED_TRACE("code " + std::to_string(code) + " level " + std::to_string(level));
      auto dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
      TransitionMask = nullptr;  // mask wipes without a mask draw nothing
      // No new picture (null or empty): nothing can come from it, and nothing faults.
      for (Picture* missing : {static_cast<Picture*>(nullptr), empty.get()}) {
        RunStep(Code(code), dst.get(), missing, old.get(), level);
        for (int y = 0; y < 600; y += 13)
          for (int x = 0; x < 800; x += 13) ASSERT_NE(TagOf(At(*dst, x, y)), uint32_t(kNew));
      }
      // No old picture: the effects that read it draw nothing (the table fade fades the destination itself, the
      // wave fade draws the old rows only when there is one).
      if (ReadsOld(code)) {
        dst = MakeTagged(kScreen);
        const auto before = Pixels(*dst);
        for (Picture* missing : {static_cast<Picture*>(nullptr), empty.get()}) {
          RunStep(Code(code), dst.get(), nw.get(), missing, level);
          ASSERT_EQ(Pixels(*dst), before);
        }
      }
      // No destination: nothing at all.
      RunStep(Code(code), nullptr, nw.get(), old.get(), level);
      RunStep(Code(code), empty.get(), nw.get(), old.get(), level);
    }
  }
}

TEST(TransitionRobustness, CodesOutsideTheTableDrawNothing) {
  auto dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
  const auto before = Pixels(*dst);
  for (int code : {-1, 80, 81, 255, INT_MAX, INT_MIN}) {
    EXPECT_EQ(RunStep(Code(code), dst.get(), nw.get(), old.get(), 128), 0);
    EXPECT_EQ(RunStep(Code(code), dst.get(), nw.get(), old.get(), 256), 0);
  }
  EXPECT_EQ(Pixels(*dst), before);
}

TEST(TransitionRobustness, TheTopLevelDrawsTheFinishedPicture) {
  // The effects with a finished state draw the new picture at 256 (Twist and the soft wipes from 255).
  const int finishing[] = {0, 1, 2, 4, 16, 17, 19, 20, 21, 24, 25, 36, 37, 39, 62, 63, 64, 65, 66, 67};
  for (int code : finishing) {
    auto dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
    RunStep(Code(code), dst.get(), nw.get(), old.get(), 256);
    EXPECT_EQ(Pixels(*dst), Pixels(*nw)) << "code " << code;
  }
  for (int code : {18, 62, 63, 64, 65, 66, 67}) {
    auto dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
    RunStep(Code(code), dst.get(), nw.get(), old.get(), 255);
    EXPECT_EQ(Pixels(*dst), Pixels(*nw)) << "code " << code;
  }
  // Level 0 draws nothing in the effects that guard it.
  for (int code : {0, 1, 2, 4, 16, 17, 18, 19, 20, 21, 34, 36, 37, 39, 62, 63, 64, 65, 66, 67, 68}) {
    auto dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
    const auto before = Pixels(*dst);
    RunStep(Code(code), dst.get(), nw.get(), old.get(), 0);
    EXPECT_EQ(Pixels(*dst), before) << "code " << code;
  }
}

}  // namespace
