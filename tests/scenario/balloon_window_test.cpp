// The balloon window in the real frame loop with a manual clock, box glyphs and skins whose colours name them: the
// skin of each page, the frame built from nine pieces, typing, completing and closing, the auto close, and balloons
// at the edges of the screen and off it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/settings.h"
#include "message_test_util.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "screens/screen_sheets.h"
#include "support/script_text.h"

namespace {

using msgtest::Sjis;
using screentest::Bmp32;
using screentest::Opaque;

constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kStage = 0x223344;

uint32_t SkinColour(int n) { return 0x100040u + 0x200000u * uint32_t(n); }
int SkinWidth(int n) { return 240 + 20 * n; }
int SkinHeight(int n) { return 100 + 4 * n; }
// The nine bands of window_05's top-left 60 x 54: columns 0-7, 8-51, 52-59 by rows 0-7, 8-45, 46-53.
uint32_t PieceColour(int xb, int yb) { return 0x00A000u + 0x30u * uint32_t(xb) + 0x300000u * uint32_t(yb); }
int Band(int v, int last) { return v < 8 ? 0 : (v < last - 8 ? 1 : 2); }

uint32_t Now() { return plat::host().clock->NowMs(); }

class BalloonWindow : public ::testing::Test, public msgtest::BoxGlyphProgram {
 protected:
  void SetUp() override {
    ASSERT_TRUE(started);
    for (const char* ch : {"あ", "い", "う", "え", "お", "か", "き"}) InkBox(ch);
    for (int n = 1; n <= 5; ++n) {
      h.WriteGameFile("system/window_0" + std::to_string(n) + ".bmp",
                      Bmp32(SkinWidth(n), SkinHeight(n), [n](int x, int y) {
                        if (n == 5 && x < 60 && y < 54) return Opaque(PieceColour(Band(x, 60), Band(y, 54)));
                        return Opaque(SkinColour(n));
                      }));
    }
    theSettings.textSpeed = 100;
    h.MouseMove(790, 590);
  }

  // A full-ink box: drawn in a colour, its pixels take that colour exactly.
  void InkBox(const std::string& ch) { msgtest::DefineInkBox(*fake, ch); }

  void UseSkin(int n) {
    delete EnginePictures.windowSkin;
    EnginePictures.windowSkin = new Picture();
    EnginePictures.windowSkin->Load("system\\window_0" + std::to_string(n) + ".bmp", 0);
  }

  // Runs a one-balloon script until its balloon is set up (pen placed, step 2 next).
  void StartBalloon(int x, int y, const std::string& text, int page) {
    h.WriteGameFile("script/b.s",
                    testsupport::StoredScript("SetMessageId id=77\nBalloonMessage x=" + std::to_string(x) +
                                              " y=" + std::to_string(y) + " text=\"" + text + "\"\nEndScript\n"));
    ASSERT_NE(engine->LoadScript("b.s"), nullptr);
    for (int slot : {PictureSlot::Stage, PictureSlot::Screen}) PictureTable[slot]->FillRect(0, 0, 800, 600, kStage);
    engine->balloonPage = static_cast<uint8_t>(page);
    if (page == 5) UseSkin(5);
    theSettings.messageRead[77] = 0;
    theApp->mode = AppMode::Script;
    engine->modeStep = 0;
    for (int i = 0; i < 10 && theApp->mode != AppMode::Balloon; ++i) h.Frame(kFrameMs);
    ASSERT_EQ(theApp->mode, AppMode::Balloon);
    h.Frames(2, kFrameMs);  // set-up, pen
    ASSERT_EQ(engine->modeStep, 2);
  }

  // A click on a finished balloon: the press closes it in the frame that sees it (the script then goes on).
  void CloseClick() {
    h.ButtonDown(790, 590);
    h.Frame(kFrameMs);
    h.ButtonUp(790, 590);
  }

  // A box typed with its pen at (x, y): white from (x + 1, y + 14), its black shadow three right and two down.
  bool Typed(int x, int y) const {
    auto white = [](uint32_t c) { return (c & 0xF0F0F0) == 0xF0F0F0; };  // the blend stops a step short of full ink
    return white(Composite(x + 12, y + 24)) && Composite(x + 26, y + 34) == 0 && white(Composite(x + 1, y + 14));
  }

  // A pixel of the balloon's composite; 0x1000000 (no colour) outside it.
  uint32_t Composite(int x, int y) const {
    const uint32_t* p = EnginePictures.windowComposite->image->PixelAddress(x, y);
    if (p == nullptr || x < 0 || y < 0 || x >= EnginePictures.windowComposite->Width() ||
        y >= EnginePictures.windowComposite->Height())
      return 0x1000000;
    return *p & 0xFFFFFF;
  }
};

TEST_F(BalloonWindow, TheSixthBalloonIsAFrameOfNinePiecesSizedToItsText) {
  struct Case {
    std::string text;
    int width, height;
    int shownWidth;  // 15 x L: the balloon drawn and restored is narrower than the frame built
  };
  // 15 x 14 + 15 by 38 x 1 + 54 for lines of 10 and 14 bytes, shown 15 x 14 wide.
  const Case cases[] = {{Sjis("あいうえお＄あいうえおかき"), 225, 92, 210},
                        {"a", 45, 54, 30},
                        {"", 15, 54, 0},
                        {Sjis("＄＄"), 15, 130, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UseSkin(5);
    engine->balloonPage = 5;
    engine->modeStep = 0;
    theApp->mode = AppMode::Balloon;
    engine->RunBalloonWindow(c.text.c_str());
    ASSERT_NE(EnginePictures.windowComposite, nullptr);
    EXPECT_EQ(EnginePictures.windowComposite->Width(), c.width);
    EXPECT_EQ(EnginePictures.windowComposite->Height(), c.height);
    EXPECT_EQ(engine->balloonWidth, c.shownWidth);
    EXPECT_EQ(engine->balloonHeight, c.height);
  }

  // Two lines of 10 and 14 bytes: seven columns of 28 and two rows of 38 between the corners.
  engine->modeStep = 0;
  engine->RunBalloonWindow(cases[0].text.c_str());
  struct Probe {
    int x, y, xb, yb;
  };
  const Probe pieces[] = {{0, 0, 0, 0},    {7, 7, 0, 0},    {8, 0, 1, 0},    {203, 7, 1, 0}, {204, 0, 2, 0},
                          {211, 7, 2, 0},  {0, 8, 0, 1},    {0, 83, 0, 1},   {8, 8, 1, 1},   {120, 50, 1, 1},
                          {203, 83, 1, 1}, {204, 8, 2, 1},  {211, 83, 2, 1}, {0, 84, 0, 2},  {7, 91, 0, 2},
                          {8, 84, 1, 2},   {203, 91, 1, 2}, {204, 84, 2, 2}, {211, 91, 2, 2}};
  for (const Probe& p : pieces) EXPECT_EQ(Composite(p.x, p.y), PieceColour(p.xb, p.yb)) << p.x << ", " << p.y;
  EXPECT_EQ(Composite(212, 0), 0u);
  EXPECT_EQ(Composite(224, 91), 0u);

  // Under two bytes: the left 15 columns and the right 15 columns of the skin's first 38 rows, side by side.
  engine->modeStep = 0;
  engine->RunBalloonWindow("a");
  for (const Probe& p :
       {Probe{0, 0, 0, 0}, {14, 0, 1, 0}, {8, 20, 1, 1}, {15, 0, 1, 0}, {22, 0, 2, 0}, {29, 37, 2, 1}, {0, 37, 0, 1}}) {
    EXPECT_EQ(Composite(p.x, p.y), PieceColour(p.xb, p.yb)) << p.x << ", " << p.y;
  }
  EXPECT_EQ(Composite(30, 0), 0u);
  EXPECT_EQ(Composite(10, 40), 0u);
  theApp->mode = AppMode::Title;
  h.Frame(kFrameMs);
}

TEST_F(BalloonWindow, GlyphsComeOnceMoreThan40msHavePassedOrOneAFrameAtSpeed100) {
  for (const int speed : {50, 100}) {
    SCOPED_TRACE(speed);
    theSettings.textSpeed = static_cast<uint8_t>(speed);
    StartBalloon(100, 100, "あいうえおかき", 0);
    std::vector<uint32_t> typedAt;
    int index = engine->textIndex;
    for (int i = 0; i < 100 && engine->modeStep != 3; ++i) {
      h.Frame(kFrameMs);
      if (engine->textIndex != index) typedAt.push_back(Now());
      if (speed == 100) {
        EXPECT_EQ(engine->textIndex, index + 2);
      }
      index = engine->textIndex;
    }
    ASSERT_EQ(typedAt.size(), 7u);
    for (size_t i = 1; i < typedAt.size(); ++i) {
      const uint32_t gap = typedAt[i] - typedAt[i - 1];
      if (speed == 100) {
        EXPECT_LE(gap, 17u);
      } else {
        EXPECT_GT(gap, 40u);
        EXPECT_LE(gap, 40u + 2 * 17u);
      }
    }
    // Shadow in black three pixels right and 16 down, then the glyph in white 14 down from the pen (32, 16).
    EXPECT_TRUE(Typed(32, 16));
    EXPECT_TRUE(Typed(32 + 6 * 26, 16));
    CloseClick();
    EXPECT_EQ(theApp->mode, AppMode::Script);
  }
}

TEST_F(BalloonWindow, AClickOrCtrlCompletesItAndASecondClickClosesIt) {
  theSettings.textSpeed = 0;
  for (const bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "Ctrl" : "click");
    StartBalloon(100, 100, "あい＄うえ", 2);
    engine->textEndTime = 777;
    h.Frame(kFrameMs);  // the first glyph
    EXPECT_EQ(engine->textIndex, 2);
    if (ctrl) {
      h.KeyDown(vk::Control);
      h.Frames(2, kFrameMs);  // the delay step sees it first, then typing completes the balloon
    } else {
      h.ButtonDown(790, 590);
      h.Frames(2, kFrameMs);  // the delay step sees the press first, then typing completes the balloon
      h.ButtonUp(790, 590);
    }
    EXPECT_EQ(engine->modeStep, 3);
    EXPECT_EQ(engine->textIndex, 10);
    EXPECT_EQ(engine->textEndTime, 777u);  // completed, not typed to the end: the end time stays
    EXPECT_TRUE(Typed(58, 52));            // the second line starts at x 32, 36 pixels down
    if (ctrl) {
      h.Frame(kFrameMs);  // Ctrl still held closes it too
      h.KeyUp(vk::Control);
    } else {
      h.Frames(3, kFrameMs);
      EXPECT_EQ(theApp->mode, AppMode::Balloon);
      EXPECT_EQ(theSettings.messageRead[77], 0);
      h.ButtonDown(790, 590);
      h.Frame(kFrameMs);
      h.ButtonUp(790, 590);
    }
    EXPECT_EQ(theApp->mode, AppMode::Script);
    EXPECT_EQ(theSettings.messageRead[77], 1);
    EXPECT_EQ(engine->balloonPage, 3);
    EXPECT_EQ(EnginePictures.windowComposite, nullptr);
    EXPECT_EQ(engine->windowShown, 0);
    h.Frame(kFrameMs);
  }
}

TEST_F(BalloonWindow, AutoClosesItASecondAfterTheLastGlyph) {
  engine->autoOn = 1;
  StartBalloon(100, 100, "あい", 0);
  h.Frames(2, kFrameMs);
  ASSERT_EQ(engine->modeStep, 3);
  const uint32_t end = engine->textEndTime;
  while (Now() - end <= 1000) {
    EXPECT_EQ(theApp->mode, AppMode::Balloon);
    h.Frame(kFrameMs);
  }
  h.Frame(kFrameMs);
  EXPECT_EQ(theApp->mode, AppMode::Script);
  engine->autoOn = 0;
}

TEST_F(BalloonWindow, EachPageHasItsSkinAndPagesWithoutOneShowNothingButStillTypeAndClose) {
  for (int page = 0; page <= 7; ++page) {
    SCOPED_TRACE(page);
    StartBalloon(200, 200, "あい", page);
    h.Frames(3, kFrameMs);
    ASSERT_EQ(engine->modeStep, 3);
    const int n = page + 1;
    if (page < 5) {
      EXPECT_EQ(engine->balloonWidth, SkinWidth(n));
      EXPECT_EQ(engine->balloonHeight, SkinHeight(n));
      EXPECT_EQ(h.ScreenPixel(201, 200 + SkinHeight(n) - 2), SkinColour(n));
    } else if (page == 5) {
      EXPECT_EQ(engine->balloonWidth, 60);  // 15 x 4, of a frame 15 x 4 + 15 wide
      EXPECT_EQ(h.ScreenPixel(200, 200), PieceColour(0, 0));
      EXPECT_EQ(h.ScreenPixel(259, 201), PieceColour(1, 0)) << "the top edge up to 15 x 4";
      EXPECT_EQ(h.ScreenPixel(260, 201), kStage) << "the frame is cut there";
    } else {
      EXPECT_EQ(engine->balloonWidth, 0);  // no window_07.bmp or window_08.bmp: an empty, invisible balloon
      EXPECT_EQ(engine->balloonHeight, 0);
      EXPECT_EQ(h.ScreenPixel(201, 201), kStage);
    }
    CloseClick();
    EXPECT_EQ(theApp->mode, AppMode::Script);
    EXPECT_EQ(engine->balloonPage, page + 1);
    h.Frame(kFrameMs);
  }
}

TEST_F(BalloonWindow, BalloonsAtTheEdgesAndOffTheScreenAreClippedAndRestored) {
  struct Place {
    int x, y;
  };
  const Place places[] = {{-100, 50},     {720, 50},     {50, -40},  {50, 560}, {-2000, -2000},
                          {32000, 32000}, {-32768, 300}, {700, 560}, {-60, -30}};
  const int w = SkinWidth(1), hgt = SkinHeight(1);
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    StartBalloon(p.x, p.y, "あいうえ", 0);
    h.Frames(5, kFrameMs);
    ASSERT_EQ(engine->modeStep, 3);
    // The balloon's outer rows and columns (no text there), where they lie on the screen.
    std::vector<std::pair<int, int>> edge;
    for (int i = 0; i < w; ++i) {
      edge.emplace_back(p.x + i, p.y);
      edge.emplace_back(p.x + i, p.y + hgt - 1);
    }
    for (int j = 0; j < hgt; ++j) {
      edge.emplace_back(p.x, p.y + j);
      edge.emplace_back(p.x + w - 1, p.y + j);
    }
    int seen = 0;
    for (auto [x, y] : edge) {
      if (x < 0 || y < 0 || x >= 800 || y >= 600) continue;
      EXPECT_EQ(h.ScreenPixel(x, y), SkinColour(1)) << x << ", " << y;
      ++seen;
    }
    CloseClick();
    ASSERT_EQ(theApp->mode, AppMode::Script);
    for (auto [x, y] : edge) {
      if (x >= 0 && y >= 0 && x < 800 && y < 600) {
        EXPECT_EQ(h.ScreenPixel(x, y), kStage) << x << ", " << y;
      }
    }
    const bool onScreen = p.x < 800 && p.y < 600 && p.x + w > 0 && p.y + hgt > 0;
    EXPECT_EQ(seen > 0, onScreen);
    h.Frame(kFrameMs);
  }
}

TEST_F(BalloonWindow, DamagedTextsOfOneByteOrOnlyLineMarksTypeAndClose) {
  std::string marks;
  for (int i = 0; i < 20; ++i) marks += "＄";
  for (const std::string& text : {std::string("a"), std::string("\\x82"), marks, std::string("あ\\x82")}) {
    for (const int page : {0, 5}) {
      SCOPED_TRACE(testing::Message() << text << " page " << page);
      StartBalloon(300, 300, text, page);
      h.Frames(40, kFrameMs);
      EXPECT_EQ(engine->modeStep, 3);
      if (text == marks && page == 5) {
        EXPECT_EQ(engine->balloonHeight, 38 * 20 + 54);
      }
      CloseClick();
      EXPECT_EQ(theApp->mode, AppMode::Script);
      h.Frame(kFrameMs);
    }
  }
}

TEST_F(BalloonWindow, AFrameBalloonForAPersonToSee) {
  for (const char* ch : {"吹", "出", "し", "組", "立", "て", "た", "枠", "か", "ら", "み"}) InkBox(ch);
  StartBalloon(250, 220, "枠から組み立てた＄吹き出し", 5);
  h.Frames(40, kFrameMs);
  EXPECT_EQ(h.ScreenPixel(250, 220), PieceColour(0, 0));
  EXPECT_TRUE(h.WritePng("balloon_frame.png"));
  CloseClick();
}

}  // namespace
