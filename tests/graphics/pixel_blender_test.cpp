// Exact results of the additive and multiplying blend modes, their levels, clipping and stretching.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/picture.h"
#include "picture_util.h"

namespace {

using pictest::At;
using pictest::Filled;
using pictest::kForms;

std::string Name(ImageForm f) { return f == ImageForm::Plain ? "plain" : "simd"; }

TEST(PixelBlender, AddAlphaAddsTheAlphaWeightedSourceByLevel) {
  struct Case {
    uint32_t src, dst;
    int level;
    bool result;
    uint32_t want;
  };
  const Case cases[] = {
      {0xFF0000FF, 0x00000064, 128, true, 0x000000E3},  // 100 + 127 = 227
      {0xFF0000FF, 0x00000064, 255, true, 0x000000FF},  // 100 + 253, clamped
      {0xFF646464, 0x000A0A0A, 512, true, 0x00D0D0D0},  // 99 * 512 >> 8 = 198; 10 + 198
      {0xFF646464, 0x000A0A0A, 65535, true, 0x00FFFFFF},
      {0x80C80000, 0x55010203, 256, true, 0x00650203},  // 200 * 128 / 256 = 100; fourth byte becomes 0
      {0x00FFFFFF, 0x55010203, 256, true, 0x55010203},  // alpha 0: untouched, fourth byte included
      {0xFF0000FF, 0x00000064, 0, false, 0x00000064},
      {0xFF0000FF, 0x00000064, 65536, false, 0x00000064},  // 16-bit level 0
  };
  for (ImageForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(form) + " level " + std::to_string(c.level));
      // 9 wide: the vector loop's groups and its tail.
      auto s = Filled(ImageForm::Plain, 9, 2, c.src);
      auto d = Filled(form, 9, 2, c.dst);
      EXPECT_EQ(PixelBlender().AddAlpha(d.get(), 0, 0, s.get(), 0, 0, 9, 2, c.level), c.result);
      for (int x = 0; x < 9; ++x) EXPECT_EQ(At(*d, x, 1), c.want) << x;
    }
  }
}

TEST(PixelBlender, AddAlphaIsClippedToBothPictures) {
  for (ImageForm form : kForms) {
    auto s = pictest::WithPixels(ImageForm::Plain, 3, 1, {0xFF000010, 0xFF000020, 0xFF000030});
    auto d = Filled(form, 4, 1, 0);
    // Source from -1 and destination from -1: the pixel at source 0 lands on destination 0 only if both shift.
    EXPECT_TRUE(PixelBlender().AddAlpha(d.get(), 2, 0, s.get(), -1, 0, 4, 1, 256));
    // Source column -1 is cut along with destination column 2, so source 0 goes to 3.
    EXPECT_EQ(pictest::Row(*d, 0), std::vector<uint32_t>({0, 0, 0, 0x0F})) << Name(form);
    EXPECT_TRUE(PixelBlender().AddAlpha(d.get(), 0, 0, s.get(), 0, 0, 0, 1, 256));
    EXPECT_TRUE(PixelBlender().AddAlpha(nullptr, 0, 0, s.get(), 0, 0, 3, 1, 256));
  }
}

TEST(PixelBlender, MultiplyAlphaMultipliesByAlphaAndMixesByLevel) {
  struct Case {
    uint32_t src, dst;
    int level;
    uint32_t want;
  };
  const Case cases[] = {
      // m = floor(floor(200 * 255 / 256) * 100 / 256) = 77; D = 255 * 77 >> 8 = 76; the fourth byte stays.
      {0xFFC8C8C8, 0x33646464, 255, 0x334C4C4C},
      {0x00C8C8C8, 0x33646464, 255, 0x33646464},  // alpha 0 changes nothing
      // A = 128: m = floor(100 * 100 / 256) + (127 * 100 >> 8) = 39 + 49 = 88; L = 128: 44 + (100 * 127 >> 8) = 93
      {0x80C8C8C8, 0x33646464, 128, 0x335D5D5D},
      {0x80C8C8C8, 0x33646464, 300, 0x80C8C8C8},  // above 255: keyed copy
      {0x80C8C8C8, 0x33646464, 0, 0x33646464},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    auto s = Filled(ImageForm::Plain, 2, 2, c.src);
    auto d = Filled(ImageForm::Mmx, 2, 2, c.dst);
    EXPECT_EQ(PixelBlender().MultiplyAlpha(d.get(), 0, 0, s.get(), 0, 0, 2, 2, c.level), c.level != 0);
    EXPECT_EQ(At(*d, 1, 1), c.want);
  }
}

TEST(PixelBlender, AddAlphaScaledStretchesAndClipsLikeTheScaledBlits) {
  std::vector<uint32_t> px;
  for (uint32_t i = 0; i < 10; ++i) px.push_back(0xFF000000u | (i + 1));
  auto s = pictest::WithPixels(ImageForm::Plain, 10, 1, px);
  // Unclipped, 10 -> 25 wide, into a picture wide enough to hold it at x = 0.
  auto whole = Filled(ImageForm::Plain, 30, 2, 0);
  EXPECT_TRUE(PixelBlender().AddAlphaScaled(whole.get(), 0, 0, 25, 2, s.get(), 0, 0, 10, 1, 256));
  // The same at x = -19 starts at column 0 from the source column the stepping reaches after 19 columns.
  auto part = Filled(ImageForm::Plain, 30, 2, 0);
  EXPECT_TRUE(PixelBlender().AddAlphaScaled(part.get(), -19, 0, 25, 2, s.get(), 0, 0, 10, 1, 256));
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*part, x, 1), At(*whole, x + 19, 1)) << x;
  EXPECT_EQ(At(*part, 6, 1), 0u);
  // At x = -20, 20 x 10 - 25 is an exact multiple of 25: the clip advances error / 25 + 1 = 8 columns, one more
  // than the stepping would have (source column 7 at destination 20), and stays one ahead to the end.
  auto exact = Filled(ImageForm::Plain, 30, 2, 0);
  EXPECT_TRUE(PixelBlender().AddAlphaScaled(exact.get(), -20, 0, 25, 2, s.get(), 0, 0, 10, 1, 256));
  EXPECT_EQ(At(*exact, 0, 0), 0x08u);  // source column 8 (blue 9): floor(9 * 255 / 256) = 8
  EXPECT_EQ(At(*whole, 20, 0), 0x07u);
  // Expected stepping: 10 -> 25 reads column floor-ish (i * 10 - 1) / 25 + ...; spot-check the ends.
  EXPECT_EQ(At(*whole, 0, 0), 0x00000000u);   // floor(1 * 255 / 256) = 0
  EXPECT_EQ(At(*whole, 24, 1), 0x00000009u);  // column 9: floor(10 * 255 / 256) = 9

  // Clipped at column 800 and row 600 as well as at the picture.
  auto big = Filled(ImageForm::Plain, 900, 700, 0);
  auto white = pictest::WithPixels(ImageForm::Plain, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
  EXPECT_TRUE(PixelBlender().AddAlphaScaled(big.get(), 790, 590, 20, 20, white.get(), 0, 0, 4, 4, 256));
  EXPECT_EQ(At(*big, 799, 599), 0x00FEFEFEu);  // 0 + floor(255 * 255 / 256)
  EXPECT_EQ(At(*big, 800, 599), 0u);
  EXPECT_EQ(At(*big, 799, 600), 0u);

  // Refusals: level 0, empty destination size, a source rectangle outside its (missing or small) picture.
  auto d = Filled(ImageForm::Plain, 8, 8, 0);
  EXPECT_FALSE(PixelBlender().AddAlphaScaled(d.get(), 0, 0, 8, 8, white.get(), 0, 0, 4, 4, 0));
  EXPECT_FALSE(PixelBlender().AddAlphaScaled(d.get(), 0, 0, 0, 8, white.get(), 0, 0, 4, 4, 256));
  EXPECT_FALSE(PixelBlender().AddAlphaScaled(d.get(), 0, 0, 8, 8, white.get(), 1, 0, 4, 4, 256));
  EXPECT_FALSE(PixelBlender().AddAlphaScaled(d.get(), 0, 0, 8, 8, nullptr, 0, 0, 4, 4, 256));
  Picture empty;
  EXPECT_FALSE(PixelBlender().AddAlphaScaled(d.get(), 0, 0, 8, 8, &empty, 0, 0, 4, 4, 256));
  EXPECT_EQ(pictest::Pixels(*d), pictest::Pixels(*Filled(ImageForm::Plain, 8, 8, 0)));
}

}  // namespace
