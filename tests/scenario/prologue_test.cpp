// The prologue: its step table (lengths, pans that run on across steps, windows inside their pictures), the running
// sequence by time and pixel, Ctrl in any frame, the music on the manual sound device, and missing files.
#include "scenario/modes/prologue_steps.h"
#include "set_pieces_support.h"
#include "support/sound_render.h"

namespace {

using namespace setpieces;
namespace pro = prologue;

// The panned picture of each step and its source position after e ms.
const pro::Piece& PannedOf(const pro::Step& s) {
  for (const pro::Piece& p : s.pieces)
    if (p.entry == 1) return p;
  return s.pieces[0];
}
std::pair<int, int> SourceAt(const pro::Step& s, int64_t e) {
  const pro::Piece& p = PannedOf(s);
  return {p.source.x + int(p.source.dx * e / s.length), p.source.y + int(p.source.dy * e / s.length)};
}

TEST(PrologueSteps, PansRunOnAcrossTheirStepsInsideTheirPictures) {
  int64_t total = 0;
  for (int i = 1; i <= pro::kWorkingSteps; ++i) total += pro::kSteps[i].length;
  EXPECT_EQ(total, 85500);  // "about 85 s": 10 s, fifteen steps of 4.5 s, 8 s
  struct Group {
    int first;
    int width, height;  // the picture's size in the demo data
  };
  const Group groups[] = {{7, 1600, 600}, {10, 800, 1024}, {13, 800, 600}, {16, 800, 600}, {19, 800, 800}};
  for (const Group& g : groups) {
    for (int i = g.first; i < g.first + 3; ++i) {
      SCOPED_TRACE(i);
      const pro::Step& s = pro::kSteps[i];
      const pro::Piece& p = PannedOf(s);
      ASSERT_EQ(p.entry, 1);
      // The window never leaves the picture, at either end of the step.
      for (int64_t e : {int64_t{0}, int64_t{s.length}}) {
        const auto [x, y] = SourceAt(s, e);
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + p.w, g.width);
        EXPECT_LE(y + p.h, g.height);
      }
      // Where one step's pan ends, the next one's begins.
      if (i + 1 < g.first + 3) {
        EXPECT_EQ(SourceAt(s, s.length), SourceAt(pro::kSteps[i + 1], 0));
      }
      // The window sits in the frame's hole, 6 pixels in.
      for (const pro::Piece& f : s.pieces)
        if (f.entry == 2) {
          EXPECT_EQ(p.x - f.x, 6);
          EXPECT_EQ(p.y - f.y, 6);
          EXPECT_EQ(f.w - p.w, 12);
          EXPECT_EQ(f.h - p.h, 12);
        }
    }
  }
}

constexpr uint32_t kBorder = 0xC0C0C0;

// The first pan picture: its colour tells the source position.
uint32_t PanColour(int x, int y) { return uint32_t(x / 8) << 16 | 0x2000 | uint32_t(y % 200); }

// A faded frame still weighs the pixels under its transparent hole by 255/256.
uint32_t ThroughHole(uint32_t c) {
  return PerChannel(c, c, [](uint32_t d, uint32_t) { return d * 255 >> 8; });
}

class Prologue : public SetPieces {
 protected:
  void WritePictures() {
    Put("bmp/f003a.bmp", Opaque(1600, 600, PanColour));
    Put("bmp/f003b.bmp", Solid(800, 1024, 0x204060));
    Put("bmp/f003c.bmp", Solid(800, 600, 0x206040));
    Put("bmp/f003d.bmp", Solid(800, 600, 0x402060));
    Put("bmp/f003e.bmp", Solid(800, 800, 0x604020));
    auto frame = [](int w, int h) {
      return WithAlpha(w, h, [w, h](int x, int y) {
        const bool hole = x >= 6 && y >= 6 && x < w - 6 && y < h - 6;
        return hole ? 0u : 0xFF000000u | kBorder;
      });
    };
    Put("bmp/pro0003a.bmp", frame(242, 542));
    Put("bmp/pro0007a.bmp", frame(542, 242));
    Put("bmp/pro0011a.bmp", frame(696, 313));
    const struct {
      const char* name;
      int w, h;
    } captions[] = {{"pro0001", 190, 24}, {"pro0002", 232, 40}, {"pro0004", 128, 70}, {"pro0006", 126, 58},
                    {"pro0008", 130, 96}, {"pro0010", 170, 64}, {"pro0012", 192, 78}, {"pro0013", 206, 66}};
    for (const auto& c : captions) Put(std::string("bmp/") + c.name + ".bmp", Solid(c.w, c.h, 0xF0F0F0));
  }
  void Start() {
    Enter(AppMode::Prologue);
    h.Frame(0);
  }
  void ToStep(int step) {
    while (engine->modeStep != step && Mode() == AppMode::Prologue) h.Frame(50);
  }
  // After the prologue: back in the script with only a black Stage, the music slot empty.
  void ExpectEnded() {
    EXPECT_EQ(Mode(), AppMode::Script);
    EXPECT_EQ(engine->modeStep, 0);
    EXPECT_EQ(musicChannel, nullptr);
    for (int entry = 1; entry < PictureSlot::Screen; ++entry) EXPECT_EQ(PictureTable[entry], nullptr) << entry;
    EXPECT_TRUE(AllOf(Stage(), 0));
    EXPECT_TRUE(AllOf(Screen(), 0));
  }
};

TEST_F(Prologue, CaptionsAndPannedPicturesAppearAtTheirPlaces) {
  WritePictures();
  Replace(PictureTable[20], NamedPicture(kPanId));  // a picture of the story before: freed
  Start();
  EXPECT_EQ(PictureTable[20], nullptr);
  EXPECT_TRUE(AllOf(Screen(), 0));
  struct Row {
    int step;
    uint32_t ms;
    int x, y;
    uint32_t colour;
  };
  const Row rows[] = {
      {1, 1000, 315, 290, BlendOver(0, 0xF0F0F0, 127)},
      {2, 500, 315, 290, 0xF0F0F0},
      {3, 1000, 315, 290, BlendOver(0, 0xF0F0F0, 128)},
      {4, 1000, 300, 275, BlendOver(0, 0xF0F0F0, 127)},
      // Step 7 at 2250 ms: the pan has moved 161 pixels, the picture blended in at 127, the frame at 126.
      {7, 2250, 534, 44, ThroughHole(BlendOver(0, PanColour(161 + 10, 10), 127))},
      {7, 2250, 520, 30, FadedOver(0, kBorder, 126)},
      // Step 8: the picture full from source (323 + o, 0), the frame drawn, the caption blended in.
      {8, 2250, 534, 44, BlendOver(0, PanColour(323 + 161 + 10, 10), 255)},
      {8, 2250, 520, 30, kBorder},
      {8, 2250, 220, 280, BlendOver(0, 0xF0F0F0, 127)},
      {9, 2250, 534, 44, ThroughHole(BlendOver(0, PanColour(646 + 161 + 10, 10), 128))},
      {9, 2250, 520, 30, FadedOver(0, kBorder, 127)},
      {11, 2250, 60, 40, BlendOver(0, 0x204060, 255)},
      {12, 2250, 470 + 60, 272 + 40, BlendOver(0, 0xF0F0F0, 127)},
      {14, 2250, 260, 170, BlendOver(0, 0x206040, 255)},
      {17, 2250, 30, 170, BlendOver(0, 0x402060, 255)},
      {20, 2250, 60, 60, BlendOver(0, 0x604020, 255)},
      {20, 2250, 50, 51, kBorder},
      // The caption is blended over black, not over the frame and picture that the screen holds at its source
      // position (0, 0): no square of them shows under it.
      {20, 2250, 316 + 50, 440 + 51, BlendOver(0, 0xF0F0F0, 127)},
      {20, 2250, 316 + 60, 440 + 60, BlendOver(0, 0xF0F0F0, 127)},
      {23, 1000, 310, 280, BlendOver(0, 0xF0F0F0, 255)},
  };
  const Row* previous = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "step " << row.step << " at " << row.ms << " ms");
    ToStep(row.step);
    ASSERT_EQ(engine->modeStep, row.step);
    if (previous == nullptr || previous->step != row.step || previous->ms != row.ms) FrameAt(engine->panTime + row.ms);
    previous = &row;
    EXPECT_EQ(Pixel(Screen(), row.x, row.y), row.colour) << row.x << "," << row.y;
  }
  EXPECT_GT(FramesToScript(400, 50), 0);
  ExpectEnded();
}

TEST_F(Prologue, RunsAboutEightyFiveSecondsPlusAFramePerStep) {
  WritePictures();
  Start();
  const int64_t ms = RunToScript(16);
  EXPECT_GE(ms, 85500);
  EXPECT_LE(ms, 85500 + 26 * 17);
  ExpectEnded();
  EXPECT_EQ(theSettings.progress, 1);
}

TEST_F(Prologue, CtrlInAnyFrameEndsItInThatFrame) {
  WritePictures();
  WriteTone(h.GameDir() / "bgm" / "ama06a.ogg", 220, 300);
  struct Case {
    int step;  // Ctrl held in a frame of this step (0: the first frame)
    uint8_t progress, after;
  };
  const Case cases[] = {{0, 0, 1}, {3, 0, 1}, {9, 1, 1}, {15, 2, 2}, {24, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    theSettings.progress = c.progress;
    Enter(AppMode::Prologue);
    if (c.step > 0) {
      h.Frame(0);
      ToStep(c.step);
      ASSERT_NE(musicChannel, nullptr);
    }
    Ctrl(true);
    h.Frame(0);
    Ctrl(false);
    ExpectEnded();
    EXPECT_EQ(theSettings.progress, c.after);
  }
  // The skip-waits setting does not shorten it.
  engine->skipWaits = 1;
  Start();
  h.Frames(30, 16);
  EXPECT_EQ(engine->modeStep, 1);
  engine->skipWaits = 0;
}

TEST_F(Prologue, TheMusicPlaysOnceAndStopsAtTheEnd) {
  WriteTone(h.GameDir() / "bgm" / "ama06a.ogg", 220, 300);
  WriteTone(h.GameDir() / "bgm" / "old.ogg", 660, 1000);
  theSettings.bgmVolume = 100;
  for (bool off : {false, true}) {
    SCOPED_TRACE(off ? "music off" : "music on");
    theSettings.bgmOff = off ? 1 : 0;
    // The story's music is playing, looped.
    musicChannel = new BgmChannel();
    ASSERT_TRUE(musicChannel->PlayFile("old.ogg"));
    musicChannel->SetVolume(100);
    musicChannel->Start(true);
    engine->currentBgmName = "old.ogg";
    engine->bgmPlaying = 1;
    Opened();
    Start();
    EXPECT_TRUE(engine->currentBgmName.empty()) << "the old music is stopped and forgotten";
    EXPECT_EQ(engine->bgmPlaying, 0);
    const std::vector<std::string> opened = Opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "bgm\\ama06a.ogg"), off ? 0 : 1);
    const std::vector<int16_t> sound = mvtest::RenderSoundCapture(800);
    const size_t ms = 44100 / 1000;
    EXPECT_LT(Strength(sound, 0, 250 * ms, 660), 50) << "the old music is stopped";
    if (off) {
      EXPECT_EQ(musicChannel, nullptr);
      EXPECT_LT(Strength(sound, 0, 250 * ms, 220), 50);
    } else {
      ASSERT_NE(musicChannel, nullptr);
      EXPECT_GT(Strength(sound, 0, 250 * ms, 220), 500) << "ama06a.ogg plays";
      EXPECT_LT(Strength(sound, 400 * ms, 800 * ms, 220), 50) << "once, not looped";
    }
    Ctrl(true);
    h.Frame(0);
    Ctrl(false);
    EXPECT_EQ(musicChannel, nullptr);
  }
}

TEST_F(Prologue, MissingFilesRunTheirTimeAndDrawNothing) {
  WritePictures();
  // Every picture of the prologue is missing in one run; the music in another, which reports it once.
  std::filesystem::remove_all(h.GameDir() / "bmp");
  WriteTone(h.GameDir() / "bgm" / "ama06a.ogg", 220, 300);
  Start();
  int64_t ms = RunToScript(100);
  EXPECT_GE(ms, 85000);
  ExpectEnded();
  EXPECT_TRUE(h.Boxes().empty());
  WritePictures();
  std::filesystem::remove(h.GameDir() / "bgm" / "ama06a.ogg");
  Start();
  ms = RunToScript(100);
  EXPECT_GE(ms, 85000);
  ExpectEnded();
  ASSERT_EQ(h.Boxes().size(), 1u);
  EXPECT_EQ(h.Boxes()[0].captionUtf8, "Error:OggOpen");
}

}  // namespace
