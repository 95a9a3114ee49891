// The date card and the eyecatch in the running program: the files each loads, a table of times -> step, level and
// pixels, the whole run, the skips, and missing pictures.
#include "set_pieces_support.h"

namespace {

using namespace setpieces;

constexpr uint32_t kBright = 0x400000, kCard = 0x000080, kRed = 0xFF0000, kGreen = 0x00FE00;

class DateCard : public SetPieces {
 protected:
  // Day 6: bright texts red and wide, plain texts green and narrow, so a pixel tells which text drew it.
  void WriteCard() {
    Put("system/day_base_b.bmp", Solid(800, 600, kBright));
    Put("system/day_base.bmp", Solid(800, 600, kCard));
    Put("system/0206b.bmp", SolidAlpha(200, 40, kRed));
    Put("system/0206.bmp", SolidAlpha(100, 20, kGreen));
    Put("system/february06b.bmp", SolidAlpha(200, 30, kRed));
    Put("system/february06.bmp", SolidAlpha(100, 10, kGreen));
    Put("system/day_logo_b.bmp", SolidAlpha(200, 20, kRed));
    Put("system/day_logo.bmp", SolidAlpha(100, 10, kGreen));
  }
  void Start(uint8_t day = 6) {
    engine->day = day;
    Enter(AppMode::DateCard);
    Opened();
    h.Frame(0);  // set-up
  }
};

TEST_F(DateCard, TheDayNamesItsFilesAsASignedByte) {
  struct Case {
    uint8_t day;
    const char* number;
    const char* month;
  };
  const Case cases[] = {{6, "0206", "february06"}, {12, "0212", "february12"}, {200, "02-56", "february-56"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.day));
    Start(c.day);
    const std::vector<std::string> expected = {"system\\day_base_b.bmp",
                                               "system\\day_base.bmp",
                                               std::string("system\\") + c.number + ".bmp",
                                               std::string("system\\") + c.number + "b.bmp",
                                               std::string("system\\") + c.month + ".bmp",
                                               std::string("system\\") + c.month + "b.bmp",
                                               "system\\day_logo.bmp",
                                               "system\\day_logo_b.bmp"};
    EXPECT_EQ(Opened(), expected);
    // None of the files exists: the card runs its time with nothing drawn and ends black.
    const int64_t ms = RunToScript(50);
    EXPECT_GE(ms, 6000);
    EXPECT_TRUE(AllOf(Screen(), 0));
  }
  EXPECT_TRUE(h.Boxes().empty());
}

TEST_F(DateCard, EachStepFadesItsPiecesAtItsLevel) {
  WriteCard();
  const uint32_t screenAt10 = Pixel(Screen(), 10, 10);
  Start();
  EXPECT_TRUE(SameStage(Stage(), Screen())) << "Stage keeps the screen from before the card";
  EXPECT_EQ(engine->windowShown, 0);
  struct Row {
    int step;
    uint32_t ms;  // into the step
    int level;
    int x, y;
    uint32_t colour;
  };
  const uint32_t bright128 = FadedOver(kCard, kRed, 128);
  const Row rows[] = {
      {1, 250, 127, 10, 10, BlendOver(screenAt10, kBright, 127)},
      {2, 250, 127, 10, 10, BlendOver(kBright, kCard, 127)},
      {3, 250, 127, 400, 240, FadedOver(kCard, kRed, 127)},
      {3, 250, 127, 150, 240, kCard},  // outside the centre nothing changes
      // 500 ms into step 4: the bright number at 128, the plain one at 254 over it
      {4, 500, 127, 310, 240, bright128},
      {4, 500, 127, 400, 240, FadedOver(bright128, kGreen, 254)},
      {4, 504, 128, 400, 240, kGreen},  // from level 128 the plain number is drawn fully
      {5, 250, 127, 310, 282, FadedOver(kCard, kRed, 127)},
      {5, 250, 127, 310, 320, FadedOver(kCard, kRed, 127)},
      {5, 250, 127, 400, 240, kGreen},
      {6, 750, 191, 310, 282, FadedOver(kCard, kRed, 64)},
      {6, 750, 191, 400, 320, kGreen},
      {7, 500, 127, 310, 282, kCard},
      {7, 500, 127, 400, 282, kGreen},
      {8, 500, 127, 400, 240, BlendOver(kGreen, 0, 127)},
      {8, 500, 127, 10, 10, BlendOver(kCard, 0, 127)},
  };
  const Row* previous = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "step " << row.step << " at " << row.ms << " ms");
    while (engine->modeStep < row.step) h.Frame(20);
    ASSERT_EQ(engine->modeStep, row.step);
    // Rows of the same moment read the same frame.
    if (previous == nullptr || previous->step != row.step || previous->ms != row.ms)
      FrameAt(engine->stepStart + row.ms);
    previous = &row;
    EXPECT_EQ(engine->level, row.level);
    EXPECT_EQ(Pixel(Screen(), row.x, row.y), row.colour) << row.x << "," << row.y;
  }
  EXPECT_GT(FramesToScript(200, 20), 0);
  EXPECT_TRUE(AllOf(Screen(), 0)) << "the card ends black";
  EXPECT_EQ(Pixel(Stage(), 10, 10), screenAt10);
  for (int entry = 1; entry <= 8; ++entry) EXPECT_EQ(PictureTable[entry], nullptr) << entry;
}

TEST_F(DateCard, TheCardRunsSixSecondsOrTenFramesWhenSkipped) {
  WriteCard();
  Start();
  const int64_t ms = RunToScript(16);
  // Eight timed steps of 6000 ms in all, a frame (16 ms and the 1 ms sleep) lost at each step's end.
  EXPECT_GE(ms, 6000);
  EXPECT_LE(ms, 6000 + 10 * 17);
  for (bool byCtrl : {true, false}) {
    SCOPED_TRACE(byCtrl ? "Ctrl" : "skip-waits");
    FillNamed(Screen(), kScreenId);
    if (byCtrl) Ctrl(true);
    engine->skipWaits = byCtrl ? 0 : 1;
    Enter(AppMode::DateCard);
    EXPECT_EQ(FramesToScript(20, 16), 10);
    EXPECT_TRUE(AllOf(Screen(), 0));
    Ctrl(false);
    engine->skipWaits = 0;
  }
}

class Eyecatch : public SetPieces {
 protected:
  void WriteCard(const char* suffix = "") {
    Put(std::string("system/eye_base") + suffix + ".bmp", Solid(800, 600, kCard));
    Put(std::string("system/eye_word") + suffix + ".bmp", SolidAlpha(490, 168, kRed));
  }
  void Start(uint8_t variant = 0) {
    engine->type = variant;
    Enter(AppMode::Eyecatch);
    Opened();
    h.Frame(0);
  }
};

TEST_F(Eyecatch, VariantOneTakesTheSecondPictures) {
  for (uint8_t variant : {0, 1, 2}) {
    SCOPED_TRACE(int(variant));
    Start(variant);
    const char* s = variant == 1 ? "_02" : "";
    EXPECT_EQ(Opened(), (std::vector<std::string>{std::string("system\\eye_base") + s + ".bmp",
                                                  std::string("system\\eye_word") + s + ".bmp"}));
    const int64_t ms = RunToScript(50);
    EXPECT_GE(ms, 6700);
    EXPECT_LE(ms, 6700 + 7 * 51);
    EXPECT_TRUE(AllOf(Screen(), 0));
    EXPECT_TRUE(AllOf(Stage(), 0));
  }
}

TEST_F(Eyecatch, GlyphsDropIntoPlaceOneAfterAnother) {
  WriteCard();
  Start();
  while (engine->modeStep < 2) h.Frame(Now() - engine->stepStart < 1950 ? 50 : 0);
  h.Frame(0);                        // the first frame of step 2
  const uint32_t step2 = Now() - 1;  // before the frame's 1 ms sleep
  // Glyph 0, started at the set-up, is at rest from the first frame; glyph 1 starts in that frame.
  EXPECT_EQ(Pixel(Screen(), 431 + 40, 427), FadedOver(kCard, kRed, 254));
  EXPECT_EQ(Pixel(Screen(), 431 + 40, 426), kCard);
  EXPECT_EQ(engine->glyphStarted[1], 1);
  EXPECT_EQ(engine->glyphStart[1], step2);
  EXPECT_EQ(engine->glyphStarted[2], 0);
  struct Row {
    uint32_t ms;  // since glyph 1 started
    int glyph;
    int frame;  // its drop frame: drawn 12 - frame pixels above its rest
    int level;  // drawn faded at level - 1
  };
  FrameAt(step2 + 169);
  EXPECT_EQ(engine->glyphStarted[2], 0);
  FrameAt(step2 + 170);  // glyph 1 passes level 95: glyph 2 starts about 170 ms after it
  EXPECT_EQ(engine->glyphStarted[2], 1);
  EXPECT_EQ(engine->glyphStart[2], step2 + 170);
  const Row rows[] = {{225, 1, 6, 127}, {400, 2, 6, 130}, {449, 1, 12, 254}, {500, 1, 12, 255}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    FrameAt(step2 + row.ms);
    EXPECT_EQ(engine->glyphFrame[row.glyph], row.frame);
    const int x = engine->glyphPlaces[row.glyph][0] + 40, top = 427 + row.frame - 12;
    EXPECT_EQ(Pixel(Screen(), x, top), FadedOver(kCard, kRed, row.level - 1));
    EXPECT_EQ(Pixel(Screen(), x, top - 1), kCard);
  }
  FrameAt(engine->stepStart + 1199);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(engine->glyphStarted[i], 1) << i;
  FrameAt(engine->stepStart + 1200);
  EXPECT_EQ(engine->modeStep, 3);
  // The caption fades in below the glyphs at (432, 552), its level scaled to 254.
  FrameAt(engine->stepStart + 250);
  EXPECT_EQ(engine->level, 127);
  EXPECT_EQ(Pixel(Screen(), 440, 575), FadedOver(kCard, kRed, 127));
  EXPECT_EQ(Pixel(Screen(), 431, 575), kCard);
  EXPECT_GT(FramesToScript(400, 20), 0);
  EXPECT_EQ(PictureTable[1], nullptr);
  EXPECT_EQ(PictureTable[2], nullptr);
}

TEST_F(Eyecatch, SkipsPassItInSevenFramesEndingBlack) {
  WriteCard();
  for (bool byCtrl : {true, false}) {
    SCOPED_TRACE(byCtrl ? "Ctrl" : "skip-waits");
    FillNamed(Screen(), kScreenId);
    if (byCtrl) Ctrl(true);
    engine->skipWaits = byCtrl ? 0 : 1;
    Enter(AppMode::Eyecatch);
    EXPECT_EQ(FramesToScript(20, 16), 7);
    EXPECT_TRUE(AllOf(Screen(), 0));
    EXPECT_TRUE(AllOf(Stage(), 0));
    Ctrl(false);
    engine->skipWaits = 0;
  }
}

}  // namespace
