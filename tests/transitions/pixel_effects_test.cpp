// The per-pixel transitions checked pixel for pixel against their rules written out plainly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/transitions/transition_test_util.h"

namespace {

using namespace transtest;
using E = TransitionEffect;

// Reference rules see the three pictures as plain arrays; they write the expected destination.
struct Frame {
  // All three arrays are row-major with the destination's width w. D returns a reference, so a
  // rule builds the expected destination in place, while N and O read the untouched snapshots.
  // When the new or old picture has another width, the rule must index n or o itself with that
  // width, as the ripple rule does.
  int w, h;
  std::vector<uint32_t> d, n, o;
  // The size_t product keeps y x w from overflowing int on large pictures. Coordinates are not
  // checked, so a rule must stay inside 0..w-1 and 0..h-1.
  uint32_t& D(int x, int y) { return d[size_t(y) * w + x]; }
  uint32_t N(int x, int y) const { return n[size_t(y) * w + x]; }
  uint32_t O(int x, int y) const { return o[size_t(y) * w + x]; }
};

// Owns the three pictures an effect reads and writes, each filled by MakeNoise from its own seed
// (1, 2, 3), so no two pictures start out alike.
struct Pictures {
  std::unique_ptr<Picture> dst, nw, old;
  explicit Pictures(int w = 800, int h = 600)
      : dst(MakeNoise(1, w, h)), nw(MakeNoise(2, w, h)), old(MakeNoise(3, w, h)) {}
  // Width and height come from the destination only. The arrays are copies, so the expected frame
  // stays fixed however the pictures change later.
  Frame Snapshot() const { return Frame{dst->Width(), dst->Height(), Pixels(*dst), Pixels(*nw), Pixels(*old)}; }
};

// Compares flat pixel arrays. FAIL returns from this function, so only the first difference is
// reported; w turns its index into coordinates, e.g. index 1605 with w 800 gives (5, 2).
void ExpectSame(const std::vector<uint32_t>& expected, const Picture& actual, int w, const std::string& what) {
  const std::vector<uint32_t> got = Pixels(actual);
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    if (expected[i] != got[i]) {
      FAIL() << what << ": first difference at (" << i % w << ", " << i / w << "): expected " << std::hex << expected[i]
             << " got " << got[i];
    }
  }
}

// Runs the effect over the whole of fresh noise pictures and compares with the rule applied to a snapshot of them.
void Check(E code, int level, const std::function<void(Frame&)>& rule, int w = 800, int h = 600,
           const std::function<void(Pictures&)>& prepare = nullptr) {
  // Fresh noise pictures each call, so no case sees pixels left by an earlier one.
  Pictures p(w, h);
  // prepare runs before the snapshot, so whatever it changes is also in the pictures the rule
  // reads.
  if (prepare) prepare(p);
  Frame f = p.Snapshot();
  rule(f);
  // The rectangle always starts at (0, 0) in the destination and in both sources and covers w x h.
  RunStep(code, p.dst.get(), p.nw.get(), p.old.get(), level, 0, 0, 0, 0, w, h);
  ExpectSame(f.d, *p.dst, w, "code " + std::to_string(int(code)) + " level " + std::to_string(level));
}

// Each channel from the lambda is masked to its low byte, e.g. 0x1F3 becomes 0xF3. The result goes
// to WithChannels with alphaFrom, which every rule here sets to the destination pixel.
uint32_t Mix3(uint32_t alphaFrom, const std::function<uint32_t(int)>& channel) {
  uint32_t c[3] = {channel(0) & 0xFF, channel(1) & 0xFF, channel(2) & 0xFF};
  return WithChannels(c, alphaFrom);
}

// Levels on both sides of 32 and of 128, plus both ends, so every dither density row and the
// halfway switch of the two-phase fades are reached.
constexpr int kLevels[] = {1, 2, 31, 32, 64, 100, 127, 128, 129, 200, 254, 255};

TEST(PixelEffects, DitherTakesTheMaskedPixelsOfEachCell) {
  for (int level : kLevels) {
    // level / 32 picks one of eight density entries; a pixel is taken where that entry and the
    // masks for its row and column within the 4 x 4 cell all have a bit in common. A taken pixel
    // gets new's colour but keeps the destination's alpha byte.
    Check(E::DitherDissolve, level, [level](Frame& f) {
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
          if (kDitherDensity[level / 32] & kDitherRowSelect[y & 3] & kDitherColumnSelect[x & 3])
            f.D(x, y) = (f.N(x, y) & 0xFFFFFF) | (f.D(x, y) & 0xFF000000);
    });
  }
  // Levels 0-31 take (2, 0) and (0, 2) of every cell.
  Pictures p;
  Frame before = p.Snapshot();
  // Level 5 falls in density entry 0, the sparsest one.
  RunStep(E::DitherDissolve, p.dst.get(), p.nw.get(), p.old.get(), 5);
  // (6, 4) and (796, 598) are the same two cell positions repeated every four pixels: 6 % 4 = 2, 4
  // % 4 = 0 and 796 % 4 = 0, 598 % 4 = 2.
  for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {6, 4}, {796, 598}})
    EXPECT_EQ(At(*p.dst, x, y) & 0xFFFFFF, before.N(x, y) & 0xFFFFFF) << x << "," << y;
  // These pixels must match in all four bytes, alpha included.
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {3, 0}, {2, 2}, {2, 1}})
    EXPECT_EQ(At(*p.dst, x, y), before.d[size_t(y) * 800 + x]) << x << "," << y;
}

TEST(PixelEffects, MosaicsRepeatTheCornerPixelOfEachBlock) {
  for (E code : {E::MosaicGrow, E::MosaicShrink}) {
    for (int level : {0, 1, 8, 100, 128, 254, 255}) {
      // Block size in pixels. MosaicGrow at level 100 gives 3200 / 256 = 12, plus 1 = 13;
      // MosaicShrink at level 100 gives 156 x 32 / 256 = 19, plus 1 = 20. MosaicGrow at level 0
      // gives 1, a plain copy; MosaicShrink at level 0 gives 33.
      const int n = (code == E::MosaicGrow ? level : 256 - level) * 32 / 256 + 1;
      Check(
          code, level,
          [n](Frame& f) {
            // Each pixel copies new at the top-left of its block. 803 x 601 is not a multiple of
            // any n above 1, so the last blocks of each row and column are partial.
            for (int y = 0; y < f.h; ++y)
              for (int x = 0; x < f.w; ++x) f.D(x, y) = f.N(x - x % n, y - y % n);
          },
          803, 601);
    }
  }
}

uint32_t InterlacedPixel(E code, int level, uint32_t d, uint32_t n, uint32_t o) {
  return Mix3(d, [&](int c) {
    const uint32_t dc = Channel(d, c), nc = Channel(n, c), oc = Channel(o, c);
    // Moves the destination toward new by level / 256. Level 128, d 200, n 100 gives 50 + 200 -
    // 100 = 150.
    if (code == E::InterlacedFade) return ((nc * level) >> 8) + dc - ((dc * level) >> 8);
    // The other code blends new's inverse with old instead. Level 128, n 55, o 100 gives (200 x
    // 128 >> 8) + (100 x 128 >> 8) = 100 + 50 = 150.
    return (((255 - nc) * level) >> 8) + ((oc * (256 - level)) >> 8);
  });
}

TEST(PixelEffects, InterlacedFadesAlternateRowsAndFlipThePhase) {
  for (E code : {E::InterlacedFade, E::InterlacedFade3}) {
    for (int level : {1, 77, 128, 254, 255}) {
      // With h = 7, phase 0 draws rows 0, 2, 4 and 6, and phase 1 draws rows 1, 3 and 5.
      for (int h : {600, 7}) {  // an odd height: phase 1 stops before row h
        Pictures p(803, 600);
        for (int frame = 0; frame < 2; ++frame) {
          // The phase lives on the new picture and is read before the step flips it.
          const int phase = p.nw->interlacePhase;
          Frame f = p.Snapshot();
          // Only rows of the current phase change; the other rows keep their destination pixels.
          for (int y = phase; y < h; y += 2)
            for (int x = 0; x < 803; ++x) f.D(x, y) = InterlacedPixel(code, level, f.D(x, y), f.N(x, y), f.O(x, y));
          RunStep(code, p.dst.get(), p.nw.get(), p.old.get(), level, 0, 0, 0, 0, 803, h);
          ExpectSame(f.d, *p.dst, 803, "interlaced " + std::to_string(int(code)) + " level " + std::to_string(level));
          // Each step flips the phase, so two frames cover every row.
          EXPECT_EQ(p.nw->interlacePhase, 1 - phase);
        }
      }
    }
  }
}

TEST(PixelEffects, InterlacedFadeReadsNewFromTheSourceColumnAndFinishesFromIt) {
  Pictures p;
  Frame f = p.Snapshot();
  // Rows 0, 2, ... of the 10 x 5 rectangle at x = 20; new read from column 300 on; y and sy are not used.
  RunStep(E::InterlacedFade, p.dst.get(), p.nw.get(), p.old.get(), 128, 20, 40, 300, 70, 10, 5);
  // A fresh picture is at phase 0, so rows 0, 2 and 4 of the rectangle change.
  for (int y = 0; y < 5; y += 2)
    for (int x = 0; x < 10; ++x)
      f.D(20 + x, y) = InterlacedPixel(E::InterlacedFade, 128, f.D(20 + x, y), f.N(300 + x, y), 0);
  ExpectSame(f.d, *p.dst, 800, "rectangle");
  // At level 256 the step copies the whole rectangle from new at (300, 70) to (20, 40), and here y
  // and sy are used.
  RunStep(E::InterlacedFade, p.dst.get(), p.nw.get(), p.old.get(), 256, 20, 40, 300, 70, 10, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) f.D(20 + x, 40 + y) = f.N(300 + x, 70 + y);
  ExpectSame(f.d, *p.dst, 800, "finished");
}

TEST(PixelEffects, TableFadeMixesOldAndNewOrFadesTheDestinationItself) {
  for (int level : {1, 64, 128, 254, 255, 256}) {
    // Without an old picture the reference uses the destination pixel as old, so the destination
    // fades toward new by itself.
    for (bool withOld : {true, false}) {
      Pictures p;
      Frame f = p.Snapshot();
      // The 797 x 590 rectangle at (2, 3), new from (1, 7): every row has a tail past a multiple of 4.
      for (int y = 0; y < 590; ++y)
        for (int x = 0; x < 797; ++x) {
          // Old is read at the destination's coordinates, new at the source offset (1, 7).
          const uint32_t d = f.D(2 + x, 3 + y), n = f.N(1 + x, 7 + y), o = withOld ? f.O(2 + x, 3 + y) : d;
          // Level 256 makes the old term 0 and the new term n x 256 >> 8 = n, so the rectangle
          // ends as new's colour.
          f.D(2 + x, 3 + y) =
              Mix3(d, [&](int c) { return ((Channel(o, c) * (256 - level)) >> 8) + ((Channel(n, c) * level) >> 8); });
        }
      RunStep(E::TableFade, p.dst.get(), p.nw.get(), withOld ? p.old.get() : nullptr, level, 2, 3, 1, 7, 797, 590);
      ExpectSame(f.d, *p.dst, 800, "table fade " + std::to_string(level));
    }
  }
  // Level 128 without an old picture halves the distance to the new picture.
  auto dst = Make(4, 1, [](int, int) { return 0x00204060u; });
  auto nw = Make(4, 1, [](int, int) { return 0x00A0C0E0u; });
  RunStep(E::TableFade, dst.get(), nw.get(), nullptr, 128, 0, 0, 0, 0, 4, 1);
  // Each channel is halved and summed: 0x20 -> 0x10 + 0x50 = 0x60, 0x40 -> 0x20 + 0x60 = 0x80,
  // 0x60 -> 0x30 + 0x70 = 0xA0. Pixel 3 is the last of the four-pixel row.
  EXPECT_EQ(At(*dst, 3, 0), 0x006080A0u);
}

TEST(PixelEffects, GreyFadeGoesThroughTheNewPicturesGrey) {
  for (int level : {0, 1, 64, 127, 128, 129, 200, 255}) {
    Check(
        E::GreyFade, level,
        [level](Frame& f) {
          // The weight restarts at each half: level 64 gives 128, level 128 gives 0 and level 200
          // gives 400 & 255 = 144.
          const int m = (2 * level) & 255;
          for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 803; ++x) {
              const uint32_t n = f.N(x, y), o = f.O(x, y);
              // Integer mean of the three colour channels.
              const int grey = int(Channel(n, 0) + Channel(n, 1) + Channel(n, 2)) / 3;
              f.D(x, y) = Mix3(f.D(x, y), [&](int c) {
                // The second half moves from the grey toward new's colour, so level 128 gives
                // exactly the grey.
                if (level >= 128) return uint32_t(grey + int(std::floor((int(Channel(n, c)) - grey) * m / 256.0)));
                // The first half moves old toward the grey. floor matters when the difference is
                // negative: -3 x 128 / 256 gives -2, where integer division gives -1.
                return uint32_t(int(Channel(o, c)) + int(std::floor((grey - int(Channel(o, c))) * m / 256.0)));
              });
            }
        },
        803, 600);
  }
}

TEST(PixelEffects, CrossFadeCopiesOldThenBlendsNewAndFinishesKeyed) {
  for (int level : {0, 1, 128, 255, 256, 1000}) {
    Pictures p;
    Frame f = p.Snapshot();
    // Rectangle 13 x 9 at (5, 6), sources from (100, 200).
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 13; ++x) {
        uint32_t& d = f.D(5 + x, 6 + y);
        const uint32_t n = f.N(100 + x, 200 + y), o = f.O(100 + x, 200 + y);
        // Levels at or above 256 (here 256 and 1000) take the whole new pixel, alpha included.
        // Level 0 leaves the destination as it was.
        if (level >= 256)
          d = n;
        else if (level > 0)
          d = Blend(o, n, 255 - level, level);
      }
    RunStep(E::CrossFade, p.dst.get(), p.nw.get(), p.old.get(), level, 5, 6, 100, 200, 13, 9);
    ExpectSame(f.d, *p.dst, 800, "cross-fade " + std::to_string(level));
  }
}

// Mask noise from its own seed; the rules read only its low byte.
uint32_t MaskOf(int x, int y) { return Noise(9, x, y); }

TEST(PixelEffects, MaskWipeRampsEachPixelOverSixtyFourStepsFromItsMaskValue) {
  auto mask = Make(803, 600, MaskOf);
  TransitionMask = mask.get();
  for (int level : {0, 1, 40, 128, 254, 255}) {
    // Codes 40 and 69 are checked against one and the same rule.
    for (int code : {40, 69}) {
      Check(
          Code(code), level,
          [level](Frame& f) {
            // The level is scaled past 256 so the last band can finish: level 128 gives 160 and
            // level 255 gives 318.
            const int d = level * 320 / 256;
            for (int y = 0; y < 600; ++y)
              for (int x = 0; x < 803; ++x) {
                // A pixel of mask value k starts to turn when d passes t = 256 - k, so high mask
                // values turn first.
                const int k = int(MaskOf(x, y) & 0xFF), t = 256 - k;
                // Inside the band the weight rises by 4 a step. At d = t it is 0, and from d = t +
                // 64 it is 255. For k = 128 and level 128: t = 128, d = 160, weight 32 x 4 = 128.
                const int w = (t < d && d < t + 64) ? (d - t) * 4 : (t < d ? 255 : 0);
                const uint32_t n = f.N(x, y), o = f.O(x, y);
                f.D(x, y) = Mix3(f.D(x, y), [&](int c) {
                  return uint32_t(int(Channel(o, c)) +
                                  int(std::floor((int(Channel(n, c)) - int(Channel(o, c))) * w / 256.0)));
                });
              }
          },
          803, 600);
    }
  }
  // The mask picture is destroyed at the end of this test, so the global must not keep pointing at
  // it.
  TransitionMask = nullptr;
}

TEST(PixelEffects, MaskWipeEndsAtTheDarkestPixelsTwoFiftySixthsShort) {
  auto mask = Make(2, 1, [](int x, int) { return x == 0 ? 0x00000000u : 0x000000FFu; });
  auto nw = Make(2, 1, [](int, int) { return 0x00FFFFFFu; });
  auto old = Make(2, 1, [](int, int) { return 0u; });
  auto dst = Make(2, 1, [](int, int) { return 0u; });
  TransitionMask = mask.get();
  // Level 255 gives d = 318. Pixel 0 (k 0, t 256) is 62 steps into its band, so its weight is 248.
  // Pixel 1 (k 255, t 1) is past its band, so its weight is 255.
  RunStep(Code(45), dst.get(), nw.get(), old.get(), 255, 0, 0, 0, 0, 2, 1);
  EXPECT_EQ(At(*dst, 0, 0), 0x00F7F7F7u);  // weight 248: 255 x 248 / 256
  EXPECT_EQ(At(*dst, 1, 0), 0x00FEFEFEu);  // weight 255: 255 x 255 / 256
  // Level 0 gives d = 0, so every weight is 0 and both pixels take old's black.
  RunStep(Code(45), dst.get(), nw.get(), old.get(), 0, 0, 0, 0, 0, 2, 1);
  EXPECT_EQ(At(*dst, 0, 0), 0u);
  EXPECT_EQ(At(*dst, 1, 0), 0u);
  // A mask smaller than the rectangle draws nothing.
  auto small = Make(1, 1, [](int, int) { return 0xFFu; });
  TransitionMask = small.get();
  // Pixel 1 would become 0xFEFEFE if drawn; it keeps the 0 left by the level-0 step.
  RunStep(Code(45), dst.get(), nw.get(), old.get(), 255, 0, 0, 0, 0, 2, 1);
  EXPECT_EQ(At(*dst, 1, 0), 0u);
  TransitionMask = nullptr;
}

TEST(PixelEffects, MaskWipeBandIsSixtyFourStepsWideAboveTheMaskThreshold) {
  // A pixel of mask blue k turns once d = L x 320 / 256 passes 256 - k: weight 4 (d - t) for 64 steps, then 255.
  struct Case {
    int mask, level, weight;
  };
  // Traced through the rule: {128, 104}: d = 33280 / 256 = 130, t = 128, weight 8. {128, 103}: d =
  // 128 = t, weight 0. {255, 52}: d = 65 = t + 64, weight 255. {64, 153}: d = 191 < t = 192,
  // weight 0.
  const Case cases[] = {{128, 102, 0},   {128, 103, 0}, {128, 104, 8}, {128, 128, 128}, {128, 153, 252},
                        {128, 154, 255}, {255, 1, 0},   {255, 2, 4},   {255, 51, 248},  {255, 52, 255},
                        {0, 204, 0},     {0, 205, 0},   {0, 206, 4},   {0, 255, 248},   {64, 153, 0}};
  auto nw = Make(1, 1, [](int, int) { return 0x00FF8000u; });
  auto old = Make(1, 1, [](int, int) { return 0x000080FFu; });
  for (const Case& c : cases) {
    auto mask = Make(1, 1, [&](int, int) { return uint32_t(c.mask); });
    // The alpha byte 0xAB checks that the wipe leaves alpha as it was.
    auto dst = Make(1, 1, [](int, int) { return 0xAB000000u; });
    TransitionMask = mask.get();
    RunStep(Code(50), dst.get(), nw.get(), old.get(), c.level, 0, 0, 0, 0, 1, 1);
    // Red rises from 0, green holds 0x80, blue falls from 0xFF: O + floor((N - O) x W / 256); alpha stays.
    const uint32_t red = (0xFFu * uint32_t(c.weight)) >> 8;
    // floor of a negative product: weight 8 gives floor(-7.97) = -8, so blue is 247.
    const uint32_t blue = uint32_t(0xFF + int(std::floor(-0xFF * c.weight / 256.0)));
    EXPECT_EQ(At(*dst, 0, 0), 0xAB000000u | red << 16 | 0x80u << 8 | blue) << "mask " << c.mask << " level " << c.level;
  }
  TransitionMask = nullptr;
}

TEST(PixelEffects, RuleWipeLeavesUntouchedPixelsWhereItsWeightIsZero) {
  auto mask = Make(800, 600, MaskOf);
  TransitionMask = mask.get();
  for (int level : {0, 1, 16, 100, 128, 200, 255}) {
    Check(E::RuleWipe, level, [level](Frame& f) {
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
          // Mask value 200 at level 200 gives 156 + 156 = 312, at least 256, so the pixel takes
          // new whole. A weight of 0 leaves the pixel, alpha and all.
          const int m = ((int(MaskOf(x, y) & 0xFF) * level) >> 8) + ((level * level) >> 8);
          const uint32_t n = f.N(x, y), o = f.O(x, y);
          if (m >= 256)
            f.D(x, y) = n;
          else if (m > 0)
            f.D(x, y) = Mix3(f.D(x, y), [&](int c) {
              return uint32_t(int(Channel(o, c)) +
                              int(std::floor((int(Channel(n, c)) - int(Channel(o, c))) * m / 256.0)));
            });
        }
    });
  }
  TransitionMask = nullptr;
}

// Swirl source position for pixel (j, i), from the rule as written, with the shared tables.
bool SwirlSource(const TransitionTables& t, int w, int h, int64_t k, int64_t scale, int j, int i, int64_t& col,
                 int64_t& row) {
  // Offsets are made non-negative before the table lookup, so the distance table only needs one
  // quadrant, indexed row first.
  auto dist = [&](int64_t r, int64_t c) { return int64_t(t.distance[std::abs(r)][std::abs(c)]); };
  // R is the distance table's value at the offsets (cy, cx), the corner.
  const int64_t cx = w / 2, cy = h / 2, R = dist(cy, cx);
  const int64_t e = i - cy, f = j - cx, g = dist(e, f);
  // The turn grows with R - g, so pixels nearer the centre turn further. The gap is shifted down
  // 16 bits before the product with k.
  const int64_t tt = ((R - g) >> 16) * k;
  // Angle index into the 512-entry cosine table, kept in 0..511.
  const int64_t a = (512 - ((tt >> 7) % 512)) & 511;
  // The second factor is the entry 128 places before a, wrapping at 512.
  const int64_t c = t.cosine[a], s = t.cosine[(a - 128) & 511];
  // A scale of 0, as for Twist, leaves the offsets as they are; otherwise they are multiplied by
  // 256 / scale, so a smaller scale reads further from the centre.
  const int64_t u = scale ? f * 256 / scale : f, v = scale ? e * 256 / scale : e;
  // The two products are shifted down 16 bits, then the centre is added back.
  col = ((u * c) >> 16) + cx - ((v * s) >> 16);
  row = cy + ((v * c) >> 16) + ((u * s) >> 16);
  // A false result means the turned position is outside the source, and the caller leaves that
  // pixel.
  return col >= 0 && row >= 0 && col < w && row < h;
}

// The picture Swirl and SwirlFade turn the source over: plain noise, noise with key pixels, and one smaller than the
// rectangle, whose keyed copy then draws nothing.
enum class Cover { kNoise, kKeyPixels, kSmaller };

TEST(PixelEffects, SwirlsTurnTheSourceAboutTheCentre) {
  const TransitionTables& t = *EnsureTransitionTables();
  for (E code : {E::Swirl, E::SwirlFade, E::Twist})
    for (Cover cover : {Cover::kNoise, Cover::kKeyPixels, Cover::kSmaller}) {
      // Twist gets no keyed copy, so only plain noise is checked for it, and it has no second
      // direction.
      if (code == E::Twist && cover != Cover::kNoise) continue;  // the twist draws over nothing
      for (int direction : {0, 1}) {
        if (code == E::Twist && direction) continue;
        for (int level : {1, 100, 254}) {
          Pictures p;
          const bool fwd = direction == 0;
          // Forward covers with new and turns old; direction 1 swaps the roles.
          std::unique_ptr<Picture>& coverPicture = fwd ? p.nw : p.old;
          // Same seeds as Pictures uses, so only the size differs from the default cover.
          if (cover == Cover::kSmaller) coverPicture = MakeNoise(fwd ? 2 : 3, 640, 480);
          // Pixels equal to the cover's colour key are not copied over the destination.
          const uint32_t key = coverPicture->image->colorKey;
          if (cover == Cover::kKeyPixels) {
            for (int y = 0; y < 600; ++y)
              for (int x = y % 7; x < 800; x += 7) At(*coverPicture, x, y) = key;
          }
          Frame f = p.Snapshot();
          // Twist turns new; the swirls turn the picture that is not the cover.
          std::vector<uint32_t> src = code == E::Twist ? f.n : (fwd ? f.o : f.n);
          // Each non-key cover pixel replaces the destination before any turned pixel is drawn; a
          // cover smaller than the rectangle gives no copy at all.
          if (code != E::Twist && cover != Cover::kSmaller) {  // the keyed copy before the pixels
            const std::vector<uint32_t>& over = fwd ? f.n : f.o;
            for (size_t i = 0; i < f.d.size(); ++i)
              if (over[i] != key) f.d[i] = over[i];
          }
          // k rises with the level going forward and falls going back; Twist uses 2 x (255 -
          // level).
          const int64_t k = code == E::Twist ? 2 * (255 - level) : (fwd ? 2 * level : 2 * (256 - level));
          const int64_t scale = code == E::Twist ? 0 : (fwd ? 256 - level : level);
          for (int i = 0; i < 600; ++i)
            for (int j = 0; j < 800; ++j) {
              int64_t col, row;
              if (!SwirlSource(t, 800, 600, k, scale, j, i, col, row)) continue;
              const uint32_t s = src[size_t(row) * 800 + col], d = f.D(j, i);
              f.D(j, i) = Mix3(d, [&](int c) {
                const uint32_t dc = Channel(d, c), sc = Channel(s, c);
                if (code == E::Swirl) return sc;
                // Twist moves the destination toward the turned new pixel by level / 256.
                if (code == E::Twist) return (level * sc + (256 - level) * dc) >> 8;
                // SwirlFade weights the destination by level going forward and the turned source
                // by level going back.
                return fwd ? (level * dc + (256 - level) * sc) >> 8 : ((256 - level) * dc + level * sc) >> 8;
              });
            }
          // direction is passed last; only the swirls read it.
          RunStep(code, p.dst.get(), p.nw.get(), p.old.get(), level, 0, 0, 0, 0, 800, 600, direction);
          ExpectSame(f.d, *p.dst, 800,
                     "swirl " + std::to_string(int(code)) + " cover " + std::to_string(int(cover)) + " direction " +
                         std::to_string(direction) + " level " + std::to_string(level));
        }
      }
    }
}

TEST(PixelEffects, SwirlAtLevelOneShowsOldNearlyInPlaceOverNew) {
  auto nw = MakeTagged(kNew), old = MakeTagged(kOld), dst = MakeTagged(kScreen);
  RunStep(E::Swirl, dst.get(), nw.get(), old.get(), 1);
  int fromOld = 0, samples = 0;
  for (int y = 0; y < 600; y += 7)
    for (int x = 0; x < 800; x += 7) {
      const uint32_t p = At(*dst, x, y);
      // No sampled pixel keeps the screen's tag, so every one is drawn from new or old.
      ASSERT_NE(TagOf(p), uint32_t(kScreen));  // new shows wherever the turned position leaves the old picture
      ++samples;
      fromOld += TagOf(p) == kOld;
    }
  // At level 1 the turn is small, so more than 80% of the samples still come from old.
  EXPECT_GT(fromOld, samples * 8 / 10);
  // At the centre both offsets are 0, so it reads its own position.
  EXPECT_EQ(At(*dst, 400, 300), Tagged(kOld, 400, 300));  // the centre does not move
}

TEST(PixelEffects, RippleCrossFadesToTheDisplacedNewPicture) {
  // A new picture smaller than the reach of the ripple (793 x 593) leaves the pixels whose source falls outside it.
  for (int newWidth : {800, 700}) {
    for (int level : {1, 30, 128, 254}) {
      Pictures p;
      const int newHeight = newWidth == 800 ? 600 : 500;
      p.nw = MakeNoise(2, newWidth, newHeight);
      Frame f = p.Snapshot();
      const TransitionTables& t = *EnsureTransitionTables();
      // The ripple's phase rises 8 a level.
      const int k = 8 * level + 16;
      std::vector<uint32_t> out = f.d;
      for (int i = 0; i < 600; ++i)
        for (int j = 0; j < 800; ++j) {
          // Adding 1 keeps m at least 1, so the divisions below never divide by 0.
          int m = int(std::floor(std::sqrt(double((i - 300) * (i - 300) + (j - 400) * (j - 400))) + 1));
          // The cosine index uses m before it is clamped.
          const int q = t.cosine[((m - k) * 8) & 511];
          // Clamping at 512 makes the amplitude 0 from that distance on.
          m = std::min(m, 512);
          const int amp = (512 - m) * (q >> 13) / 512;
          const int oy = (i - 300) * amp / m;
          // The int16_t casts truncate to 16 bits before the clamp, as the rule does.
          int col = int16_t(j + amp * (j - 400) / m), row = int16_t(i + oy);
          // The source is held inside 793 x 593, the reach of the ripple.
          col = std::clamp(col, 0, 792);
          row = std::clamp(row, 0, 592);
          // A source outside the smaller new picture leaves the pixel as it was.
          if (col >= newWidth || row >= newHeight) continue;
          // New is indexed with its own width, since the frame's N assumes 800.
          const uint32_t n = f.n[size_t(row) * newWidth + col], o = f.O(j, i);
          out[size_t(i) * 800 + j] = Mix3(f.D(j, i), [&](int c) {
            // A cross-fade of old and new, cut to a byte, then shifted by twice the vertical
            // offset and clamped: an offset of -5 darkens every channel by 10.
            const int v = 2 * oy + int((((Channel(o, c) * (256 - level)) >> 8) + ((Channel(n, c) * level) >> 8)) & 255);
            return uint32_t(std::clamp(v, 0, 255));
          });
        }
      RunStep(E::Ripple, p.dst.get(), p.nw.get(), p.old.get(), level);
      ExpectSame(out, *p.dst, 800, "ripple level " + std::to_string(level) + " new width " + std::to_string(newWidth));
    }
  }
}

// Soft wipes, written as the lines of the rule: each line of weight i blended over the destination.
TEST(PixelEffects, SoftWipesBlendTheLinesBehindTheFront) {
  struct Line {
    bool column;
    int index, weight;
  };
  // Lists, for each weight i from 1 to 255, the column or row that gets weight i at level l. Lines
  // are applied in list order, so where two land on one index both blends apply, one after the
  // other.
  auto lines = [](E code, int l) {
    std::vector<Line> out;
    for (int i = 1; i < 256; ++i) {
      switch (code) {
        case E::SoftWipeLeftToRight: {
          const int f = uint16_t(l * 33 >> 3);
          if (f - i <= 800) out.push_back({true, f - i, i});
          break;
        }
        case E::SoftWipeRightToLeft:
          // No range check here; lines off the picture are dropped when the lines are applied.
          out.push_back({true, 800 - (l * 1056 >> 8) + i, i});
          break;
        case E::SoftWipeTopToBottom: {
          const int f = uint16_t(l * 856 >> 8);
          if (f - i <= 600) out.push_back({false, f - i, i});
          break;
        }
        case E::SoftWipeBottomToTop:
          out.push_back({false, 600 - (l * 856 >> 8) + i, i});
          break;
        case E::SoftWipeOutHorizontal: {
          // Half-width of the opening about column 400; the two lines of each weight exist only
          // while the offset is at least i.
          const int off = l * 1056 >> 9;
          if (off - i >= 0) out.insert(out.end(), {{true, 400 - off + i, i}, {true, 400 + off - i, i}});
          break;
        }
        default: {
          // The same about row 300, with the vertical scale 856.
          const int off = uint16_t(l * 856 >> 9);
          if (off - i >= 0) out.insert(out.end(), {{false, 300 - off + i, i}, {false, 300 + off - i, i}});
          break;
        }
      }
    }
    return out;
  };
  for (E code : {E::SoftWipeLeftToRight, E::SoftWipeRightToLeft, E::SoftWipeTopToBottom, E::SoftWipeBottomToTop,
                 E::SoftWipeOutHorizontal, E::SoftWipeOutVertical}) {
    for (int level : {1, 100, 200, 254}) {
      Check(code, level, [&](Frame& f) {
        for (const Line& line : lines(code, level)) {
          if (line.index < 0 || line.index >= (line.column ? 800 : 600)) continue;
          for (int k = 0; k < (line.column ? 600 : 800); ++k) {
            const int x = line.column ? line.index : k, y = line.column ? k : line.index;
            // Blend weights the destination by 255 - i and new by i along the whole line.
            f.D(x, y) = Blend(f.D(x, y), f.N(x, y), 255 - line.weight, line.weight);
          }
        }
      });
    }
  }
  // The worked example: at level 100 the front is column 412 and columns 157-411 are touched.
  Pictures p;
  Frame before = p.Snapshot();
  RunStep(E::SoftWipeLeftToRight, p.dst.get(), p.nw.get(), p.old.get(), 100);
  // 156 is 412 - 256, one past the last line; 412 is the front itself, which has no line.
  for (int x : {156, 412, 413}) EXPECT_EQ(At(*p.dst, x, 10), before.D(x, 10)) << x;
  for (int x : {157, 300, 411}) EXPECT_NE(At(*p.dst, x, 10), before.D(x, 10)) << x;
}

TEST(PixelEffects, SoftWipeColumnsOnAnotherSourceRowFollowTheCopyThenBlendLines) {
  // With y != sy every column is the destination's own column moved from sy to y, then new's blended over it.
  for (E code : {E::SoftWipeLeftToRight, E::SoftWipeRightToLeft, E::SoftWipeOutHorizontal}) {
    // Same seeds in both sets, so the two start with identical pixels.
    Pictures fast(800, 640), literal(800, 640);
    const int level = 120;
    for (int i = 1; i < 256; ++i) {
      auto line = [&](int column) {
        // Each line is a one-column, 600-row CopyThenBlend of weight i, read from source row 40
        // and written at row 0, matching the y = 0, sy = 40 given to RunStep below.
        literal.dst->CopyThenBlend(literal.dst.get(), column, 0, literal.nw.get(), column, 40, 1, 600, i);
      };
      if (code == E::SoftWipeLeftToRight) {
        // The same front and range check as the left-to-right rule above.
        if ((level * 33 >> 3) - i <= 800) line((level * 33 >> 3) - i);
      } else if (code == E::SoftWipeRightToLeft) {
        line(800 - (level * 1056 >> 8) + i);
      } else if ((level * 1056 >> 9) - i >= 0) {
        line(400 - (level * 1056 >> 9) + i);
        line(400 + (level * 1056 >> 9) - i);
      }
    }
    // Only sy differs from the defaults.
    RunStep(code, fast.dst.get(), fast.nw.get(), fast.old.get(), level, 0, 0, 0, 40);
    ExpectSame(Pixels(*literal.dst), *fast.dst, 800, "soft wipe on another source row");
  }
}

TEST(PixelEffects, SoftWipesConvergeOnTheNewPictureOverTheFrames) {
  for (E code : {E::SoftWipeLeftToRight, E::SoftWipeRightToLeft, E::SoftWipeTopToBottom, E::SoftWipeBottomToTop,
                 E::SoftWipeOutHorizontal, E::SoftWipeOutVertical}) {
    Pictures p;
    // 85 steps at levels 1, 4, ..., 253, each over the result of the last.
    for (int level = 1; level < 255; level += 3) RunStep(code, p.dst.get(), p.nw.get(), p.old.get(), level);
    // Before the end state every pixel has come within a few steps of the new picture's colour.
    int worst = 0;
    // The largest channel difference from new, sampled every third pixel in each direction.
    for (int y = 0; y < 600; y += 3)
      for (int x = 0; x < 800; x += 3)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(Channel(At(*p.dst, x, y), c)) - int(Channel(At(*p.nw, x, y), c))));
    EXPECT_LE(worst, 8) << int(code);
    // Level 255 must give new's pixels exactly, alpha included.
    RunStep(code, p.dst.get(), p.nw.get(), p.old.get(), 255);
    ExpectSame(Pixels(*p.nw), *p.dst, 800, "soft wipe end state");
  }
}

}  // namespace
