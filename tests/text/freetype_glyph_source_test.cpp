// The FreeType glyph source over the IPA fonts: advances and ascents the layouts need, ink placement, vertical forms.
#include "platform/freetype/freetype_glyph_source.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/text/text_font.h"
#include "platform/cp932.h"
#include "platform/headless/headless_host.h"
#include "support/address_space.h"
#include "support/png_writer.h"

namespace {

using plat::Face;
using plat::GlyphFormat;
using plat::GlyphMetrics;

struct Glyph {
  GlyphMetrics m;
  std::vector<uint8_t> rows;
};

Glyph Get(plat::GlyphSource& s, uint16_t code, GlyphFormat f) {
  Glyph g;
  EXPECT_TRUE(s.Glyph(code, f, g.m, g.rows)) << std::hex << code;
  return g;
}

// Rows of ink of one character drawn by the text font in white on black.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool Any() const { return right >= 0; }
};

Ink InkOf(Picture& p) {
  Ink ink;
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < p.Width(); ++x) {
      if ((*p.image->PixelAddress(x, y) & 0xFFFFFF) == 0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

class FreeTypeGlyphSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = plat::MakeHeadlessHost();
    host->glyphs = plat::MakeFreeTypeGlyphSource();
    source = host->glyphs.get();
    host->dialogs.quiet = true;
    host->Install();
  }
  std::unique_ptr<plat::HeadlessHost> host;
  plat::GlyphSource* source = nullptr;
};

TEST_F(FreeTypeGlyphSourceTest, AdvancesAndAscentsFitTheLayouts) {
  struct Size {
    int height, ascent;
  };
  // Ascent = round(height x 1802 / 2048), the IPA fonts' typographic ascender.
  const Size sizes[] = {{12, 11}, {14, 12}, {26, 23}};
  const uint16_t fullWidth[] = {0x82A0 /* あ */, 0x8ABF /* 漢 */, 0x8260 /* Ａ */, 0x815B /* ー */};
  const uint16_t halfWidth[] = {0x41 /* A */, 0x31 /* 1 */, 0xB1 /* ｱ */, 0x20 /* space */};
  for (Face face : {Face::Mincho, Face::Gothic, Face::VerticalMincho}) {
    for (const Size& s : sizes) {
      ASSERT_TRUE(source->SetFont(s.height, face));
      EXPECT_EQ(source->Ascent(), s.ascent) << s.height;
      for (GlyphFormat f : {GlyphFormat::Gray8, GlyphFormat::Gray4}) {
        for (uint16_t code : fullWidth) {
          EXPECT_EQ(Get(*source, code, f).m.cellIncX, s.height) << std::hex << code << std::dec << " at " << s.height;
        }
        if (face == Face::VerticalMincho) continue;  // single-byte codes lie on their side there
        for (uint16_t code : halfWidth) {
          EXPECT_EQ(Get(*source, code, f).m.cellIncX, s.height / 2)
              << std::hex << code << std::dec << " at " << s.height;
        }
      }
    }
  }
}

TEST_F(FreeTypeGlyphSourceTest, BitmapsAreGreyLevelsInPaddedRows) {
  ASSERT_TRUE(source->SetFont(26, Face::Mincho));
  for (auto [f, top] : {std::pair{GlyphFormat::Gray8, 64}, std::pair{GlyphFormat::Gray4, 16}}) {
    for (uint16_t code : {0x81A1 /* ■ */, 0x8ABF /* 漢 */, 0x41, 0x67 /* g */}) {
      const Glyph g = Get(*source, code, f);
      ASSERT_GT(g.m.blackBoxX, 0u);
      ASSERT_GT(g.m.blackBoxY, 0u);
      const uint32_t pitch = (g.m.blackBoxX + 3) & ~3u;
      ASSERT_EQ(g.rows.size(), size_t{pitch} * g.m.blackBoxY);
      int highest = 0;
      for (uint32_t y = 0; y < g.m.blackBoxY; ++y) {
        for (uint32_t x = 0; x < pitch; ++x) {
          const int v = g.rows[y * pitch + x];
          if (x >= g.m.blackBoxX) {
            ASSERT_EQ(v, 0) << "padding";
          }
          highest = std::max(highest, v);
        }
      }
      EXPECT_LE(highest, top);
      if (code == 0x81A1) {
        EXPECT_EQ(highest, top);  // the solid square reaches full coverage
      }
    }
  }
  // A space is a blank: no black box, the half-width advance.
  const Glyph space = Get(*source, 0x20, GlyphFormat::Gray8);
  EXPECT_EQ(space.m.blackBoxX * space.m.blackBoxY, 0u);
  EXPECT_TRUE(space.rows.empty());
}

// Cached glyphs come back only for the size, face and format they were made for.
TEST_F(FreeTypeGlyphSourceTest, RepeatedGlyphsMatchTheirFirstRendering) {
  struct Key {
    int height;
    Face face;
    GlyphFormat format;
  };
  const Key keys[] = {{26, Face::Mincho, GlyphFormat::Gray8},
                      {12, Face::Mincho, GlyphFormat::Gray8},
                      {26, Face::Mincho, GlyphFormat::Gray4},
                      {26, Face::Gothic, GlyphFormat::Gray8},
                      {26, Face::VerticalMincho, GlyphFormat::Gray8}};
  const uint16_t code = 0x815B;  // ー: differs in every one of these
  std::vector<Glyph> first;
  for (const Key& k : keys) {
    ASSERT_TRUE(source->SetFont(k.height, k.face));
    first.push_back(Get(*source, code, k.format));
  }
  for (size_t i = 0; i < first.size(); ++i) {
    for (size_t j = i + 1; j < first.size(); ++j) EXPECT_NE(first[i].rows, first[j].rows) << i << " " << j;
  }
  auto fresh = plat::MakeFreeTypeGlyphSource();
  for (size_t i = 0; i < std::size(keys); ++i) {
    ASSERT_TRUE(source->SetFont(keys[i].height, keys[i].face));
    ASSERT_TRUE(fresh->SetFont(keys[i].height, keys[i].face));
    const Glyph again = Get(*source, code, keys[i].format);
    const Glyph uncached = Get(*fresh, code, keys[i].format);
    EXPECT_EQ(again.rows, first[i].rows) << i;
    EXPECT_EQ(uncached.rows, first[i].rows) << i;
    EXPECT_EQ(again.m.originX, uncached.m.originX) << i;
    EXPECT_EQ(again.m.originY, uncached.m.originY) << i;
    EXPECT_EQ(again.m.cellIncX, uncached.m.cellIncX) << i;
  }
}

// Gothic opened ahead on another thread while this one draws Mincho draws as one opened on first use; a text font that
// ends with openings still queued or running waits for them and leaves none behind.
TEST_F(FreeTypeGlyphSourceTest, AFaceOpenedAheadDrawsAsOneOpenedOnUse) {
  const uint16_t codes[] = {0x815B, 0x82A0, 0x8341, 0x0041};  // ー, あ, ア, A
  auto ahead = plat::MakeFreeTypeGlyphSource();
  std::thread opener([&] { ahead->OpenAhead(Face::Gothic); });
  ASSERT_TRUE(ahead->SetFont(26, Face::Mincho));
  for (uint16_t code : codes) Get(*ahead, code, GlyphFormat::Gray8);
  opener.join();
  auto onUse = plat::MakeFreeTypeGlyphSource();
  ASSERT_TRUE(ahead->SetFont(14, Face::Gothic));
  ASSERT_TRUE(onUse->SetFont(14, Face::Gothic));
  EXPECT_EQ(ahead->Ascent(), onUse->Ascent());
  for (uint16_t code : codes) {
    const Glyph a = Get(*ahead, code, GlyphFormat::Gray8), b = Get(*onUse, code, GlyphFormat::Gray8);
    EXPECT_EQ(a.rows, b.rows) << std::hex << code;
    EXPECT_EQ(a.m.cellIncX, b.m.cellIncX) << std::hex << code;
  }
  for (int round = 0; round < 8; ++round) {
    auto font = std::make_unique<TextFont>();
    font->OpenAhead(FontKind::Gothic);
    font->OpenAhead(FontKind::Mincho);
  }
}

TEST_F(FreeTypeGlyphSourceTest, CodesWithoutACharacterGiveABlankOfTheirWidth) {
  ASSERT_TRUE(source->SetFont(26, Face::Mincho));
  // Rows 0x85 and 0x86 of code page 932 are unassigned.
  for (uint16_t code : {0x8540, 0x86FC}) {
    const Glyph g = Get(*source, code, GlyphFormat::Gray8);
    EXPECT_EQ(g.m.cellIncX, 26);
    EXPECT_TRUE(g.rows.empty());
  }
}

TEST_F(FreeTypeGlyphSourceTest, AMissingFontFileMakesSetFontFail) {
  plat::FontFiles files;
  files.mincho = "/nonexistent/ipam.ttf";
  auto s = plat::MakeFreeTypeGlyphSource(files);
  EXPECT_FALSE(s->SetFont(26, Face::Mincho));
  EXPECT_FALSE(s->SetFont(26, Face::VerticalMincho));
  GlyphMetrics m;
  std::vector<uint8_t> rows;
  EXPECT_FALSE(s->Glyph(0x82A0, GlyphFormat::Gray8, m, rows));
  EXPECT_TRUE(s->SetFont(26, Face::Gothic));
  EXPECT_TRUE(s->SetFont(12, Face::PGothic));
  EXPECT_FALSE(s->SetFont(0, Face::Gothic));
}

// A face that cannot be mapped or loaded for want of memory is a failed allocation, not a font that cannot be opened:
// std::bad_alloc, and the face opens at its next use once memory is there again.
TEST(FreeTypeGlyphSourceDeathTest, AFaceRefusedForMemoryIsAFailedAllocationAndIsTriedAgain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto openUnderALimit = [] {
    auto s = plat::MakeFreeTypeGlyphSource();
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    // A little heap left, not the megabytes of a font file.
    if (!testsupport::CapAddressSpace(2 << 20)) _exit(11);
    try {
      s->SetFont(26, Face::Gothic);
      _exit(12);  // opened, or taken for a font that cannot be opened
    } catch (const std::bad_alloc&) {
    }
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(13);
    _exit(s->SetFont(26, Face::Gothic) ? 0 : 14);
  };
  // The address sanitizer's allocator ends the process on a refused allocation unless told to give null, as malloc
  // does; the child, started again from the top, reads the options anew.
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string before = given != nullptr ? given : "";
  setenv("ASAN_OPTIONS", (before + (before.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
  EXPECT_EXIT(openUnderALimit(), ::testing::ExitedWithCode(0), "");
  if (given != nullptr) {
    setenv("ASAN_OPTIONS", before.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
}

TEST_F(FreeTypeGlyphSourceTest, PGothicIsProportional) {
  ASSERT_TRUE(source->SetFont(12, Face::PGothic));
  EXPECT_LT(Get(*source, 0x69 /* i */, GlyphFormat::Gray8).m.cellIncX,
            Get(*source, 0x57 /* W */, GlyphFormat::Gray8).m.cellIncX);
}

TEST_F(FreeTypeGlyphSourceTest, VerticalFaceGivesVerticalForms) {
  for (int height : {26, 14}) {
    ASSERT_TRUE(source->SetFont(height, Face::Mincho));
    const Glyph barH = Get(*source, 0x815B, GlyphFormat::Gray8);   // ー
    const Glyph stopH = Get(*source, 0x8142, GlyphFormat::Gray8);  // 。
    const Glyph kanaH = Get(*source, 0x82A0, GlyphFormat::Gray8);  // あ
    ASSERT_TRUE(source->SetFont(height, Face::VerticalMincho));
    const Glyph barV = Get(*source, 0x815B, GlyphFormat::Gray8);
    const Glyph stopV = Get(*source, 0x8142, GlyphFormat::Gray8);
    const Glyph kanaV = Get(*source, 0x82A0, GlyphFormat::Gray8);

    EXPECT_NE(barH.rows, barV.rows);
    EXPECT_GT(barH.m.blackBoxX, barH.m.blackBoxY);  // a horizontal stroke ...
    EXPECT_GT(barV.m.blackBoxY, barV.m.blackBoxX);  // ... stands up
    EXPECT_NE(stopH.rows, stopV.rows);
    // The full stop sits at the bottom left of a horizontal cell and at the top right of a vertical one.
    EXPECT_LT(stopH.m.originX, height / 2);
    EXPECT_GE(stopV.m.originX, height / 2);
    EXPECT_LT(stopH.m.originY, stopV.m.originY);
    EXPECT_EQ(kanaH.rows, kanaV.rows);  // no vertical form
    EXPECT_EQ(kanaH.m.originX, kanaV.m.originX);
  }
  // Single-byte characters of the vertical face lie on their side, inside the em box.
  ASSERT_TRUE(source->SetFont(26, Face::Mincho));
  const Glyph upright = Get(*source, 0x48 /* H */, GlyphFormat::Gray8);
  ASSERT_TRUE(source->SetFont(26, Face::VerticalMincho));
  const Glyph turned = Get(*source, 0x48, GlyphFormat::Gray8);
  EXPECT_NEAR(turned.m.blackBoxX, upright.m.blackBoxY, 1);
  EXPECT_NEAR(turned.m.blackBoxY, upright.m.blackBoxX, 1);
  EXPECT_GE(turned.m.originX, 0);
  EXPECT_LE(turned.m.originX + static_cast<int>(turned.m.blackBoxX), 26);
  EXPECT_LE(turned.m.originY, source->Ascent());
  EXPECT_GE(source->Ascent() - turned.m.originY + static_cast<int>(turned.m.blackBoxY), 0);
  EXPECT_LE(source->Ascent() - turned.m.originY + static_cast<int>(turned.m.blackBoxY), 26);
}

// Drawn through the text font, ink stays in the cell (x, y)-(x + height, y + height) and Latin letters stand on the
// baseline y + ascent.
TEST_F(FreeTypeGlyphSourceTest, InkFallsInsideTheCellAndOnTheBaseline) {
  TextFont font;
  for (FontKind kind : {FontKind::Mincho, FontKind::Gothic}) {
    for (int height : {12, 14, 26}) {
      ASSERT_TRUE(font.Create(height, kind));
      const int ascent = source->Ascent();
      const char* inCell[] = {"\x8A\xBF" /* 漢 */,
                              "\x82\xA0" /* あ */,
                              "\x81\xA1" /* ■ */,
                              "\x81\x42" /* 。 */,
                              "\x81\x75" /* 「 */,
                              "g",
                              "A",
                              "\x81\x5B" /* ー */};
      for (const char* text : inCell) {
        Picture pic;
        ASSERT_TRUE(pic.CreateKeyed(3 * height, 3 * height));
        pic.FillRect(0, 0, 3 * height, 3 * height, 0);
        const int x = height, y = height;
        const int advance = font.DrawGlyphDense(&pic, x, y, text, 0xFFFFFF);
        const Ink ink = InkOf(pic);
        ASSERT_TRUE(ink.Any()) << text;
        EXPECT_GE(ink.left, x) << height << " " << text;
        EXPECT_LT(ink.right, x + advance) << height << " " << text;
        EXPECT_GE(ink.top, y) << height << " " << text;
        EXPECT_LT(ink.bottom, y + height) << height << " " << text;
      }
      // The IPA fonts draw Latin letters a little above the baseline (their bottom at 111 of 2048 units), so the
      // letters end on the baseline's row or up to 0.06 em higher, all on one line; "g" and "j" go below it.
      auto bottomOf = [&](const char* text) {
        Picture pic;
        EXPECT_TRUE(pic.CreateKeyed(3 * height, 3 * height));
        pic.FillRect(0, 0, 3 * height, 3 * height, 0);
        font.DrawGlyphDense(&pic, height, height, text, 0xFFFFFF);
        return InkOf(pic).bottom;
      };
      const int baseline = height + ascent;
      const int bottomA = bottomOf("A");
      EXPECT_LE(bottomA, baseline - 1) << height;
      EXPECT_GE(bottomA, baseline - 1 - (height * 111 + 2047) / 2048) << height;
      for (const char* text : {"H", "1", "x"}) EXPECT_EQ(bottomOf(text), bottomA) << height << " " << text;
      for (const char* text : {"g", "j", "p"}) EXPECT_GE(bottomOf(text), baseline) << height << " " << text;
      // The long vowel mark is a horizontal stroke across the middle of the em box.
      Picture pic;
      ASSERT_TRUE(pic.CreateKeyed(3 * height, 3 * height));
      pic.FillRect(0, 0, 3 * height, 3 * height, 0);
      font.DrawGlyphDense(&pic, height, height, "\x81\x5B", 0xFFFFFF);
      const Ink bar = InkOf(pic);
      EXPECT_NEAR((bar.top + bar.bottom) / 2.0, height + height / 2.0, height / 6.0);
    }
  }
}

// Lays out CP932 text left to right (or top to bottom with the fixed advance) as the text windows do.
int DrawLine(TextFont& font, Picture& pic, int x, int y, const std::string& utf8, bool vertical = false) {
  const std::optional<std::string> text = plat::Utf8ToCp932(utf8);
  EXPECT_TRUE(text.has_value()) << utf8;
  if (!text) return 0;
  for (size_t i = 0; i < text->size();) {
    const auto b = static_cast<uint8_t>((*text)[i]);
    const size_t n = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    if (vertical) {
      y += font.DrawGlyphFixed(&pic, x, y, text->c_str() + i, 0x101010);
    } else {
      x += font.DrawGlyphDense(&pic, x, y, text->c_str() + i, 0x101010);
    }
    i += n;
  }
  return vertical ? y : x;
}

// A sheet of sample text for a person to look at: text_sample.png in the test's working directory.
TEST_F(FreeTypeGlyphSourceTest, RendersASampleSheet) {
  TextFont font;
  Picture pic;
  ASSERT_TRUE(pic.CreateKeyed(800, 300));
  pic.FillRect(0, 0, 800, 300, 0xF4F0E6);
  ASSERT_TRUE(font.Create(26, FontKind::Mincho));
  const int end = DrawLine(font, pic, 10, 10, "「モリヴァネ」の夜は、静かに更けていった。ABCabc 123");
  EXPECT_GT(end, 10 + 26 * 20);
  DrawLine(font, pic, 10, 44, "ｱｲｳｴｵ ｶﾀｶﾅ、全角：ＡＢＣ　１２３…ー〜");
  ASSERT_TRUE(font.Create(12, FontKind::Mincho));
  DrawLine(font, pic, 10, 80, "ルビは十二ピクセルの明朝で描かれる。Ruby readings are drawn at twelve pixels.");
  ASSERT_TRUE(font.Create(14, FontKind::Gothic));
  DrawLine(font, pic, 10, 100, "ゴシック十四：セーブ　ロード　設定　バックログ　タイトルへ戻る");
  ASSERT_TRUE(font.Create(26, FontKind::VerticalMincho));
  DrawLine(font, pic, 740, 10, "縦書き「テスト」ー。、", true);
  DrawLine(font, pic, 700, 10, "横書きと比べる。", true);
  ASSERT_TRUE(font.Create(26, FontKind::Mincho));
  DrawLine(font, pic, 10, 140, "横書き「テスト」ー。、");
  EXPECT_TRUE(InkOf(pic).Any());
  const bool written =
      mvtest::WritePng("text_sample.png", std::span<const uint32_t>(pic.image->pixels, 800 * 300), 800, 300);
  EXPECT_TRUE(written);
  std::printf("sample sheet: text_sample.png (%s)\n", written ? "written" : "not written");
}

}  // namespace
