// demo/tour-dev.txt played with --script-check on a fresh copy of the generated demo: the script check's grid, a
// mark set and taken off again, scene 9 started from the grid and clicked through to the scene list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pam_shot.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Pam;
using testsupport::ReadFile;
using testsupport::ReadPam;

class DevTour : public testsupport::DemoPlay {};

TEST_F(DevTour, MarksAScriptAndStartsSceneNineThatEndsInTheSceneList) {
  const fs::path game = CopyDemo("dev");
  const fs::path out = work_.Root() / "shots";
  const std::string tour = ReadFile(fs::path(MV_TOUR_DIR) / "tour-dev.txt");
  ASSERT_FALSE(tour.empty());
  const Run run = PlayTool(game, tour, "--script-check --out '" + out.string() + "'");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> states = testsupport::CheckMilestones(tour, run.out);
  ASSERT_FALSE(states.empty());
  EXPECT_NE(states.back().find(" mode=SceneReplay "), std::string::npos) << states.back();

  // The mark off wrote the settings at once, with the mark gone.
  const std::string config = ReadFile(game / "save" / "Config.dat");
  ASSERT_EQ(config.size(), 63046u);
  EXPECT_EQ(config[0xF52D + 3], 0);

  // The grid: scene_Dug's background and its row lines every 17 pixels.
  const Pam grid = ReadPam(ReadFile(out / "script-check.pam"));
  ASSERT_EQ(grid.width, 800);
  EXPECT_EQ(grid.At(795, 300), 0x182030u);
  EXPECT_EQ(grid.At(795, 17), 0x283448u);
  EXPECT_EQ(grid.At(795, 34), 0x283448u);
  // Scene 9 on e009; then the scene list with its tab lit and the frames of its slots.
  const Pam scene = ReadPam(ReadFile(out / "scene-9.pam"));
  ASSERT_EQ(scene.width, 800);
  const Picture& e009 = Decoded("bmp", "e009.bmp");
  EXPECT_EQ(scene.At(150, 150), Rgb(e009, 150, 150));
  EXPECT_EQ(scene.At(650, 350), Rgb(e009, 650, 350));
  const Pam list = ReadPam(ReadFile(out / "scene-list.pam"));
  ASSERT_EQ(list.width, 800);
  EXPECT_EQ(list.At(100, 92), 0xE0C060u);
  EXPECT_EQ(list.At(6, 300), 0x6080A0u);

  // Without the option the program starts in the logo mode as always.
  const Run plain = PlayTool(CopyDemo("plain"), "frames 2\nstate\n");
  EXPECT_NE(plain.out.find("mode=Logo"), std::string::npos) << plain.out;
}

}  // namespace
