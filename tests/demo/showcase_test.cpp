// demo/showcase.txt played on a fresh copy of the generated demo: from the logo through the first day to the
// showcase branch, every timed effect of 0207-01-00.s, then the ann sequence, scene 1 and the ending to the title.
// The shots are checked against what the generator drew: event picture fields, the bars of the backgrounds, the day
// band's labels, the set pieces' bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

  // Transitions. Iris half-way: e029k12's field in the middle of the circle, e001's in the corners; finished, only
  // e029k12. Cross-fade (39) and tile wipe (79) end on eh003k1 and eh087k1. The mask wipe of code 40 half-way: eh004
  // still on the left, eh005 nearly in on the right.
  const Pam iris = Shot("transition-00-half.pam"), irisEnd = Shot("transition-00.pam");
  ASSERT_EQ(iris.width, 800);
  ASSERT_EQ(irisEnd.width, 800);
  EXPECT_EQ(iris.At(430, 470), 0x50B281u);
  EXPECT_EQ(iris.At(30, 570), 0xB25050u);
  EXPECT_EQ(iris.At(750, 50), 0xB25050u);
  EXPECT_EQ(irisEnd.At(30, 570), 0x50B281u);
  const Pam crossFade = Shot("transition-39.pam"), tiles = Shot("transition-79.pam");
  ASSERT_EQ(crossFade.width, 800);
  ASSERT_EQ(tiles.width, 800);
  for (auto [x, y] : {std::pair{150, 150}, {650, 450}}) {
    EXPECT_EQ(crossFade.At(x, y), 0x73B250u) << x << ", " << y;
    EXPECT_EQ(tiles.At(x, y), 0x78B250u) << x << ", " << y;
  }
  const Pam mask = Shot("transition-40-half.pam");
  ASSERT_EQ(mask.width, 800);
  EXPECT_EQ(mask.At(150, 450), 0xB27B50u);
  EXPECT_TRUE(Near(mask.At(770, 450), 0x50B2ACu, 2)) << std::hex << mask.At(770, 450);

  // Quake 0's first phase draws bg01 16 pixels up and left: its first bar (x 60-139 from y 420, 0x202020) stands
  // at x 44-123. Quake 4 fills the screen with its red.
  const Pam quake = Shot("quake-0.pam"), flash = Shot("quake-4.pam");
  ASSERT_EQ(quake.width, 800);
  ASSERT_EQ(flash.width, 800);
  EXPECT_EQ(quake.At(50, 500), 0x202020u);
  EXPECT_NE(quake.At(130, 500), 0x202020u);
  for (auto [x, y] : {std::pair{10, 10}, {400, 300}, {790, 590}}) EXPECT_EQ(flash.At(x, y), 0xAE0000u);

  // The linear pan 40 frames in: f003a (field 0xB2A050, grid 0x726733 every 100 px) has moved 533 px, so its grid
  // lines stand at x 67 and 68 of the screen and not at 0.
  const Pam pan = Shot("pan-0.pam");
  ASSERT_EQ(pan.width, 800);
  EXPECT_EQ(pan.At(67, 50), 0x726733u);
  EXPECT_EQ(pan.At(1, 50), 0xB2A050u);
  EXPECT_EQ(pan.At(69, 50), 0xB2A050u);

  // Shake 6 moves each row of bg02 by its own offset: the first bar (x 60-139 when still) covers x 53-132 at row
  // 450 and 65-144 at row 590.
  const Pam shake = Shot("shake-6.pam");
  ASSERT_EQ(shake.width, 800);
  EXPECT_EQ(shake.At(55, 450), 0x202020u);
  EXPECT_NE(shake.At(62, 590), 0x202020u);
  EXPECT_EQ(shake.At(142, 590), 0x202020u);

  // The ripple bends bg03's bars: the first one (x 60-139 when still) covers x 84-163 at row 430 and 50-129 at 580.
  const Pam ripple = Shot("ripple.pam");
  ASSERT_EQ(ripple.width, 800);
  EXPECT_EQ(ripple.At(150, 430), 0x202020u);
  EXPECT_NE(ripple.At(70, 430), 0x202020u);
  EXPECT_EQ(ripple.At(55, 580), 0x202020u);

  // Day 29 over bg01 in the snow: the band's label plate (0x283C64) and day 29's strip (0xEC5080) under it.
  const Pam day = Shot("day-29.pam");
  ASSERT_EQ(day.width, 800);
  EXPECT_EQ(day.At(10, 30), 0x283C64u);
  EXPECT_EQ(day.At(150, 30), 0x283C64u);
  EXPECT_EQ(day.At(40, 52), 0xEC5080u);

  // The second eyecatch: its own base (0x402030 at the top, row 50 here) and its pink glyph cells; curtain 6's base.
  const Pam eyecatch = Shot("eyecatch-1.pam"), curtain = Shot("curtain-6.pam");
  ASSERT_EQ(eyecatch.width, 800);
  ASSERT_EQ(curtain.width, 800);
  EXPECT_EQ(eyecatch.At(450, 50), 0x3C1E2Eu);
  EXPECT_TRUE(Near(eyecatch.At(620, 470), 0xC06080u, 3)) << std::hex << eyecatch.At(620, 470);
  EXPECT_EQ(curtain.At(450, 50), 0x251625u);
  EXPECT_EQ(curtain.At(450, 550), 0x040204u);

  // Scene 1 after the ann sequence: e003's field, yur100a's body and its face 3.
  const Pam scene = Shot("scene-1.pam");
  ASSERT_EQ(scene.width, 800);
  EXPECT_EQ(scene.At(750, 150), 0xB250B2u);
  EXPECT_EQ(scene.At(400, 300), 0x7367B8u);
  EXPECT_EQ(scene.At(500, 210), 0xC0A030u);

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
