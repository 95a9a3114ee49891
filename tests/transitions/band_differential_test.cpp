// Every transition drawn in bands of rows over the worker pool against the same step on the caller alone: the same
// bytes in every picture, for every code, over the screen, odd rectangles, smaller sources and a source that is the
// destination.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics/row_split.h"
#include "platform/crt_random.h"
#include "transition_test_util.h"

namespace {

using namespace transtest;

// Restores the banded path when a test ends, however it ends.
struct OneThread {
  explicit OneThread(bool on) { gfx::SetSingleThread(on); }
  ~OneThread() { gfx::SetSingleThread(false); }
};

struct Case {
  const char* name;
  int dstW, dstH, newW, newH, oldW, oldH;
  int x, y, sx, sy, w, h;
  bool newIsDestination;
  bool keyPixels = false;  // every picture about a quarter the colour key
};

constexpr Case kCases[] = {
    {"screen", 800, 600, 800, 600, 800, 600, 0, 0, 0, 0, 800, 600, false},
    {"offset rectangle, smaller sources", 800, 600, 640, 480, 797, 599, 13, 7, 5, 11, 771, 583, false},
    {"new is the destination", 800, 600, 800, 600, 800, 600, 3, 2, 9, 4, 790, 590, true},
    {"rectangle past the destination's edges, odd sizes", 800, 600, 797, 599, 800, 600, 13, 9, 0, 0, 797, 597, false},
    {"pictures with key pixels", 800, 600, 800, 600, 800, 600, 0, 0, 0, 0, 800, 600, false, true},
};

struct Result {
  std::unique_ptr<Picture> dst, nw, old;
};

Result Step(int code, const Case& c, int level, int direction, bool oneThread) {
  OneThread mode(oneThread);
  const auto make = c.keyPixels ? MakeKeyedNoise : MakeNoise;
  auto dst = make(21, c.dstW, c.dstH), nw = make(22, c.newW, c.newH), old = make(23, c.oldW, c.oldH);
  static const std::unique_ptr<Picture> mask = MakeNoise(24, 800, 600);  // only read
  TransitionMask = mask.get();
  plat::CrtRandom::Seed(7);  // the row jitter draws from the program's sequence
  Picture* source = c.newIsDestination ? dst.get() : nw.get();
  RunTransition(Code(code), dst.get(), source, old.get(), c.x, c.y, c.sx, c.sy, c.w, c.h, level, direction);
  TransitionMask = nullptr;
  return {std::move(dst), std::move(nw), std::move(old)};
}

void ExpectEveryCodeSame(const Case& c) {
  EnsureTransitionTables();
  for (int code = 0; code < kTransitionCodeCount; ++code) {
    for (int level : {0, 128, 255}) {
      for (int direction : {0, 1}) {
        if (direction == 1 && !(code == 16 || code == 17 || code == 18)) continue;  // only the swirls read it
        const std::string what = std::string(c.name) + " code " + std::to_string(code) + " level " +
                                 std::to_string(level) + " direction " + std::to_string(direction);
        const Result banded = Step(code, c, level, direction, false);
        const Result alone = Step(code, c, level, direction, true);
        ExpectSamePixels(*banded.dst, *alone.dst, what + " destination");
        ExpectSamePixels(*banded.nw, *alone.nw, what + " new");
        ExpectSamePixels(*banded.old, *alone.old, what + " old");
      }
    }
  }
}

// One test a case, so that they run side by side.
TEST(BandDifferential, EveryCodeOverTheScreen) { ExpectEveryCodeSame(kCases[0]); }
TEST(BandDifferential, EveryCodeOverAnOffsetRectangleWithSmallerSources) { ExpectEveryCodeSame(kCases[1]); }
TEST(BandDifferential, EveryCodeWithNewTheDestination) { ExpectEveryCodeSame(kCases[2]); }
TEST(BandDifferential, EveryCodeOverARectanglePastTheDestinationsEdges) { ExpectEveryCodeSame(kCases[3]); }
TEST(BandDifferential, EveryCodeOverPicturesWithKeyPixels) { ExpectEveryCodeSame(kCases[4]); }

}  // namespace
