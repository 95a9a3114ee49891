// The README's picture: docs/screenshot.txt played by `morivane-tool play` on a fresh copy of the demo, with the real
// fonts, must reach its page and give docs/screenshot.png byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/demo_game.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(DemoScreenshot, PlayingItsEventsGivesTheReadmePicture) {
  const fs::path demo = testsupport::GeneratedDemo();
  ASSERT_FALSE(demo.empty()) << "morivane-tool demo failed";
  const fs::path docs = fs::path(MV_SOURCE_DIR) / "docs";
  const std::string expected = ReadFile(docs / "screenshot.png");
  ASSERT_FALSE(expected.empty()) << "docs/screenshot.png is missing";

  testsupport::TempTree work;
  const fs::path game = work.Root() / "game", shots = work.Root() / "shots", runtime = work.Root() / "runtime";
  fs::copy(demo, game, fs::copy_options::recursive);
  fs::remove_all(game / "save");  // a first start: no settings, no read marks
  fs::create_directories(runtime);
  const fs::path log = work.Root() / "log", err = work.Root() / "err";
  const std::string cmd = "XDG_RUNTIME_DIR='" + runtime.string() + "' " + MV_TOOL_PATH + " play '" + game.string() +
                          "' '" + (docs / "screenshot.txt").string() + "' --glyphs freetype --out '" + shots.string() +
                          "' >'" + log.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);

  // The page first, so that a story that moved is named as such rather than as a picture that differs.
  const std::string state = ReadFile(log);
  EXPECT_NE(state.find("mode=Message script=0206-01-00.s"), std::string::npos) << state;
  EXPECT_NE(state.find(" message=105 "), std::string::npos) << state;

  const std::string shot = ReadFile(shots / "screenshot.png");
  ASSERT_EQ(shot.size(), expected.size());
  size_t first = 0;
  while (first < shot.size() && shot[first] == expected[first]) ++first;
  EXPECT_EQ(first, shot.size()) << "the shot differs from docs/screenshot.png from byte " << first
                                << "; if the page changed on purpose, play docs/screenshot.txt again with --out docs";
}

}  // namespace
