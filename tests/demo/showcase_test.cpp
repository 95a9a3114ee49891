// demo/showcase.txt played on a fresh copy of the generated demo: from the logo through the first day to the
// showcase branch, every timed effect of 0207-01-00.s, then the ann sequence, scene 1 and the ending to the title.
// The shots are checked against what the generator drew: the event pictures and backgrounds as the engine decodes
// them (moved as each effect moves them), the day band's labels, the set pieces' bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/picture.h"
#include "scenario/character_tables.h"
#include "support/pam_shot.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Pam;
using testsupport::ReadFile;
using testsupport::ReadPam;

class Showcase : public testsupport::DemoPlay {
 protected:
  Pam Shot(const std::string& name) const { return ReadPam(ReadFile(out_ / name)); }
  // Along row y of a shot, over x in [from, to), where the picture's row py moved right by dx differs from the picture
  // in place at row y: how many such pixels there are, how many show the moved picture and how many the unmoved one.
  struct Moved {
    int telling = 0, moved = 0, still = 0;
  };
  static Moved Compare(const Pam& shot, const Picture& p, int y, int py, int dx, int from, int to) {
    Moved m;
    for (int x = from; x < to && shot.width == 800; ++x) {
      const uint32_t shifted = Rgb(p, x - dx, py), in = Rgb(p, x, y);
      if (shifted == in) continue;
      ++m.telling;
      m.moved += shot.At(x, y) == shifted;
      m.still += shot.At(x, y) == in;
    }
    return m;
  }
  // The row shows the picture moved: most telling pixels moved, few in place (snow may cover a few).
  static void ExpectMoved(const Moved& m, const std::string& what) {
    EXPECT_GE(m.telling, 8) << what << ": the row cannot tell the move";
    EXPECT_GE(m.moved * 10, m.telling * 9) << what << ": " << m.moved << " of " << m.telling << " moved";
    EXPECT_LE(m.still * 10, m.telling) << what << ": " << m.still << " of " << m.telling << " in place";
  }
  fs::path out_;
};

// Within `slack` of a colour in every channel (faded pieces stop a step or two short).
bool Near(uint32_t got, uint32_t want, int slack) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(got >> shift & 255) - int(want >> shift & 255)) > slack) return false;
  }
  return true;
}

// The milliseconds of a state line.
size_t MsOf(const std::string& state) {
  const size_t at = state.find(" ms=");
  return at == std::string::npos ? 0 : std::stoul(state.substr(at + 4));
}

TEST_F(Showcase, TheShowcaseBranchRunsEveryEffectFromTheLogoToTheTitle) {
  const fs::path game = CopyDemo("game");
  out_ = work_.Root() / "shots";
  const std::string tour = ReadFile(fs::path(MV_TOUR_DIR) / "showcase.txt");
  ASSERT_FALSE(tour.empty());
  ASSERT_EQ(tour.find("\nscript "), std::string::npos) << "the tour starts at the logo, as a player does";
  const Run run =
      PlayTool(game, tour, "--coverage --out '" + out_.string() + "' --audio '" + out_.string() + "/a.wav'");
  ASSERT_EQ(run.code, 0) << run.err;
  const testsupport::Coverage coverage = testsupport::ReadCoverage(run.out);
  ASSERT_NE(coverage.at, std::string::npos) << "no coverage at the end";
  const std::vector<std::string> states = testsupport::CheckMilestones(tour, run.out.substr(0, coverage.at));
  ASSERT_FALSE(states.empty());

  // The modes the branch must enter, and every valid opcode: the first day and the showcase run them all.
  for (const char* mode :
       {"Logo", "Title", "Settings", "OpeningMovie", "Prologue", "DateCard", "Choice", "Transition", "Quake", "Pan",
        "Wait", "Eyecatch", "ChapterCurtain", "AnnSequence", "Message", "StaffRollMovie", "StaffRoll"}) {
    EXPECT_NE(std::find(coverage.modes.begin(), coverage.modes.end(), mode), coverage.modes.end()) << mode;
  }
  EXPECT_EQ(coverage.opcodes.size(), 73u);

  // The choice of the first day, reached with Ctrl held: its three bars' frames, the second lit under the pointer
  // that the last click left at (400, 300).
  const Pam choice = Shot("choice.pam");
  ASSERT_EQ(choice.width, 800);
  EXPECT_EQ(choice.At(158, 140), 0x6080C0u);
  EXPECT_EQ(choice.At(158, 240), 0xFFD070u);
  EXPECT_EQ(choice.At(158, 340), 0x6080C0u);

  // Transitions. Iris half-way: e029k12 in the middle of the circle, e001 in the corners; finished, only e029k12.
  // Cross-fade (39) and tile wipe (79) end on eh003k1 and eh087k1. The mask wipe of code 40 half-way: eh004 still on
  // the left, eh005 nearly in on the right. Each probe is a pixel where the pictures involved differ.
  const Pam iris = Shot("transition-00-half.pam"), irisEnd = Shot("transition-00.pam");
  ASSERT_EQ(iris.width, 800);
  ASSERT_EQ(irisEnd.width, 800);
  const Picture &e029k12 = Decoded("bmp", "e029k12.bmp"), &e001 = Decoded("bmp", "e001.bmp");
  for (auto [x, y] : {std::pair{430, 470}, {30, 570}, {750, 50}}) ASSERT_NE(Rgb(e029k12, x, y), Rgb(e001, x, y));
  EXPECT_EQ(iris.At(430, 470), Rgb(e029k12, 430, 470));
  EXPECT_EQ(iris.At(30, 570), Rgb(e001, 30, 570));
  EXPECT_EQ(iris.At(750, 50), Rgb(e001, 750, 50));
  EXPECT_EQ(irisEnd.At(30, 570), Rgb(e029k12, 30, 570));
  const Pam crossFade = Shot("transition-39.pam"), tiles = Shot("transition-79.pam");
  ASSERT_EQ(crossFade.width, 800);
  ASSERT_EQ(tiles.width, 800);
  for (auto [x, y] : {std::pair{150, 150}, {650, 450}}) {
    EXPECT_EQ(crossFade.At(x, y), Rgb(Decoded("bmp", "eh003k1.bmp"), x, y)) << x << ", " << y;
    EXPECT_EQ(tiles.At(x, y), Rgb(Decoded("bmp", "eh087k1.bmp"), x, y)) << x << ", " << y;
  }
  const Pam mask = Shot("transition-40-half.pam");
  ASSERT_EQ(mask.width, 800);
  const Picture &eh004 = Decoded("bmp", "eh004.bmp"), &eh005 = Decoded("bmp", "eh005.bmp");
  EXPECT_EQ(mask.At(150, 450), Rgb(eh004, 150, 450));
  EXPECT_TRUE(Near(mask.At(770, 450), Rgb(eh005, 770, 450), 2)) << std::hex << mask.At(770, 450);

  // Quake 0's first phase draws bg01 16 pixels up and left. Quake 4 fills the screen with its red.
  const Pam quake = Shot("quake-0.pam"), flash = Shot("quake-4.pam");
  ASSERT_EQ(quake.width, 800);
  ASSERT_EQ(flash.width, 800);
  const Picture& bg01 = Decoded("bmp", "bg01.bmp");
  ExpectMoved(Compare(quake, bg01, 300, 316, -16, 0, 780), "quake 0");
  for (auto [x, y] : {std::pair{10, 10}, {400, 300}, {790, 590}}) EXPECT_EQ(flash.At(x, y), 0xAE0000u);

  // The linear pan 40 frames in: f003a has moved 433 px.
  const Pam pan = Shot("pan-0.pam");
  ASSERT_EQ(pan.width, 800);
  const Picture& f003a = Decoded("bmp", "f003a.bmp");
  for (int y : {220, 260, 420}) ExpectMoved(Compare(pan, f003a, y, y, -433, 0, 800), "pan row " + std::to_string(y));

  // Shake 6 moves each row of bg02 by its own offset: 7 px left at row 450, 5 px right at row 590.
  const Pam shake = Shot("shake-6.pam");
  ASSERT_EQ(shake.width, 800);
  const Picture& bg02 = Decoded("bmp", "bg02.bmp");
  ExpectMoved(Compare(shake, bg02, 450, 450, -7, 20, 780), "shake row 450");
  ExpectMoved(Compare(shake, bg02, 590, 590, 5, 20, 780), "shake row 590");

  // The ripple bends bg03: its row 430 stands 24 px right, its row 580 10 px left.
  const Pam ripple = Shot("ripple.pam");
  ASSERT_EQ(ripple.width, 800);
  const Picture& bg03 = Decoded("bmp", "bg03.bmp");
  ExpectMoved(Compare(ripple, bg03, 430, 430, 24, 40, 760), "ripple row 430");
  ExpectMoved(Compare(ripple, bg03, 580, 580, -10, 40, 760), "ripple row 580");

  // Day 29 over bg01 in the snow: the band's label plate (0x283C64) and under it day 29's strip, its weekday's
  // solid ink in the day's own tint (0xC7E8FF) and in no other day's (day 22's, the same weekday, is 0xD5E8FF).
  const Pam day = Shot("day-29.pam");
  ASSERT_EQ(day.width, 800);
  EXPECT_EQ(day.At(10, 30), 0x283C64u);
  EXPECT_EQ(day.At(150, 30), 0x283C64u);
  int ink = 0, otherInk = 0;
  for (int y = 45; y < 57; ++y) {
    for (int x = 20; x < 85; ++x) {
      ink += day.At(x, y) == 0xC7E8FFu;
      otherInk += day.At(x, y) == 0xD5E8FFu;
    }
  }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(otherInk, 0);

  // The second eyecatch: its own base (0x402030 at the top, row 50 here) and its pink glyph cells; curtain 6's base.
  const Pam eyecatch = Shot("eyecatch-1.pam"), curtain = Shot("curtain-6.pam");
  ASSERT_EQ(eyecatch.width, 800);
  ASSERT_EQ(curtain.width, 800);
  EXPECT_EQ(eyecatch.At(450, 50), 0x3C1E2Eu);
  EXPECT_TRUE(Near(eyecatch.At(620, 470), 0xC06080u, 3)) << std::hex << eyecatch.At(620, 470);
  EXPECT_EQ(curtain.At(450, 50), 0x251625u);
  EXPECT_EQ(curtain.At(450, 550), 0x040204u);

  // Scene 1 after the ann sequence: e003, yur100a's body at x 400 and its face 3 in the engine's face cell.
  const Pam scene = Shot("scene-1.pam");
  ASSERT_EQ(scene.width, 800);
  EXPECT_EQ(scene.At(750, 150), Rgb(Decoded("bmp", "e003.bmp"), 750, 150));
  {
    const Picture &body = Decoded("chara", "yur100a.bmp"), &faces = Decoded("chara", "yur100af.bmp");
    const FaceCell* cell = FaceCellOf(SpriteIdOf("yur100a.bmp"));
    ASSERT_NE(cell, nullptr);
    const int left = 400 - body.Width() / 2, cx = cell->faceX + cell->cellWidth / 2;
    EXPECT_EQ(scene.At(left + cx, cell->faceY + cell->cellHeight + 60),
              Rgb(body, cx, cell->faceY + cell->cellHeight + 60));
    const int fy = cell->faceY + cell->cellHeight * 3 / 4;
    EXPECT_EQ(scene.At(left + cx, fy), Rgb(faces, 3 * cell->cellWidth + cell->cellWidth / 2, cell->cellHeight * 3 / 4));
    EXPECT_NE(Rgb(faces, 3 * cell->cellWidth + cell->cellWidth / 2, cell->cellHeight * 3 / 4),
              Rgb(faces, cell->cellWidth / 2, cell->cellHeight * 3 / 4))
        << "face 3 differs from face 0 where it is probed";
  }

  // Back on the title in its ending art: the dawn's top row.
  const Pam title = Shot("title-ending.pam");
  ASSERT_EQ(title.width, 800);
  EXPECT_EQ(title.At(400, 0), 0xF08CA0u);

  // Every demo voice is heard: the 21 between the first voice's wait and the ann sequence, each loud in its slot.
  // The tour's state before the ann sequence is the first voice's wait.
  size_t firstVoice = 0, ann = 0;
  for (size_t i = 1; i < states.size() && ann == 0; ++i) {
    if (states[i].find("mode=AnnSequence") != std::string::npos)
      ann = MsOf(states[i]), firstVoice = MsOf(states[i - 1]);
  }
  ASSERT_GT(firstVoice, 0u);
  ASSERT_GT(ann, firstVoice);
  const std::string wav = ReadFile(out_ / "a.wav");
  auto rms = [&wav](double fromMs, double toMs) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = size_t(fromMs * 44.1); f < size_t(toMs * 44.1) && 44 + 4 * f + 1 < wav.size(); ++f, ++n) {
      const auto s = int16_t(uint8_t(wav[44 + 4 * f]) | uint8_t(wav[45 + 4 * f]) << 8);
      sum += double(s) * s;
    }
    return n == 0 ? 0.0 : std::sqrt(sum / double(n));
  };
  const double slot = double(ann - firstVoice) / 21;
  for (int v = 0; v < 21; ++v) EXPECT_GT(rms(firstVoice + v * slot + 100, firstVoice + v * slot + 500), 1000) << v;
  EXPECT_LT(rms(firstVoice - 1500, firstVoice - 200), 10) << "the curtains before them are silent";

  // The settings written on the way keep the skip setting the tour chose (every message) and the progress of the
  // prologue and the ann sequence.
  const std::string config = ReadFile(game / "save" / "Config.dat");
  ASSERT_EQ(config.size(), 63046u);
  EXPECT_EQ(config[0x02], 1);
  EXPECT_EQ(config[0x1A], 2);
}

}  // namespace
