// The transitions drawn with blits: which pixels come from the new picture, the old one or stay, level by level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/crt_random.h"
#include "tests/transitions/transition_test_util.h"

namespace {

using namespace transtest;
using E = TransitionEffect;

// Holds a fresh tagged screen, new and old picture per Scene, so each case starts from an
// untouched destination. Run's defaults place the full 800 x 600 rectangle at the origin with no
// source offset.
struct Scene {
  std::unique_ptr<Picture> dst = MakeTagged(kScreen), nw = MakeTagged(kNew), old = MakeTagged(kOld);
  void Run(E code, int level, int x = 0, int y = 0, int sx = 0, int sy = 0, int w = 800, int h = 600) {
    transtest::RunStep(code, dst.get(), nw.get(), old.get(), level, x, y, sx, sy, w, h);
  }
  // Reads the destination only. A tagged value carries the picture's tag plus the x and y it was
  // read from, so one equality proves both the source and the position.
  uint32_t Get(int x, int y) const { return At(*dst, x, y); }
};

// Every pixel of the screen is the expected source's own pixel at the same place (kNew, kOld) or untouched.
void ExpectRegions(const Scene& s, const std::function<Tag(int, int)>& source, const std::string& what) {
  // Builds each expected value from the source's tag at the same coordinates, so a pixel taken
  // from the right picture but the wrong place still fails.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const uint32_t want = Tagged(source(x, y), x, y), got = s.Get(x, y);
      if (want != got) {
        // FAIL() returns from this function, so each call reports only its first mismatched pixel.
        // The caller's loops then go on to the next case.
        FAIL() << what << ": pixel (" << x << ", " << y << ") has tag " << TagOf(got) << " from (" << XOf(got) << ", "
               << YOf(got) << "), expected tag " << source(x, y);
      }
    }
}

// Labels failures with the numeric effect code and level.
std::string Name(E code, int level) { return "code " + std::to_string(int(code)) + " level " + std::to_string(level); }

TEST(RevealEffects, ShapeRevealsShowNewInsideTheirShape) {
  struct Shape {
    E code;
    std::function<bool(int, int, int)> inside;  // (x, y, level)
  };
  const Shape shapes[] = {
      {E::OpenHorizontal,
       [](int x, int, int l) {
         // b is the half-width of the open band. Level 128 gives 128 x 400 >> 8 = 200, so columns
         // 200 to 599 are new, which the spot checks below pin down.
         int b = l * 400 >> 8;
         return x >= 400 - b && x < 400 + b;
       }},
      {E::CloseHorizontal,
       [](int x, int, int l) {
         // Closing bands grow in from both edges by the same b. At level 128 the new columns are x
         // < 200 and x >= 600.
         int b = l * 400 >> 8;
         return x < b || x >= 800 - b;
       }},
      {E::OpenVertical,
       [](int, int y, int l) {
         int b = l * 300 >> 8;
         return y >= 300 - b && y < 300 + b;
       }},
      {E::CloseVertical,
       [](int, int y, int l) {
         int b = l * 300 >> 8;
         return y < b || y >= 600 - b;
       }},
      {E::BoxOut,
       [](int x, int y, int l) {
         // Both half-extents scale with the level. At 255, bx = 398 and by = 298, so a border two
         // pixels wide still shows the screen.
         int bx = l * 400 >> 8, by = l * 300 >> 8;
         return x >= 400 - bx && x < 400 + bx && y >= 300 - by && y < 300 + by;
       }},
      {E::BoxFromCorner, [](int x, int y, int l) { return x < (l * 800 >> 8) && y < (l * 600 >> 8); }},
  };
  for (const Shape& shape : shapes) {
    // Level 0 gives b = 0 and no new pixels. Level 255 is one short of finished; 256 is not
    // checked here.
    for (int level : {0, 1, 128, 254, 255}) {
      Scene s;
      s.Run(shape.code, level);
      ExpectRegions(
          s, [&](int x, int y) { return shape.inside(x, y, level) ? kNew : kScreen; }, Name(shape.code, level));
    }
  }
  // Pins the exact edges at level 128. Columns 199 and 600 keep the screen, while 200 and 599 are
  // new.
  Scene s;
  s.Run(E::OpenHorizontal, 128);
  EXPECT_EQ(TagOf(s.Get(199, 0)), uint32_t(kScreen));
  EXPECT_EQ(TagOf(s.Get(200, 0)), uint32_t(kNew));
  EXPECT_EQ(TagOf(s.Get(599, 599)), uint32_t(kNew));
  EXPECT_EQ(TagOf(s.Get(600, 0)), uint32_t(kScreen));
}

TEST(RevealEffects, IrisGrowsADiscFromTheCentre) {
  // Levels 0 and 256 are the guarded ends: all screen or all new. Levels in between are compared
  // against the rebuilt disc.
  for (int level : {0, 1, 40, 128, 200, 255, 256}) {
    Scene s;
    s.Run(E::Iris, level);
    if (level <= 0) {
      ExpectRegions(
          s, [](int, int) { return kScreen; }, "iris 0");
      continue;
    }
    if (level >= 256) {
      ExpectRegions(
          s, [](int, int) { return kNew; }, "iris finished");
      continue;
    }
    // d is the disc's diameter in pixels. Level 128 gives 700 and level 255 gives 1394.
    const int d = level * 1400 >> 8;
    std::vector<std::pair<int, int>> spans(600, {0, 0});  // [left, right) per row, union of the rows drawn
    // Walks row offsets k from -d/2 up to d/2 - 1. Each chord is floor(sqrt(d² - 4k²)), the disc's
    // full width at that row. For d = 700 and k = 0: chord 700, left 50, width 700.
    for (int k = -(d >> 1); k < (d >> 1); ++k) {
      const int chord = int(std::floor(std::sqrt(double(d) * d - 4.0 * k * k)));
      // Clamps a chord wider than the screen to left 0 and width 800. For example, d = 1394 at k =
      // 0 covers every column.
      const int left = std::max(400 - (chord >> 1), 0), width = std::min(chord, 800 - left);
      // Rows above the top clamp to row 0, so many chords land on that row. This is why each row
      // keeps the union of its spans rather than the last one. Rows past 599 are skipped.
      const int row = std::max(300 + k, 0);
      if (row >= 600 || width <= 0) continue;
      auto& sp = spans[row];
      // An empty span, where left equals right, takes the chord as it is; otherwise the span
      // widens to cover both.
      if (sp.first == sp.second)
        sp = {left, left + width};
      else
        sp = {std::min(sp.first, left), std::max(sp.second, left + width)};
    }
    ExpectRegions(
        s, [&](int x, int y) { return x >= spans[y].first && x < spans[y].second ? kNew : kScreen; },
        Name(E::Iris, level));
  }
}

TEST(RevealEffects, BlindsRevealEachBandFromItsEdge) {
  struct Blind {
    E code;
    bool oldFirst;
    std::function<bool(int, int, int)> inside;  // (x, y, n)
  };
  // A 20-pixel band starting at start is covered for min(n - k, 20) pixels, where k is the band's
  // place in the start order. A negative length covers nothing. For example, n = 30 and k = 20
  // covers the first 10 pixels.
  auto band = [](int pos, int start, int n, int k) { return pos >= start && pos < start + std::min(n - k, 20); };
  const Blind blinds[] = {
      {E::BlindsLeftToRight, true, [&](int x, int, int n) { return band(x, x / 20 * 20, n, x / 20); }},
      {E::BlindsRightToLeft, true, [&](int x, int, int n) { return band(x, x / 20 * 20, n, 39 - x / 20); }},
      {E::BlindsTopToBottom, true, [&](int, int y, int n) { return band(y, y / 20 * 20, n, y / 20); }},
      {E::BlindsBottomToTop, true, [&](int, int y, int n) { return band(y, y / 20 * 20, n, 29 - y / 20); }},
      {E::BlindsFromCentre, false,
       [&](int x, int, int n) {
         // k is the band's distance from the centre in bands. The band at 400 has k = 0, and the
         // bands at 380 and 420 both have k = 1.
         const int start = x / 20 * 20, k = std::abs(start - 400) / 20;
         return band(x, start, n, k);
       }},
      {E::BlindsFromSides, false,
       [&](int x, int, int n) {
         // A band counts as new if either its index from the left or its index from the right
         // covers the pixel. The band at 780 has right index (800 - 780) / 20 = 1.
         const int start = x / 20 * 20;
         return band(x, start, n, start / 20) || band(x, start, n, (800 - start) / 20);
       }},
  };
  for (const Blind& b : blinds) {
    for (int level : {0, 1, 60, 128, 254, 255}) {
      // n is progress in pixels across the stagger: level x 60 / 256, or x 40 for the sides form.
      // Level 128 gives 30 (or 20). With oldFirst set, uncovered pixels must show old, while the
      // centre and sides forms leave the screen there.
      const int n = level * (b.code == E::BlindsFromSides ? 40 : 60) / 256;
      Scene s;
      s.Run(b.code, level);
      ExpectRegions(
          s, [&](int x, int y) { return b.inside(x, y, n) ? kNew : (b.oldFirst ? kOld : kScreen); },
          Name(b.code, level));
    }
  }
}

TEST(RevealEffects, RowJitterShiftsEachRowByTheNextRandomValue) {
  for (E code : {E::RowJitterIn, E::RowJitterOut}) {
    for (int level : {1, 100, 255}) {
      // Builds the tables first, so whatever that does happens before the seed. Reseeding after
      // the run replays exactly the draws the effect made, one per row in row order.
      EnsureTransitionTables();
      plat::CrtRandom::Seed(1234);
      Scene s;
      s.Run(code, level);
      plat::CrtRandom::Seed(1234);
      // RowJitterIn narrows as the level rises and RowJitterOut widens. Level 255 In and level 1
      // Out both give spread 1, hence shift 0.
      const int spread = code == E::RowJitterIn ? 256 - level : level;
      for (int r = 0; r < 600; ++r) {
        // The shift lies in [-(spread >> 1), spread - 1 - (spread >> 1)]. Spread 156 gives -78 to
        // 77.
        const int shift = plat::CrtRandom::Next() % spread - (spread >> 1);
        for (int x : {0, 1, 399, 798, 799}) {
          // Column x reads new at x - shift. Reads that fall outside the picture leave the
          // screen's own pixel.
          const int from = x - shift;
          const uint32_t want = from >= 0 && from < 800 ? Tagged(kNew, from, r) : Tagged(kScreen, x, r);
          ASSERT_EQ(s.Get(x, r), want) << Name(code, level) << " row " << r << " x " << x;
        }
      }
    }
  }
}

TEST(RevealEffects, StreaksReachAcrossFromTheirEdge) {
  // Seeded once for the whole loop, so exact lengths depend on draw order. The checks therefore
  // use only the bounds 16k to 25k.
  plat::CrtRandom::Seed(5);
  for (E code : {E::StreaksFromLeft, E::StreaksFromTop, E::StreaksFromRight, E::StreaksFromBottom}) {
    for (int level : {0, 64, 128, 254}) {
      Scene s;
      s.Run(code, level);
      // k scales the streak length: level 0 gives 1, 64 gives 11, 128 gives 21 and 254 gives 40.
      const int k = level * 5 / 32 + 1;
      const bool rows = code == E::StreaksFromLeft || code == E::StreaksFromRight;
      for (int i = 0; i < (rows ? 600 : 800); ++i) {
        // Each line is new from its edge for a length of k x (16 to 25), or untouched when that reaches past the far
        // edge; the bottom streaks draw the whole column then.
        int length = 0;
        const int extent = rows ? 800 : 600;
        // Walks inward from the starting edge until the first pixel that is not new, requiring
        // each new pixel to sit at its own coordinates.
        for (int j = 0; j < extent; ++j) {
          const int x = rows ? (code == E::StreaksFromLeft ? j : 799 - j) : i;
          const int y = rows ? i : (code == E::StreaksFromTop ? j : 599 - j);
          if (TagOf(s.Get(x, y)) != kNew) break;
          ASSERT_EQ(s.Get(x, y), Tagged(kNew, x, y));
          ++length;
        }
        // An empty line is allowed only when the longest streak, 25k, passes the far edge. At k =
        // 21, 525 is below 800, so a row streak must be 336 to 525 long.
        if (length == 0) {
          ASSERT_GT(25 * k, extent) << Name(code, level) << " line " << i;  // reached past the far edge
        } else if (length < extent) {
          ASSERT_GE(length, 16 * k) << Name(code, level) << " line " << i;
          ASSERT_LE(length, 25 * k) << Name(code, level) << " line " << i;
        } else {
          // A fully new line is allowed only when 25k can reach the far edge.
          ASSERT_GE(25 * k, extent) << Name(code, level) << " line " << i;
        }
      }
    }
  }
}

TEST(RevealEffects, RollsStretchTheLineRowOrColumnBeforeIt) {
  for (int level : {0, 1, 128, 254, 255}) {
    Scene s;
    s.Run(E::RollDown, level);
    // Rows above line show new's row line stretched upward, and rows from it on show their own
    // row. Level 128 gives 299 and level 255 gives 596. Level 0 gives 0, so the whole screen is
    // new at its own rows.
    const int line = level * 599 >> 8;
    for (int y = 0; y < 600; ++y)
      for (int x : {0, 17, 799}) ASSERT_EQ(s.Get(x, y), Tagged(kNew, x, y < line ? line : y)) << level << " " << y;
    Scene t;
    t.Run(E::RollRight, level);
    // Same rule for columns. Level 128 puts the stretched column at 128 x 799 >> 8 = 399, which
    // the next test relies on.
    const int column = level * 799 >> 8;
    for (int x = 0; x < 800; ++x)
      for (int y : {0, 300, 599}) ASSERT_EQ(t.Get(x, y), Tagged(kNew, x < column ? column : x, y)) << level << " " << x;
  }
}

TEST(RevealEffects, RollRightSkipsKeyPixelsOfItsLineColumn) {
  Scene s;
  // Level 128 stretches column 399. Changing only its row-10 pixel shows that row 10's stretched
  // part keeps the screen, while row 11 still gets new's column 399.
  At(*s.nw, 399, 10) = 0x00FF00;  // green: the keyed copies leave what the screen showed
  s.Run(E::RollRight, 128);
  EXPECT_EQ(s.Get(0, 10), Tagged(kScreen, 0, 10));
  EXPECT_EQ(s.Get(398, 10), Tagged(kScreen, 398, 10));
  EXPECT_EQ(s.Get(0, 11), Tagged(kNew, 399, 11));
}

TEST(RevealEffects, ZoomsScaleIntoTheCentre) {
  for (int level : {0, 1, 2, 128, 255, 256}) {
    Scene s;
    s.Run(E::ZoomIn, level);
    const int W = 800 * level >> 8, H = 600 * level >> 8;
    // Equivalent to W or H flooring to zero. Among these levels only level 0 hits it; level 1
    // already gives W = 3 and H = 2.
    if (800 * level <= 255 || 600 * level <= 255) {
      ExpectRegions(
          s, [](int, int) { return kScreen; }, "zoom in nothing");
      continue;
    }
    // The scaled picture is centred. Level 128 gives W = 400 and H = 300 at (200, 150), sampled
    // every seventh pixel.
    const int left = 400 - W / 2, top = 300 - H / 2;
    for (int y = 0; y < 600; y += 7)
      for (int x = 0; x < 800; x += 7) {
        const bool inside = x >= left && x < left + W && y >= top && y < top + H;
        ASSERT_EQ(TagOf(s.Get(x, y)), uint32_t(inside ? kNew : kScreen)) << level << " " << x << "," << y;
      }
    if (level == 128) {
      EXPECT_EQ(s.Get(200, 150), Tagged(kNew, 0, 0));  // halving reads columns and rows 0, 2, 4 ...
      EXPECT_EQ(s.Get(201, 151), Tagged(kNew, 2, 2));
    }
  }
  // The fading zoom blends at the same size and finishes with a keyed copy from 256.
  Scene fade;
  fade.Run(E::ZoomInFade, 128);
  // Same halved read as ZoomIn, blended with the screen rather than copied. Pixels outside the
  // box, such as (100, 100), keep the screen.
  EXPECT_EQ(fade.Get(201, 151), Blend(Tagged(kScreen, 201, 151), Tagged(kNew, 2, 2), 127, 128));
  EXPECT_EQ(fade.Get(100, 100), Tagged(kScreen, 100, 100));
  // Drawn over the half-done scene, so level 256 must overwrite every pixel with new.
  fade.Run(E::ZoomInFade, 256);
  ExpectRegions(
      fade, [](int, int) { return kNew; }, "zoom fade finished");
  // Zoom out: new everywhere, old shrinking into the centre.
  for (int level : {0, 128, 254, 255}) {
    Scene out;
    out.Run(E::ZoomOut, level);
    // The old picture's box shrinks from 796 x 597 at level 0 to zero at 255. At zero, the W && H
    // guard makes every pixel new.
    const int W = (255 - level) * 800 >> 8, H = (255 - level) * 600 >> 8;
    for (int y = 0; y < 600; y += 5)
      for (int x = 0; x < 800; x += 5) {
        const bool inside =
            W && H && x >= 400 - W / 2 && x < 400 - W / 2 + W && y >= 300 - H / 2 && y < 300 - H / 2 + H;
        ASSERT_EQ(TagOf(out.Get(x, y)), uint32_t(inside ? kOld : kNew)) << level << " " << x << "," << y;
      }
  }
}

TEST(RevealEffects, WavesDisplaceRowsByTheCosine) {
  const TransitionTables& t = *EnsureTransitionTables();
  for (E code : {E::Wave, E::WaveAlt}) {
    for (int level : {0, 128, 255}) {
      Scene s;
      s.Run(code, level);
      for (int i = 0; i < 600; i += 37) {
        const int phase = code == E::Wave ? i : i + 256;
        // Amplitude falls linearly to zero at level 255. The table is indexed modulo 512, and
        // WaveAlt reads 256 entries further on.
        const int shift = int((int64_t(t.cosine[phase & 511]) * (255 - level) * 2) >> 16);
        for (int x : {0, 300, 799}) {
          const int from = x - shift;
          ASSERT_EQ(s.Get(x, i), from >= 0 && from < 800 ? Tagged(kNew, from, i) : Tagged(kScreen, x, i))
              << Name(code, level) << " row " << i;
        }
      }
    }
  }
  // WaveFade: old row at the shift, then new blended over it; at level 255 no shift.
  Scene fade;
  // At level 255 there is no shift, so the pixel is old and new at their shared place, blended
  // with weights 0 and 255.
  fade.Run(E::WaveFade, 255);
  EXPECT_EQ(fade.Get(10, 10), Blend(Tagged(kOld, 10, 10), Tagged(kNew, 10, 10), 0, 255));
  Scene alt;
  alt.Run(E::WaveFadeAlt, 255);  // row 16 has cosine 0, so no shift; v = 255 - 254 = 1: the faintest old over new
  EXPECT_EQ(alt.Get(10, 16), Blend(Tagged(kNew, 10, 16), Tagged(kOld, 10, 16), 254, 1));
  // Level 256 must leave both fade forms wholly new.
  for (E code : {E::WaveFade, E::WaveFadeAlt}) {
    Scene done;
    done.Run(code, 256);
    ExpectRegions(
        done, [](int, int) { return kNew; }, "wave finished");
  }
}

TEST(RevealEffects, DiagonalWipesGrowSpansOutOfTheDiagonals) {
  for (int level : {0, 1, 128, 255}) {
    Scene a;
    a.Run(E::StairWipeA, level);
    // g is the wipe's growth. Level 128 gives 400.
    const int g = 800 * level / 256;
    for (int i = 0; i < 600; i += 13) {
      // diag is where the main diagonal crosses row i. Level 128 at row 300: diag 400, right
      // clamp(500) = 500, left clamp(300) = 300, so new spans [300, 500).
      const int diag = i * 800 / 600;
      const int right = std::min(std::max(g + diag - i, diag), 800);
      const int left = std::min(std::max(diag + 600 - i - g, 0), diag);
      for (int x = 0; x < 800; x += 3)
        ASSERT_EQ(TagOf(a.Get(x, i)), uint32_t(x >= left && x < right ? kNew : kScreen))
            << level << " " << x << "," << i;
    }
    Scene b;
    b.Run(E::StairWipeB, level);
    for (int i = 0; i < 600; i += 13) {
      // Mirrors the first form on the other diagonal. At row 300 and level 128, edge is 400 and
      // the span is again [300, 500).
      const int edge = 800 - i * 800 / 600;
      const int left = std::min(std::max(edge + i - g, 0), edge);
      const int right = std::min(std::max(edge + i + g - 600, edge), 800);
      for (int x = 0; x < 800; x += 3)
        ASSERT_EQ(TagOf(b.Get(x, i)), uint32_t(x >= left && x < right ? kNew : kScreen))
            << level << " " << x << "," << i;
    }
  }
  // The quadrant forms run the two stairs in each quarter; at level 255 nearly everything is new.
  for (E code : {E::StairQuadWipeA, E::StairQuadWipeB}) {
    // Checked statistically over a 200 x 150 sample grid of 30000 points. Level 255 is drawn over
    // the level-0 result in the same scene.
    Scene q;
    q.Run(code, 0);
    int fresh = 0;
    for (int y = 0; y < 600; y += 4)
      for (int x = 0; x < 800; x += 4) fresh += TagOf(q.Get(x, y)) == kNew;
    EXPECT_LT(fresh, 1000);
    q.Run(code, 255);
    fresh = 0;
    for (int y = 0; y < 600; y += 4)
      for (int x = 0; x < 800; x += 4) fresh += TagOf(q.Get(x, y)) == kNew;
    EXPECT_GT(fresh, 28000) << int(code);
  }
  // Triangles: the base row is the widest and is centred.
  for (E code : {E::TriangleWipeA, E::TriangleWipeB}) {
    Scene t;
    t.Run(code, 64);
    // Level 64 gives size 250. The base row, 0 for A and 599 for B, is new over [150, 650).
    const int size = 64 * (600 + 400) / 256, baseRow = code == E::TriangleWipeA ? 0 : 599;
    EXPECT_EQ(TagOf(t.Get(400 - size, baseRow)), uint32_t(kNew));
    EXPECT_EQ(TagOf(t.Get(400 - size - 1, baseRow)), uint32_t(kScreen));
    EXPECT_EQ(TagOf(t.Get(400 + size - 1, baseRow)), uint32_t(kNew));
    EXPECT_EQ(TagOf(t.Get(400 + size, baseRow)), uint32_t(kScreen));
    // The base's leftmost pixel is new's column 0, so all 800 columns are squeezed into those 500.
    EXPECT_EQ(t.Get(400 - size, baseRow), Tagged(kNew, 0, baseRow));  // the whole row squeezed in
    // The tip row lies size rows from the base, where the centre column is still the screen.
    const int tip = code == E::TriangleWipeA ? size : 599 - size;
    EXPECT_EQ(TagOf(t.Get(400, tip)), uint32_t(kScreen));
  }
}

TEST(RevealEffects, TileWipesDrawTheBlackLineThenSlideTheOldStripAway) {
  Scene v;
  v.Run(E::TileWipeVertical, 2);  // P = 2 x (13 x 800 + 2400) / 256 = 100: a short line on the bottom strip
  // The line is two rows, 576 and 577, black (value 0) for x < 100. Later columns and the rows
  // around it stay the screen.
  for (int x = 0; x < 800; x += 1) {
    const bool line = x < 100;
    for (int y : {576, 577}) ASSERT_EQ(v.Get(x, y), line ? 0u : Tagged(kScreen, x, y)) << x;
  }
  EXPECT_EQ(v.Get(0, 575), Tagged(kScreen, 0, 575));
  EXPECT_EQ(v.Get(0, 578), Tagged(kScreen, 0, 578));
  Scene h;
  h.Run(E::TileWipeHorizontal, 100);  // P = 100 x 20 x 600 / 256 = 4687
  // Strips from the right: p = 4687, 4087, ...; past 4 x 600 a strip shows new, old pushed down by (p - 2400) / 4.
  // The strip at x 768 (p = 4687) is cut at the screen's edge; the one at 704 has p = 4087.
  const int cut = (4687 - 2400) / 4;
  // cut is 571. Above it the strip shows new in place, and from it down shows old's row 0.
  EXPECT_EQ(h.Get(770, cut - 1), Tagged(kNew, 770, cut - 1));
  EXPECT_EQ(h.Get(799, cut), Tagged(kOld, 799, 0));
  // o is 421. Old is pushed down by o, so the bottom row shows old's row 599 - o.
  const int o = (4087 - 2400) / 4;
  EXPECT_EQ(h.Get(710, o - 1), Tagged(kNew, 710, o - 1));
  EXPECT_EQ(h.Get(710, o), Tagged(kOld, 710, 0));
  EXPECT_EQ(h.Get(710, 599), Tagged(kOld, 710, 599 - o));
}

// The flying blocks as the rule draws them, one blit per block part, on the destination's own image form, for the
// rectangle w x h placed at (x, y).
void BlocksByBlits(E code, Picture& dst, Picture& nw, Picture& old, int level, int x = 0, int y = 0, int w = 800,
                   int h = 600) {
  // spread is how far blocks sit from home. Converging forms shrink it: level 255 gives 1400 -
  // 1394 = 6. Disperse grows it the same way from 256 - level.
  const TransitionTables& t = *EnsureTransitionTables();
  const bool disperse = code == E::BlocksDisperse, fine = code == E::BlocksConvergeFine;
  const int64_t spread = disperse ? (w + h) - (((256 - level) * (w + h)) >> 8) : (w + h) - ((level * (w + h)) >> 8);
  // Only BlocksConverge first lays old, keyed, over the whole rectangle, so its blocks land on
  // old.
  if (code == E::BlocksConverge) {
    Rect all{0, 0, w, h};
    dst.image->BlitKeyed(&old, 0, 0, &all, nullptr, nullptr);
  }
  const int bh = fine ? 2 : 4;
  // Blocks are 4 wide and 4 tall, or 2 tall in the fine form. r and c count block rows and columns
  // for the random table index.
  for (int f = 0, r = 0; f < h; f += bh, ++r)
    for (int o = 0, c = 0; o < w; o += 4, ++c) {
      // The offset of the block's corner from the rectangle's centre picks both the distance and
      // the direction of flight.
      int64_t tx = o - w / 2, ty = f - h / 2;
      const int64_t dd = t.distance[std::abs(ty)][std::abs(tx)];  // the rectangles stay within the table
      Rect block{o, f, std::min(o + 4, w), std::min(f + bh, h)};  // cut at the rectangle's edges
      // The fine form turns the offset with the cosine table at angle a = (256 - level) x 2,
      // reading a - 128 for x. It then keys new straight into place, with no copy or blend.
      if (fine) {
        const int a = (256 - level) * 2;
        if (dd > 0xFFFF) {
          tx = ((int64_t(t.cosine[(a - 128) & 511]) * tx * 256) >> 16) / (dd >> 16);
          ty = ((int64_t(t.cosine[a & 511]) * ty * 256) >> 16) / (dd >> 16);
        }
        dst.image->BlitKeyed(&nw, int(o + ((tx * spread) >> 8) + x), int(f + ((ty * spread) >> 8) + y), &block, nullptr,
                             nullptr);
        continue;
      }
      // dd >> 16 is used as the distance, so the offset is rescaled to about 256 long. Blocks with
      // dd <= 0xFFFF keep their raw offset, which also avoids dividing by zero.
      if (dd > 0xFFFF) tx = tx * 256 / (dd >> 16), ty = ty * 256 / (dd >> 16);
      const int64_t rx = t.random[disperse ? (12 * r + 4 * c) & 255 : (52 * r + 4 * c) & 255];
      const int64_t ry = t.random[disperse ? (1 + 36 * r + 4 * c) & 255 : (1 + 76 * r + 4 * c) & 255];
      // Offset x random byte x spread, shifted down 16 bits, is the block's displacement from its
      // home.
      const int X = int(o + ((tx * rx * spread) >> 16) + x), Y = int(f + ((ty * ry * spread) >> 16) + y);
      // Copies the destination's own block to the landing spot first, then blends the source over
      // it. Converge weights are 255 - level and level, so level 255 gives 0 and 255; disperse
      // uses level - 1 and 256 - level.
      dst.image->BlitCopy(&dst, X, Y, &block, nullptr, nullptr);
      const uint32_t p = disperse ? level - 1 : 255 - level, q = disperse ? 256 - level : level;
      dst.image->BlitBlend(disperse ? &old : &nw, X, Y, p * 0x010101u, q * 0x010101u, &block, nullptr, nullptr);
    }
}

TEST(RevealEffects, FlyingBlocksMoveEachBlockAsItsBlitsWould) {
  for (ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
    for (E code : {E::BlocksConverge, E::BlocksDisperse, E::BlocksConvergeFine}) {
      for (int level : {1, 60, 128, 200, 255}) {
        auto nw = MakeNoise(2), old = MakeNoise(3);
        auto base = MakeNoise(1);
        // Both images start from the same noise, so any pixel one path writes and the other does
        // not shows up in the comparison.
        auto expected = std::make_unique<Picture>(form), actual = std::make_unique<Picture>(form);
        for (Picture* p : {expected.get(), actual.get()}) {
          p->image->Create(800, 600);
          std::memcpy(p->image->pixels, base->image->pixels, 800 * 600 * 4);
        }
        BlocksByBlits(code, *expected, *nw, *old, level);
        RunStep(code, actual.get(), nw.get(), old.get(), level);
        ASSERT_EQ(Pixels(*actual), Pixels(*expected))
            << Name(code, level) << (form == ImageForm::Plain ? " plain" : " simd");
      }
    }
  }
}

TEST(RevealEffects, FlyingBlocksClipAsTheirBlitsWouldOverSmallerPictures) {
  // Blocks cut by the rectangle's edges, by a destination and sources smaller than it, and landing partly outside.
  struct Case {
    int dstW, dstH, newW, newH, x, y, w, h;
  };
  // Covers a destination smaller than the rectangle, a negative x, and sources smaller than the
  // rectangle.
  const Case cases[] = {
      {797, 599, 640, 480, 13, 7, 771, 583},
      {301, 203, 800, 600, -5, 9, 799, 598},
      {800, 600, 333, 271, 0, 0, 402, 301},
  };
  for (const Case& c : cases) {
    for (E code : {E::BlocksConverge, E::BlocksDisperse, E::BlocksConvergeFine}) {
      for (int level : {1, 77, 128, 254}) {
        auto nw = MakeNoise(2, c.newW, c.newH), old = MakeNoise(3, c.newW, c.newH);
        auto expected = MakeNoise(1, c.dstW, c.dstH), actual = MakeNoise(1, c.dstW, c.dstH);
        BlocksByBlits(code, *expected, *nw, *old, level, c.x, c.y, c.w, c.h);
        RunStep(code, actual.get(), nw.get(), old.get(), level, c.x, c.y, 0, 0, c.w, c.h);
        ASSERT_EQ(Pixels(*actual), Pixels(*expected)) << Name(code, level) << " in " << c.w << "x" << c.h;
      }
    }
  }
}

TEST(RevealEffects, FlyingBlocksSettleIntoPlace) {
  // Near the end the converging blocks sit almost in place and are almost wholly new.
  for (E code : {E::BlocksConverge, E::BlocksConvergeFine}) {
    Scene s;
    s.Run(code, 255);
    int near = 0, total = 0;
    // Samples a nine-pixel grid away from the outer two pixels.
    for (int y = 2; y < 598; y += 9)
      for (int x = 2; x < 798; x += 9) {
        ++total;
        const uint32_t p = s.Get(x, y);
        if (code == E::BlocksConvergeFine && TagOf(p) == kNew && std::abs(XOf(p) - x) <= 8 && std::abs(YOf(p) - y) <= 8)
          ++near;
        if (code == E::BlocksConverge && ((p >> 16) & 0xFF) >= 0xBF) ++near;  // new, blended at 255/256
      }
    // More than two thirds of the samples must be settled.
    EXPECT_GT(near, total * 2 / 3) << int(code);
  }
  // The corner block: offset (-400, -300) scaled to 256 over its distance 500 gives (-204, -153); random bytes 38
  // and 39 and spread 6 move it to (-1, -1), where new's block is blended at 255.
  Scene corner;
  corner.Run(E::BlocksConverge, 255);
  EXPECT_EQ(corner.Get(0, 0), Blend(0, Tagged(kNew, 1, 1), 0, 255));
  // Level 0 must leave the screen alone and level 256 must finish on new, for all three forms.
  for (E code : {E::BlocksConverge, E::BlocksDisperse, E::BlocksConvergeFine}) {
    Scene none;
    none.Run(code, 0);
    ExpectRegions(
        none, [](int, int) { return kScreen; }, "blocks at 0");
    Scene done;
    done.Run(code, 256);
    ExpectRegions(
        done, [](int, int) { return kNew; }, "blocks finished");
  }
}

}  // namespace
