// The paint of the screen picture into the window with every screen-shake kind, clipped to the picture and the window.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/picture.h"
#include "scenario/script_engine.h"
#include "support/shell_harness.h"

namespace {

constexpr uint32_t kOld = 0x00ABCDEF;  // what the window showed before the paint

uint32_t Pattern(int x, int y) { return uint32_t(x) | (uint32_t(y) << 12); }

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(h.Start(), StartResult::Running);
    FillScreen(800, 600);
  }

  void FillScreen(int width, int height) {
    if (PictureTable[PictureSlot::Screen]->Width() != width) {
      delete PictureTable[PictureSlot::Screen];
      PictureTable[PictureSlot::Screen] = new Picture();
      PictureTable[PictureSlot::Screen]->image->Create(width, height);
    }
    Image& img = *PictureTable[PictureSlot::Screen]->image;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) *img.PixelAddress(x, y) = Pattern(x, y) | 0xFF000000u;  // alpha is ignored
  }

  // Paints once and returns the row offsets the paint will have read. A running shake's paint first takes the offset
  // of row 0 for every kind; the row kinds then read rows 0-599 in order (row 0 moves the wave's phase each time).
  std::vector<int> PaintAndRecordOffsets(int rowsRead) {
    ScreenShake saved = theScriptEngine->shake;
    std::vector<int> offsets;
    if (saved.active) theScriptEngine->ShakeOffset(0);
    for (int row = 0; row < rowsRead; ++row) offsets.push_back(theScriptEngine->ShakeOffset(row));
    theScriptEngine->shake = saved;
    std::fill(h.host().window.MutableImage().begin(), h.host().window.MutableImage().end(), kOld);
    WindowProc(&h.host().window, WindowMessage::Paint);
    return offsets;
  }

  // Every window pixel is the screen pixel it maps to, or the old content where that lies outside the screen.
  template <class SourceOf>
  void ExpectWindow(SourceOf sourceOf, int width, int height, const char* what) {
    int bad = 0;
    for (int y = 0; y < 600 && bad < 5; ++y) {
      for (int x = 0; x < 800 && bad < 5; ++x) {
        auto [sx, sy, drawn] = sourceOf(x, y);
        uint32_t want = drawn && sx >= 0 && sy >= 0 && sx < width && sy < height ? Pattern(sx, sy) : kOld;
        if (h.WindowPixel(x, y) != want) {
          ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << std::hex << h.WindowPixel(x, y) << " want "
                        << want;
          ++bad;
        }
      }
    }
  }

  void StartShake(uint8_t kind, int16_t amplitude, int32_t phase, uint32_t elapsed, uint32_t period) {
    ScreenShake& s = theScriptEngine->shake;
    s.active = 1;
    s.loop = 1;
    s.kind = kind;
    s.amplitude = amplitude;
    s.phase = phase;
    s.period = period;
    s.startTime = h.host().clock.NowMs() - elapsed;
  }

  mvtest::ShellHarness h;
};

struct Source {
  int x, y;
  bool drawn;
};

TEST_F(Paint, WithoutShakeTheWholeScreenIsCopied) {
  PaintAndRecordOffsets(0);
  ExpectWindow([](int x, int y) { return Source{x, y, true}; }, 800, 600, "no shake");
}

TEST_F(Paint, WholeFrameShakesShiftByKindAndPhase) {
  struct Case {
    uint8_t kind;
    int32_t phase;
    int dxSign, dySign;  // destination shift in units of the offset; 0, 0 with drawn false: nothing drawn
    bool drawn;
  };
  const Case cases[] = {
      {0, 0, 1, 0, true},  {1, 0, 0, 1, true},  {2, 1, 1, 1, true},  {2, 2, -1, 1, true},   {3, 1, 1, 1, true},
      {3, 2, -1, 1, true}, {4, 1, -1, 1, true}, {4, 2, 1, 1, true},  {5, 1, -1, 1, true},   {5, 2, 1, 1, true},
      {2, 0, 0, 0, false}, {4, 3, 0, 0, false}, {8, 1, 0, 0, false}, {200, 1, 0, 0, false},
  };
  for (int16_t amplitude : {25, -40}) {
    for (const Case& c : cases) {
      // A quarter of the period: the offset is the whole amplitude.
      StartShake(c.kind, amplitude, c.phase, 90, 360);
      PaintAndRecordOffsets(0);
      const int o = amplitude;
      std::string what = "kind " + std::to_string(c.kind) + " phase " + std::to_string(c.phase) + " amplitude " +
                         std::to_string(amplitude);
      ExpectWindow(
          [&](int x, int y) {
            return Source{x - c.dxSign * o, y - c.dySign * o, c.drawn};
          },
          800, 600, what.c_str());
    }
  }
}

TEST_F(Paint, RowWavesShiftEachRowByItsOwnOffset) {
  for (uint8_t kind : {6, 7}) {
    StartShake(kind, 30, 10, 1000, 500);  // past the swell: full amplitude
    std::vector<int> offsets = PaintAndRecordOffsets(600);
    bool varied = false;
    for (int o : offsets) varied |= o != offsets[0];
    EXPECT_TRUE(varied);
    if (kind == 6) {
      ExpectWindow([&](int x, int y) { return Source{x - offsets[y], y, true}; }, 800, 600, "kind 6");
    } else {
      ExpectWindow([&](int x, int y) { return Source{x, y + offsets[y], true}; }, 800, 600, "kind 7");
    }
  }
}

TEST_F(Paint, ASmallerScreenPictureIsReadOnlyInsideItself) {
  FillScreen(300, 200);
  PaintAndRecordOffsets(0);
  ExpectWindow([](int x, int y) { return Source{x, y, true}; }, 300, 200, "small screen");
  StartShake(7, 50, 0, 1000, 500);
  std::vector<int> offsets = PaintAndRecordOffsets(600);
  ExpectWindow([&](int x, int y) { return Source{x, y + offsets[y], true}; }, 300, 200, "small screen, kind 7");
}

TEST_F(Paint, ShakeOffsetsFollowTimeAndEndWithoutLoop) {
  ScreenShake& s = theScriptEngine->shake;
  StartShake(0, 20, 0, 90, 360);
  EXPECT_EQ(theScriptEngine->ShakeOffset(0), 20);
  StartShake(0, 20, 0, 270, 360);
  EXPECT_EQ(theScriptEngine->ShakeOffset(0), -20);
  // A cycle that is over restarts a looping shake and steps the diagonal phase 1 -> 2 -> 1.
  StartShake(2, 20, 1, 400, 360);
  EXPECT_EQ(theScriptEngine->ShakeOffset(0), 0);
  EXPECT_EQ(s.phase, 2);
  EXPECT_EQ(s.startTime, h.host().clock.NowMs());
  s.startTime -= 400;
  theScriptEngine->ShakeOffset(0);
  EXPECT_EQ(s.phase, 1);
  // Without the loop it ends; a stalled frame (a huge elapsed time) ends it too instead of wrapping.
  StartShake(0, 20, 0, 0xF0000000u, 360);
  s.loop = 0;
  EXPECT_EQ(theScriptEngine->ShakeOffset(0), 0);
  EXPECT_EQ(s.active, 0);
  // A period of 0 never divides.
  StartShake(1, 20, 0, 5, 0);
  s.loop = 0;
  EXPECT_EQ(theScriptEngine->ShakeOffset(0), 0);
  EXPECT_EQ(s.active, 0);
}

}  // namespace
