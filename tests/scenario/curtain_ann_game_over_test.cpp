// The chapter curtain, the ann sequence and the game over in the running program: names, times -> step, level and
// pixels, whole runs, skips, chapters without a title row and missing pictures.
#include "set_pieces_support.h"

namespace {

using namespace setpieces;

constexpr uint32_t kBase = 0x000080, kRed = 0xFF0000, kWhite = 0xFFFFFF;

class ChapterCurtain : public SetPieces {
 protected:
  void WriteCurtain(int c) {
    const std::string p = "system/maku" + std::string(c < 10 ? "0" : "") + std::to_string(c);
    Put(p + "_base.bmp", Solid(800, 600, kBase));
    Put(p + "_line.bmp", SolidAlpha(594, 3, kRed));
    Put(p + "_moji01.bmp", SolidAlpha(300, 60, kRed));
    Put(p + "_moji02.bmp", SolidAlpha(520, 60, kRed));
  }
  void Start(uint8_t chapter) {
    engine->chapter = chapter;
    Enter(AppMode::ChapterCurtain);
    Opened();
    h.Frame(0);
  }
  // Runs 20 ms frames until the wanted step comes; the mode check ends the loop if the curtain
  // finishes first, so a step that never comes cannot hang the test.
  void ToStep(int step) {
    while (engine->modeStep != step && Mode() == AppMode::ChapterCurtain) h.Frame(20);
  }
  // Pixels of the title area that are not the curtain base, the line's rows left out.
  int TitleInk() {
    // Scans x 243 to 792 and y 34 to 163, skipping rows 96 to 98 where the 3-pixel line lies, so
    // only title pieces count as ink.
    int ink = 0;
    for (int y = 34; y < 164; ++y)
      for (int x = 243; x < 793; ++x)
        if ((y < 96 || y >= 99) && Pixel(Screen(), x, y) != kBase) ++ink;
    return ink;
  }
};

TEST_F(ChapterCurtain, TheLineSlidesInAndTheTitleFadesAtItsPlaces) {
  WriteCurtain(1);
  Start(0);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"system\\maku01_base.bmp", "system\\maku01_line.bmp",
                                                "system\\maku01_moji01.bmp", "system\\maku01_moji02.bmp"}));
  ToStep(2);
  // Each row pairs a time into step 2 with the x where the line's left edge should be at that
  // moment.
  struct Row {
    uint32_t ms;
    int lineX;
  };
  // The line starts at x 326 and moves 120 pixels to the left over 300 ms.
  for (const Row& row : {Row{25, 316}, Row{150, 266}, Row{299, 207}}) {
    SCOPED_TRACE(row.ms);
    // At 150 ms the line has moved 120 * 150 / 300 = 60 pixels, so its edge is at 326 - 60 = 266.
    // At 299 ms the move is 119.6, cut to 119, which gives 207.
    FrameAt(engine->panTime + row.ms);
    EXPECT_EQ(engine->modeStep, 2);
    EXPECT_EQ(Pixel(Screen(), row.lineX, 97), FadedOver(kBase, kRed, engine->level));
    // The pixel just left of the edge is still base, so lineX is the leading edge and not a pixel
    // inside the line.
    EXPECT_EQ(Pixel(Screen(), row.lineX - 1, 97), kBase);
  }
  // At 300 ms the line rests at 326 - 120 = 206 at full red, and the mode has moved on to the
  // pause.
  FrameAt(engine->panTime + 300);
  EXPECT_EQ(engine->modeStep, 7) << "after the line comes the pause";
  EXPECT_EQ(Pixel(Screen(), 206, 97), kRed);
  EXPECT_EQ(Pixel(Screen(), 205, 97), kBase);
  FrameAt(engine->panTime + 800);
  EXPECT_EQ(engine->modeStep, 7) << "the pause ends only after more than 800 ms";
  FrameAt(engine->panTime + 801);
  EXPECT_EQ(engine->modeStep, 3);
  // panTime restarts with step 3, so 400 ms into the title fade gives level 127.
  FrameAt(engine->panTime + 400);
  EXPECT_EQ(engine->level, 127);
  // Chapter 0's pieces at (497, 34) and (632, 103), only their rows' sizes drawn.
  EXPECT_EQ(Pixel(Screen(), 500, 40), FadedOver(kBase, kRed, 127));
  EXPECT_EQ(Pixel(Screen(), 635, 110), FadedOver(kBase, kRed, 127));
  // The moji picture is 300 wide, yet x 789 stays base, so only the chapter row's width of it is
  // drawn.
  EXPECT_EQ(Pixel(Screen(), 497 + 292, 40), kBase);
  EXPECT_EQ(Pixel(Screen(), 496, 40), kBase);
  ToStep(4);
  EXPECT_EQ(Pixel(Screen(), 500, 40), kRed);
  EXPECT_EQ(Pixel(Screen(), 635, 110), kRed);
  ToStep(5);
  // Step 5 turns the stage white so that the curtain can blend toward it.
  EXPECT_TRUE(AllOf(Stage(), kWhite));
  FrameAt(engine->panTime + 1000);
  EXPECT_EQ(Pixel(Screen(), 10, 10), BlendOver(kBase, kWhite, 127));
  EXPECT_EQ(Pixel(Screen(), 500, 40), BlendOver(kRed, kWhite, 127)) << "the title was burnt into the curtain";
  EXPECT_GT(FramesToScript(200, 20), 0);
  EXPECT_TRUE(AllOf(Screen(), kWhite));
  // Every curtain picture is released once the script takes over again.
  for (int entry = 1; entry <= 4; ++entry) EXPECT_EQ(PictureTable[entry], nullptr);
}

TEST_F(ChapterCurtain, ChaptersWithoutATitleRowRunWithoutTitlePieces) {
  struct Case {
    uint8_t chapter;
    int fileNumber;
    bool pieces;
  };
  // Chapter n loads file number n + 1, so 255 becomes maku256 with three digits. Only chapters 0
  // and 5 of these have title pieces.
  const Case cases[] = {{0, 1, true}, {5, 6, true}, {6, 7, false}, {255, 256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.chapter));
    WriteCurtain(c.fileNumber);
    // Resets the screen so the white end of the case before cannot pass for title ink or for the
    // white end of this one.
    FillNamed(Screen(), kScreenId);
    Start(c.chapter);
    const std::string n = (c.fileNumber < 10 ? "0" : "") + std::to_string(c.fileNumber);
    EXPECT_EQ(Opened().front(), "system\\maku" + n + "_base.bmp");
    ToStep(4);
    EXPECT_EQ(TitleInk() > 0, c.pieces);
    const int64_t ms = RunToScript(20);
    EXPECT_GT(ms, 0);
    EXPECT_TRUE(AllOf(Screen(), kWhite));
  }
}

TEST_F(ChapterCurtain, TheCurtainRunsEightPointNineSecondsOrEightFrames) {
  WriteCurtain(1);
  Start(0);
  const int64_t ms = RunToScript(16);
  // The run lasts at least 8900 ms. Each step may lose one 16 ms frame plus the 1 ms sleep, and
  // one more frame is allowed for the hand-back to the script.
  EXPECT_GE(ms, 8900);
  EXPECT_LE(ms, 8900 + 8 * 17 + 17);
  // Holding Ctrl and setting skipWaits are two separate routes. Each must finish the curtain in
  // exactly 8 frames and still end white.
  for (bool byCtrl : {true, false}) {
    SCOPED_TRACE(byCtrl ? "Ctrl" : "skip-waits");
    FillNamed(Screen(), kScreenId);
    if (byCtrl) Ctrl(true);
    engine->skipWaits = byCtrl ? 0 : 1;
    Enter(AppMode::ChapterCurtain);
    EXPECT_EQ(FramesToScript(20, 16), 8);
    EXPECT_TRUE(AllOf(Screen(), kWhite));
    EXPECT_TRUE(AllOf(Stage(), kWhite));
    Ctrl(false);
    engine->skipWaits = 0;
  }
}

class AnnSequence : public SetPieces {
 protected:
  static constexpr uint32_t kFirst = 0x000080, kSecond = 0x800000, kOverlay = 0x008000, kText = 0x000000;
  void WriteAnn() {
    Put("system/ann_base.bmp", Solid(800, 600, kFirst));
    Put("system/ann_base02.bmp", Solid(800, 600, kSecond));
    Put("system/ann_base03.bmp", SolidAlpha(800, 600, kOverlay));
    Put("system/ann_moji.bmp", SolidAlpha(510, 484, kText));
  }
};

TEST_F(AnnSequence, PicturesFadeOverWhiteAndTheTextOutlastsThem) {
  WriteAnn();
  // Set to 1 here; the sequence must leave it at 2 however it ends.
  theSettings.progress = 1;
  Enter(AppMode::AnnSequence);
  Opened();
  h.Frame(0);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"system\\ann_base.bmp", "system\\ann_base02.bmp",
                                                "system\\ann_base03.bmp", "system\\ann_moji.bmp"}));
  EXPECT_TRUE(AllOf(Stage(), kWhite));
  // What step 3 leaves behind: the overlay at 254 over the second picture. Step 4 then blends this
  // colour toward white.
  const uint32_t second = FadedOver(kSecond, kOverlay, 254);
  struct Row {
    int step;
    uint32_t ms;
    int level;
    int x, y;
    uint32_t colour;
  };
  // Steps run 1, 8, 2, 3 and on, which is why the loop below waits for equality and not for a
  // higher step number.
  const Row rows[] = {
      {1, 2250, 127, 10, 10, BlendOver(kWhite, kFirst, 127)},
      {8, 2250, 127, 10, 10, BlendOver(kFirst, kWhite, 127)},
      {2, 2250, 127, 10, 10, BlendOver(kWhite, kSecond, 127)},
      {3, 1000, 127, 10, 10, FadedOver(kSecond, kOverlay, 127)},
      // The background is white after about 1494 ms while the text is still at 126 or below.
      {4, 1494, 63, 10, 10, BlendOver(second, kWhite, 254)},
      {4, 1495, 63, 10, 10, kWhite},
      {4, 1495, 63, 145, 60, FadedOver(kWhite, kText, 126)},
      {4, 2999, 126, 145, 60, FadedOver(kWhite, kText, 252)},
      {5, 2000, 2000 * 254 / 4500, 145, 60, FadedOver(kWhite, kText, 254)},
      {6, 2250, 127, 145, 60, BlendOver(FadedOver(kWhite, kText, 254), kWhite, 127)},
  };
  const Row* previous = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "step " << row.step << " at " << row.ms << " ms");
    while (engine->modeStep != row.step) h.Frame(50);
    // Rows with the same step and time read the same frame, so time is not moved again between
    // them.
    if (previous == nullptr || previous->step != row.step || previous->ms != row.ms) FrameAt(engine->panTime + row.ms);
    previous = &row;
    EXPECT_EQ(engine->level, row.level);
    EXPECT_EQ(Pixel(Screen(), row.x, row.y), row.colour);
  }
  EXPECT_GT(FramesToScript(200, 50), 0);
  EXPECT_TRUE(AllOf(Screen(), kWhite));
  EXPECT_EQ(theSettings.progress, 2);
  for (int entry = 1; entry <= 4; ++entry) EXPECT_EQ(PictureTable[entry], nullptr);
}

TEST_F(AnnSequence, RunsTwentySevenAndAHalfSecondsOrNineFramesAndRecordsProgressTwo) {
  WriteAnn();
  theSettings.progress = 0;
  Enter(AppMode::AnnSequence);
  const int64_t ms = RunToScript(16);
  EXPECT_GE(ms, 27500);
  // Nine steps, each allowed one lost 17 ms frame, plus one frame for the hand-back.
  EXPECT_LE(ms, 27500 + 9 * 17 + 17);
  EXPECT_EQ(theSettings.progress, 2);
  for (bool byCtrl : {true, false}) {
    SCOPED_TRACE(byCtrl ? "Ctrl" : "skip-waits");
    // Any value is overwritten, so a skipped run must still record 2.
    theSettings.progress = 7;  // whatever it was
    if (byCtrl) Ctrl(true);
    engine->skipWaits = byCtrl ? 0 : 1;
    Enter(AppMode::AnnSequence);
    EXPECT_EQ(FramesToScript(20, 16), 9);
    EXPECT_TRUE(AllOf(Screen(), kWhite));
    EXPECT_EQ(theSettings.progress, 2);
    Ctrl(false);
    engine->skipWaits = 0;
  }
}

class GameOver : public SetPieces {};

TEST_F(GameOver, ThePictureWithItsLetteringFadesInHoldsAndFadesToBlack) {
  Put("system/g_o_base.bmp", Solid(800, 600, kBase));
  Put("system/g_o_font.bmp", SolidAlpha(100, 40, kRed));
  // The screen is read before entering, since the fade-in starts from what was on screen.
  const uint32_t screenAt10 = Pixel(Screen(), 10, 10);
  Enter(AppMode::GameOver);
  Opened();
  h.Frame(0);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"system\\g_o_base.bmp", "system\\g_o_font.bmp"}));
  // Stage keeps the earlier screen as the fade's starting picture.
  EXPECT_TRUE(SameStage(Stage(), Screen()));
  FrameAt(engine->panTime + 1250);
  EXPECT_EQ(engine->level, 127);
  // At 1250 ms the level is 127, halfway from the old screen to the picture.
  EXPECT_EQ(Pixel(Screen(), 10, 10), BlendOver(screenAt10, kBase, 127));
  // Only (0, 0)-(72, 26) of the lettering is drawn into the picture, at (688, 538).
  EXPECT_EQ(Pixel(Screen(), 700, 550), BlendOver(Pixel(Stage(), 700, 550), kRed, 127));
  while (engine->modeStep != 2) h.Frame(50);
  // The last drawn lettering pixel is red, and the column and row just past it stay base.
  EXPECT_EQ(Pixel(Screen(), 688 + 71, 538 + 25), kRed);
  EXPECT_EQ(Pixel(Screen(), 688 + 72, 538 + 25), kBase);
  EXPECT_EQ(Pixel(Screen(), 688 + 10, 538 + 26), kBase);
  while (engine->modeStep != 3) h.Frame(50);
  // Step 3 fades to black, so the stage is cleared to 0 first.
  EXPECT_TRUE(AllOf(Stage(), 0));
  EXPECT_GT(FramesToScript(200, 50), 0);
  EXPECT_TRUE(AllOf(Screen(), 0));
  EXPECT_EQ(PictureTable[1], nullptr);
  EXPECT_EQ(PictureTable[2], nullptr);
  // The whole run, and the skips.
  Enter(AppMode::GameOver);
  const int64_t ms = RunToScript(16);
  EXPECT_GE(ms, 8500);
  // Five steps, each allowed one lost frame, plus one frame of slack.
  EXPECT_LE(ms, 8500 + 5 * 17 + 17);
  for (bool byCtrl : {true, false}) {
    FillNamed(Screen(), kScreenId);
    if (byCtrl) Ctrl(true);
    engine->skipWaits = byCtrl ? 0 : 1;
    Enter(AppMode::GameOver);
    EXPECT_EQ(FramesToScript(20, 16), 5);
    EXPECT_TRUE(AllOf(Screen(), 0));
    Ctrl(false);
    engine->skipWaits = 0;
  }
}

// Each picture missing in turn: the sequence runs its time, draws nothing of it and ends as it should.
TEST_F(SetPieces, AMissingPictureIsSimplyAbsent) {
  struct Case {
    AppMode mode;
    // Modes with two pictures leave the later entries null, and the loop skips those.
    const char* files[4];
    int64_t ms;
    uint32_t end;
  };
  const Case cases[] = {
      {AppMode::ChapterCurtain,
       {"system/maku01_base.bmp", "system/maku01_line.bmp", "system/maku01_moji01.bmp", "system/maku01_moji02.bmp"},
       8900,
       kWhite},
      {AppMode::AnnSequence,
       {"system/ann_base.bmp", "system/ann_base02.bmp", "system/ann_base03.bmp", "system/ann_moji.bmp"},
       27500,
       kWhite},
      {AppMode::GameOver, {"system/g_o_base.bmp", "system/g_o_font.bmp"}, 8500, 0},
      {AppMode::Eyecatch, {"system/eye_base.bmp", "system/eye_word.bmp"}, 6700, 0},
      {AppMode::DateCard,
       {"system/day_base_b.bmp", "system/day_base.bmp", "system/0206.bmp", "system/day_logo.bmp"},
       6000,
       0},
  };
  for (const Case& c : cases) {
    for (const char* missing : c.files) {
      if (missing == nullptr) continue;
      SCOPED_TRACE(missing);
      for (const char* f : c.files)
        if (f != nullptr)
          Put(f, std::string(f).find("base") != std::string::npos ? Solid(800, 600, kBase) : SolidAlpha(594, 60, kRed));
      std::filesystem::remove(h.GameDir() / missing);
      // Chapter 0, day 6 and type 0 make each mode choose exactly the file names listed in its
      // case.
      engine->chapter = 0;
      engine->day = 6;
      engine->type = 0;
      Enter(c.mode);
      const int64_t ms = RunToScript(100);
      EXPECT_GE(ms, c.ms);
      // With 100 ms frames plus the 1 ms sleep, up to 12 lost frames are allowed past the nominal
      // time.
      EXPECT_LE(ms, c.ms + 12 * 101);
      EXPECT_TRUE(AllOf(Screen(), c.end));
    }
  }
  // A missing picture must not raise any message box.
  EXPECT_TRUE(h.Boxes().empty());
}

}  // namespace
