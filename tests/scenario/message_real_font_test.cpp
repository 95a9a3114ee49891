// The text windows over the real FreeType glyphs: advances, where a full line ends, and a picture of both page kinds
// as the screen shows them, for a person to look at (message_pages.png in the test's working directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "app/window_proc.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "scenario/script_engine.h"
#include "support/png_writer.h"
#include "support/shell_harness.h"

namespace {

std::string Sjis(const std::string& utf8) { return plat::Utf8ToCp932(utf8).value_or(std::string{}); }

class RealFontWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    h.host().glyphs = plat::MakeFreeTypeGlyphSource();
    h.host().dialogs.quiet = true;
    h.host().Install();
    ASSERT_EQ(h.Start(), StartResult::Running);
    engine = theScriptEngine;
    theSettings.textSpeed = 100;
    // A window skin of the real one's size: dark blue with a light rim.
    for (Picture** p : {&EnginePictures.windowSkin, &EnginePictures.windowComposite}) {
      delete *p;
      *p = new Picture();
      (*p)->CreateKeyed(783, 171);
      (*p)->FillRect(0, 0, 783, 171, 0x8090B0);
      (*p)->FillRect(3, 3, 777, 165, 0x1C2440);
      // Mostly opaque, as the real skin is, so the composed screen shows it over the stage.
      for (int y = 0; y < 171; ++y)
        for (int x = 0; x < 783; ++x) *(*p)->image->PixelAddress(x, y) |= 0xE0000000u;
    }
  }
  void ShowPage(const std::string& text) {
    page = text;
    engine->messageText = page;
    engine->modeStep = 0;
    theApp->mode = AppMode::Message;
    for (int i = 0; i < 10 && engine->modeStep != 3; ++i) {
      if (engine->windowStyle == 0) {
        engine->RunMessageWindow(page.c_str());
      } else {
        engine->RunVerticalText(page.c_str());
      }
    }
    ASSERT_EQ(engine->modeStep, 3);
  }
  // Rightmost column of a picture's rows y0..y1 whose red is above the skin's (text is white).
  static int RightmostInk(Picture* p, int y0, int y1) {
    int right = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < p->Width(); ++x) {
        if ((*p->image->PixelAddress(x, y) >> 16 & 0xFF) > 0xA0) right = std::max(right, x);
      }
    }
    return right;
  }

  mvtest::ShellHarness h;
  ScriptEngine* engine = nullptr;
  std::string page;
};

TEST_F(RealFontWindow, AdvancesAreTheCellWidthsTheLayoutCountsOn) {
  Picture scratch;
  scratch.CreateKeyed(64, 64);
  struct Case {
    int size;
    int full, half;
  };
  for (const Case c : {Case{26, 26, 13}, Case{12, 12, 6}}) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(theTextFont->Create(c.size, FontKind::Mincho));
    EXPECT_EQ(theTextFont->DrawGlyphDense(&scratch, 0, 0, Sjis("あ").c_str(), 0xFFFFFF), c.full);
    EXPECT_EQ(theTextFont->DrawGlyphDense(&scratch, 0, 0, Sjis("漢").c_str(), 0xFFFFFF), c.full);
    EXPECT_EQ(theTextFont->DrawGlyphDense(&scratch, 0, 0, "A", 0xFFFFFF), c.half);
  }
  theTextFont->Create(26, FontKind::Mincho);
}

TEST_F(RealFontWindow, TwentyThreeFullWidthCharactersEndAtX660) {
  std::string line;
  for (int i = 0; i < 23; ++i) line += Sjis("雪");
  ShowPage(line);
  const int right = RightmostInk(EnginePictures.windowComposite, 51, 77);
  EXPECT_LT(right, 660);
  EXPECT_GE(right, 660 - 26);
  // The forbidden "。" after them hangs in the cell from 660 at the end of that line.
  ShowPage(line + Sjis("。"));
  const int hung = RightmostInk(EnginePictures.windowComposite, 51, 77);
  EXPECT_GE(hung, 660);
  EXPECT_LT(hung, 686);
}

TEST_F(RealFontWindow, PagesPictureForAPerson) {
  // A generated stage: a dusk sky over a snowy ground.
  Picture* stage = PictureTable[PictureSlot::Stage];
  for (int y = 0; y < 600; ++y) {
    const uint32_t sky = static_cast<uint32_t>((0x20 + y / 8) << 16 | (0x30 + y / 6) << 8 | (0x60 + y / 5));
    const auto snow = static_cast<uint32_t>(0xE0 - (y - 380) / 4);
    stage->FillRect(0, y, 800, 1, y < 380 ? sky : snow << 16 | snow << 8 | std::min(0xFFu, snow + 8));
  }
  engine->speakerName = Sjis("カド");
  std::string third = Sjis("窓の外では白い景色がどこまでも続いていて遠くの山まで");
  third = third.substr(0, 46) + Sjis("。");
  ShowPage(Sjis("今日も<雪<ゆき>が降っている。＄#s20#小さな声で#s26#、そっと呟いた。＄") + third);

  // The screen as the frame composes it, with Skip hovered and the click-wait mark built up: generated sheets, a
  // light block per symbol and label (the hover glow a warm one) and a ring of eight dots.
  auto* icons = new Picture();
  icons->CreateKeyed(333, 192);
  auto block = [](Picture* p, int x, int y, int w, int h, uint32_t argb) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) *p->image->PixelAddress(i, j) = argb;
  };
  for (int i = 13; i <= 18; ++i) block(icons, IconRects[i].left, IconRects[i].top, IconRects[i].right, 12, 0xFF90A0C0u);
  for (int i = 25; i <= 29; ++i) {
    const Rect c = IconRects[i];
    block(icons, c.left, c.top + c.bottom - 8, c.right, 6, 0xC0E0E0E0u);
    block(icons, c.left + c.right, c.top + c.bottom - 8, c.right, 6, 0xFFFFC060u);
  }
  delete EnginePictures.systemIcons;
  EnginePictures.systemIcons = icons;
  auto* ring = new Picture();
  ring->CreateKeyed(560, 73);
  for (int i = 0; i < 8; ++i) block(ring, 70 * i + 31 + (i % 4) * 6, 20 + (i / 4) * 24, 8, 8, 0xFF80C0FFu);
  delete EnginePictures.clickWait;
  EnginePictures.clickWait = ring;
  theMouseState->x = 535, theMouseState->y = 450;
  engine->hoveredButton = engine->HitTestSystemIcons();
  EXPECT_EQ(engine->hoveredButton, 1);
  theApp->mode = AppMode::Message;
  PictureTable[PictureSlot::Screen]->BlitKeyed(stage, 0, 0, nullptr, nullptr, nullptr);  // the scene as shown
  for (int i = 0; i < 12; ++i) {
    h.host().clock.Advance(81);
    engine->ComposeScreen();
    engine->DrawMessageWindow();
  }
  Picture* composed = PictureTable[PictureSlot::Screen];
  EXPECT_GT(*composed->image->PixelAddress(720 + 35, 525 + 24) & 0xFF, 0xC0u) << "the mark's first dot";
  EXPECT_GT(*composed->image->PixelAddress(490, 471) >> 16 & 0xFF, 0xF0u) << "Skip's label glows";
  std::vector<uint32_t> sheet(800 * 1200, 0);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) sheet[y * 800 + x] = *composed->image->PixelAddress(x, y) & 0xFFFFFF;
  }

  // A vertical page of three columns over a darkened backdrop.
  stage->FillRect(0, 0, 800, 600, 0x101828);
  stage->FillRect(22, 19, 756, 562, 0x283850);
  engine->windowStyle = 1;
  engine->penX = 712;
  engine->speakerName.clear();  // the horizontal page was never advanced
  theTextFont->Create(26, FontKind::VerticalMincho);
  ShowPage(Sjis("「雪が降る、」＄しんしんと。＄ほーっと息を吐く"));
  EXPECT_EQ(engine->penX, 712 - 3 * 42);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) sheet[(600 + y) * 800 + x] = *stage->image->PixelAddress(x, y) & 0xFFFFFF;
  }
  theTextFont->Create(26, FontKind::Mincho);
  engine->windowStyle = 0;
  const bool written = mvtest::WritePng("message_pages.png", std::span<const uint32_t>(sheet), 800, 1200);
  EXPECT_TRUE(written);
  std::printf("message pages: message_pages.png (%s)\n", written ? "written" : "not written");
}

}  // namespace
