// Glyph drawing of the text font against glyphs defined by the test: weights, passes, placement, clipping, advances.
#include "engine/text/text_font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "platform/headless/headless_host.h"
#include "support/fake_glyph_source.h"

namespace {

using mvtest::FakeGlyphSource;
using plat::GlyphFormat;
using plat::GlyphMetrics;

enum class Op { Dense, Fixed, Light, Plain };

int32_t DrawWith(TextFont& font, Op op, Picture* p, int x, int y, const char* text, uint32_t colour) {
  switch (op) {
    case Op::Dense:
      return font.DrawGlyphDense(p, x, y, text, colour);
    case Op::Fixed:
      return font.DrawGlyphFixed(p, x, y, text, colour);
    case Op::Light:
      return font.DrawGlyphLight(p, x, y, text, colour);
    case Op::Plain:
      return font.DrawGlyph(p, x, y, text, colour);
  }
  return -1;
}

const char* OpName(Op op) {
  switch (op) {
    case Op::Dense:
      return "Dense";
    case Op::Fixed:
      return "Fixed";
    case Op::Light:
      return "Light";
    case Op::Plain:
      return "Plain";
  }
  return "?";
}

class TextFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = plat::MakeHeadlessHost();
    auto owned = std::make_unique<FakeGlyphSource>();
    fake = owned.get();
    fake->ascent = 20;
    host->glyphs = std::move(owned);
    host->dialogs.quiet = true;
    host->Install();
    font = std::make_unique<TextFont>();
    ASSERT_TRUE(font->Create(26, FontKind::Mincho));
  }

  std::unique_ptr<Picture> MakePicture(int w, int h, uint32_t fill) {
    auto p = std::make_unique<Picture>();
    EXPECT_TRUE(p->CreateKeyed(w, h));
    EXPECT_TRUE(p->FillRect(0, 0, w, h, fill));
    return p;
  }

  static uint32_t At(Picture& p, int x, int y) { return *p.image->PixelAddress(x, y); }

  // Pixels that differ from `fill`, as a bitmap the size of the picture.
  static std::vector<bool> Changed(Picture& p, uint32_t fill) {
    std::vector<bool> out;
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) out.push_back(At(p, x, y) != fill);
    return out;
  }

  std::unique_ptr<plat::HeadlessHost> host;
  FakeGlyphSource* fake = nullptr;
  std::unique_ptr<TextFont> font;
};

// A solid w x h glyph at full coverage in both formats.
GlyphMetrics Box(uint32_t w, uint32_t h, int ox, int oy, int inc) { return GlyphMetrics{w, h, ox, oy, inc}; }

TEST_F(TextFontTest, IdeographicSpaceAdvancesByHeightAndDrawsNothing) {
  fake->DefineBoth(0x8140, Box(4, 4, 0, 20, 26), std::vector<uint8_t>(16, 64));
  for (int height : {26, 12}) {
    ASSERT_TRUE(font->Create(height, FontKind::Mincho));
    for (Op op : {Op::Dense, Op::Fixed, Op::Light, Op::Plain}) {
      auto pic = MakePicture(40, 40, 0x11223344);
      fake->glyphCalls.clear();
      EXPECT_EQ(DrawWith(*font, op, pic.get(), 2, 2, "\x81\x40", 0xFFFFFF), height) << OpName(op);
      EXPECT_TRUE(fake->glyphCalls.empty()) << OpName(op);
      for (bool c : Changed(*pic, 0x11223344)) ASSERT_FALSE(c) << OpName(op);
    }
  }
}

// Blend results worked by hand from p' = (p x g + c x (255 - g)) >> 8, with g = (256 - 4v) & 255 for grey-8 values
// and (256 - 16v) & 255 for grey-4 values, once or twice.
TEST_F(TextFontTest, BlendsEachByteByTheWeightOfItsGreyValue) {
  struct Case {
    Op op;
    uint8_t gray8;  // the value of the grey-8 glyph
    uint8_t gray4;  // the value of the grey-4 glyph
    uint32_t before;
    uint32_t colour;
    uint32_t after;
  };
  const Case cases[] = {
      // Full coverage: g = 0, so one pass gives (c x 255) >> 8 whatever the pixel was, and a second pass the same.
      {Op::Plain, 64, 16, 0x80102030, 0xFF8001, 0xFEFE7F00},
      {Op::Dense, 64, 16, 0x80102030, 0xFF8001, 0xFEFE7F00},
      {Op::Fixed, 64, 16, 0x80102030, 0xFF8001, 0xFEFE7F00},
      {Op::Light, 64, 16, 0x80102030, 0xFF8001, 0x80FE7F00},  // alpha untouched
      // Half coverage, g = 128: red (0x10 x 128 + 0xF0 x 127) >> 8 = 0x7F, then (0x7F x 128 + 0xF0 x 127) >> 8 =
      // 0xB6; green stays 0; blue 0x40 -> (0x40 x 128) >> 8 = 0x20 -> 0x10; alpha 0 -> (255 x 127) >> 8 = 0x7E ->
      // (0x7E x 128 + 255 x 127) >> 8 = 0xBD.
      {Op::Plain, 32, 8, 0x00100040, 0xF00000, 0x7E7F0020},
      {Op::Dense, 32, 8, 0x00100040, 0xF00000, 0xBDB60010},
      {Op::Fixed, 32, 8, 0x00100040, 0xF00000, 0xBDB60010},
      {Op::Light, 32, 8, 0x00100040, 0xF00000, 0x007F0020},
      // The faintest values: grey-8 v = 1 gives g = 252: 200 -> (200 x 252 + 0 x 3) >> 8 = 196;
      // alpha 0 -> (255 x 3) >> 8 = 2. Grey-4 v = 1 (g = 240) is skipped by the light variant and drawn by the
      // fixed one: 200 -> 187 -> 175, alpha 0 -> 14 -> (14 x 240 + 255 x 15) >> 8 = 28.
      {Op::Plain, 1, 1, 0x00C8C8C8, 0x000000, 0x02C4C4C4},
      {Op::Light, 1, 1, 0x00C8C8C8, 0x000000, 0x00C8C8C8},
      {Op::Fixed, 1, 1, 0x00C8C8C8, 0x000000, 0x1CAFAFAF},
      // Value 0 is never drawn.
      {Op::Dense, 0, 0, 0x12345678, 0xFFFFFF, 0x12345678},
      {Op::Light, 2, 2, 0x00000000, 0xFFFFFF, 0x001E1E1E},  // g = 224: (255 x 31) >> 8 = 30
  };
  for (const Case& c : cases) {
    fake->Define(0x41, GlyphFormat::Gray8, Box(1, 1, 0, 20, 13), {c.gray8});
    fake->Define(0x41, GlyphFormat::Gray4, Box(1, 1, 0, 20, 13), {c.gray4});
    auto pic = MakePicture(3, 3, 0x00000000);
    *pic->image->PixelAddress(1, 1) = c.before;
    DrawWith(*font, c.op, pic.get(), 1, 1, "A", c.colour);
    EXPECT_EQ(At(*pic, 1, 1), c.after) << OpName(c.op) << " v8=" << int(c.gray8) << " v4=" << int(c.gray4);
  }
}

// The glyph's top-left pixel goes to (x + originX, y + ascent - originY); rows are read at the padded pitch; no
// pixel outside the glyph's box changes.
TEST_F(TextFontTest, PlacesTheGlyphByOriginAndAscentReadingPaddedRows) {
  // Grey-8 values and the blue byte each gives in one pass of white over black: (255 x (255 - g)) >> 8.
  const std::vector<uint8_t> values = {64, 32, 16, 8, 4, 64};
  const uint32_t blue[] = {254, 126, 62, 30, 14, 254};
  fake->Define(0x41, GlyphFormat::Gray8, Box(3, 2, 2, 18, 13), values);
  auto pic = MakePicture(16, 16, 0);
  EXPECT_EQ(font->DrawGlyph(pic.get(), 5, 7, "A", 0xFFFFFF), 13);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int gx = x - 7, gy = y - 9;
      const bool inside = gx >= 0 && gx < 3 && gy >= 0 && gy < 2;
      EXPECT_EQ(At(*pic, x, y) & 0xFF, inside ? blue[gy * 3 + gx] : 0u) << x << "," << y;
    }
  }
}

TEST_F(TextFontTest, DropsGlyphPixelsOutsideThePicture) {
  // A 6x5 solid glyph whose top-left lands on (x, y).
  fake->Define(0x41, GlyphFormat::Gray8, Box(6, 5, 0, 20, 13), std::vector<uint8_t>(30, 64));
  fake->Define(0x41, GlyphFormat::Gray4, Box(6, 5, 0, 20, 13), std::vector<uint8_t>(30, 16));
  struct Place {
    int x, y;
  };
  const Place places[] = {{-3, 4}, {17, 4}, {5, -2},          {5, 13},         {-4, -3}, {18, 14}, {-6, 0},  {20, 0},
                          {0, -5}, {0, 16}, {-2000000000, 3}, {3, 2000000000}, {0, 0},   {14, 11}, {-5, -4}, {19, 15}};
  for (Op op : {Op::Dense, Op::Fixed, Op::Light, Op::Plain}) {
    for (const Place& at : places) {
      auto pic = MakePicture(20, 16, 0);
      DrawWith(*font, op, pic.get(), at.x, at.y, "A", 0xFFFFFF);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
          const bool inside = int64_t{x} >= at.x && int64_t{x} < int64_t{at.x} + 6 && int64_t{y} >= at.y &&
                              int64_t{y} < int64_t{at.y} + 5;
          ASSERT_EQ(At(*pic, x, y) != 0, inside)
              << OpName(op) << " at " << at.x << "," << at.y << " pixel " << x << "," << y;
        }
      }
    }
  }
  // Pictures without pixels take nothing and the advance is still given.
  Picture empty;
  EXPECT_EQ(font->DrawGlyphDense(&empty, 0, 0, "A", 0xFFFFFF), 13);
  EXPECT_EQ(font->DrawGlyphDense(nullptr, 0, 0, "A", 0xFFFFFF), 13);
}

TEST_F(TextFontTest, AdvancesByCellOrByHeightAndKeepsTheLastSizeUntilTheNextCreate) {
  fake->DefineBoth(0x8FA1, Box(2, 2, 0, 20, 17), std::vector<uint8_t>(4, 64));
  const char* kanji = "\x8F\xA1";
  EXPECT_EQ(font->DrawGlyphDense(nullptr, 0, 0, kanji, 0), 17);
  EXPECT_EQ(font->DrawGlyphLight(nullptr, 0, 0, kanji, 0), 17);
  EXPECT_EQ(font->DrawGlyph(nullptr, 0, 0, kanji, 0), 17);
  EXPECT_EQ(font->DrawGlyphFixed(nullptr, 0, 0, kanji, 0), 26);  // whatever the cell width

  // Size 12 with its own ascent: it places every later glyph of every operation until the next Create.
  fake->ascent = 10;
  ASSERT_TRUE(font->Create(12, FontKind::Mincho));
  fake->Define(0x42, GlyphFormat::Gray8, Box(1, 1, 0, 10, 6), {64});
  for (int i = 0; i < 3; ++i) {
    auto pic = MakePicture(4, 4, 0);
    EXPECT_EQ(font->DrawGlyphDense(pic.get(), 1, 1, "B", 0xFFFFFF), 6);
    EXPECT_NE(At(*pic, 1, 1), 0u);  // origin y 10 = ascent: the top row of the cell
    EXPECT_EQ(font->DrawGlyphFixed(nullptr, 0, 0, kanji, 0), 12);
    EXPECT_EQ(font->DrawGlyphDense(nullptr, 0, 0, "\x81\x40", 0), 12);
    EXPECT_EQ(font->Height(), 12);
  }
  ASSERT_EQ(fake->setFontCalls.size(), 2u);
  EXPECT_EQ(fake->setFontCalls.back().height, 12);
  ASSERT_TRUE(font->Create(26, FontKind::Mincho));
  EXPECT_EQ(font->DrawGlyphFixed(nullptr, 0, 0, kanji, 0), 26);
}

TEST_F(TextFontTest, EachKindSelectsItsFace) {
  const std::pair<FontKind, plat::Face> kinds[] = {{FontKind::Mincho, plat::Face::Mincho},
                                                   {FontKind::VerticalMincho, plat::Face::VerticalMincho},
                                                   {FontKind::Gothic, plat::Face::Gothic}};
  for (const auto& [kind, face] : kinds) {
    ASSERT_TRUE(font->Create(14, kind));
    EXPECT_EQ(fake->setFontCalls.back().face, face);
    EXPECT_EQ(fake->setFontCalls.back().height, 14);
  }
}

// Sizes from the markup: negative ones count by magnitude, 0 is the default 26, and sizes stop at 128.
TEST_F(TextFontTest, CreateTakesMarkupSizesAsTheFontSystemWould) {
  struct Case {
    int32_t asked, made;
  };
  const Case cases[] = {{12, 12},      {-20, 20}, {0, 26},          {128, 128},      {129, 128},
                        {100000, 128}, {-1, 1},   {INT32_MIN, 128}, {INT32_MAX, 128}};
  for (const Case& c : cases) {
    ASSERT_TRUE(font->Create(c.asked, FontKind::Mincho));
    EXPECT_EQ(fake->setFontCalls.back().height, c.made) << c.asked;
    EXPECT_EQ(font->Height(), c.made) << c.asked;
    EXPECT_EQ(font->DrawGlyphDense(nullptr, 0, 0, "\x81\x40", 0), c.made) << c.asked;
  }
}

TEST_F(TextFontTest, AFontThatCannotBeMadeShowsTheCreateFontBoxAndDrawingGoesOn) {
  fake->setFontFails = true;
  EXPECT_FALSE(font->Create(30, FontKind::Gothic));
  ASSERT_EQ(host->dialogs.Boxes().size(), 1u);
  EXPECT_EQ(host->dialogs.Boxes()[0].textUtf8, "[0]");
  EXPECT_EQ(host->dialogs.Boxes()[0].captionUtf8, "CreateFont");
  EXPECT_EQ(host->dialogs.Boxes()[0].kind, plat::BoxKind::Ok);
  EXPECT_EQ(font->Height(), 30);
  auto pic = MakePicture(8, 8, 0);
  EXPECT_EQ(font->DrawGlyphDense(pic.get(), 0, 0, "\x81\x40", 0xFFFFFF), 30);
  font->DrawGlyphDense(pic.get(), 0, 0, "A", 0xFFFFFF);
}

TEST_F(TextFontTest, AGlyphLargerThanTheGlyphBufferDrawsNothingAndAdvances) {
  // 256 x 256 fills the 65,536-byte buffer exactly; 257 wide pads to 260 bytes a row and no longer fits.
  fake->Define(0x41, GlyphFormat::Gray8, Box(256, 256, 0, 20, 300), std::vector<uint8_t>(256 * 256, 64));
  fake->Define(0x42, GlyphFormat::Gray8, Box(257, 256, 0, 20, 301), std::vector<uint8_t>(257 * 256, 64));
  auto pic = MakePicture(300, 300, 0);
  EXPECT_EQ(font->DrawGlyphDense(pic.get(), 0, 0, "B", 0xFFFFFF), 301);
  for (bool c : Changed(*pic, 0)) ASSERT_FALSE(c);
  EXPECT_EQ(font->DrawGlyphDense(pic.get(), 0, 0, "A", 0xFFFFFF), 300);
  EXPECT_NE(At(*pic, 255, 255), 0u);
}

TEST_F(TextFontTest, AGlyphTheSourceCannotGiveDrawsNothingAndAdvancesAsABlank) {
  fake->glyphFails = true;
  auto pic = MakePicture(8, 8, 0);
  EXPECT_EQ(font->DrawGlyphDense(pic.get(), 0, 0, "\x82\xA0", 0xFFFFFF), 26);
  EXPECT_EQ(font->DrawGlyphLight(pic.get(), 0, 0, "A", 0xFFFFFF), 13);
  EXPECT_EQ(font->DrawGlyphFixed(pic.get(), 0, 0, "A", 0xFFFFFF), 26);
  for (bool c : Changed(*pic, 0)) ASSERT_FALSE(c);
}

// The code asked for is the C runtime's next multibyte character under code page 932.
TEST_F(TextFontTest, AsksForTheCodePage932CharacterCode) {
  struct Case {
    std::string bytes;
    uint16_t code;
  };
  const Case cases[] = {
      {"A", 0x41},
      {"\x82\xA0", 0x82A0},                // a pair
      {"\x9F\xFC", 0x9FFC},                // last lead of the first range
      {"\xE0\x40", 0xE040},                // first lead of the second range
      {"\xFC\x4B", 0xFC4B},                // last lead byte
      {"\xB1", 0xB1},                      // half-width kana: a single byte
      {"\xA0", 0xA0},                      // between the lead ranges
      {"\xFD", 0xFD},                      // above the lead ranges
      {std::string("\x82\0", 2), 0x8200},  // a lead byte at the end takes the terminator as its trail
      {"\x81\x41", 0x8141},                // next to the ideographic space
  };
  for (const Case& c : cases) {
    fake->glyphCalls.clear();
    font->DrawGlyphDense(nullptr, 0, 0, c.bytes.c_str(), 0);
    ASSERT_EQ(fake->glyphCalls.size(), 1u);
    EXPECT_EQ(fake->glyphCalls[0], c.code) << std::hex << c.code;
  }
}

}  // namespace
