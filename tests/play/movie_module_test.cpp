// The program opens FFmpeg's module from its own folder on the first movie: a copy of the tool plays the demo's opening
// movie with the module beside it, and without it shows the movie's error box and plays on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/demo_game.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEvents[] =
    "frames 2\n"
    "until-mode Title 1800\n"
    "ms 1500\n"
    "click 400 400\n"
    "until-mode OpeningMovie 600\n"
    "ms 500\n"
    "state\n";

TEST(MovieModule, OpenedBesideTheProgramOrTheMoviesErrorBox) {
  const fs::path demo = testsupport::GeneratedDemo();
  ASSERT_FALSE(demo.empty()) << "morivane-tool demo failed";
  const fs::path tool = MV_TOOL_PATH;
  const fs::path module = tool.parent_path() / "libmv_ffmpeg.so";
  ASSERT_TRUE(fs::exists(module));
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "module beside the program" : "no module");
    testsupport::TempTree work;
    fs::copy_file(tool, work.Path("morivane-tool"));
    if (beside) fs::copy_file(module, work.Path("libmv_ffmpeg.so"));
    // A copy of the game: the program writes its settings there.
    fs::copy(demo, work.Path("game"), fs::copy_options::recursive);
    work.Write("events.txt", std::string(kEvents));
    work.MakeDir("runtime");
    const std::string cmd = "XDG_RUNTIME_DIR='" + work.Path("runtime").string() + "' '" +
                            work.Path("morivane-tool").string() + "' play '" + work.Path("game").string() + "' '" +
                            work.Path("events.txt").string() + "' >'" + work.Path("play.out").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string out = work.Read("play.out");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // Half a second in, the movie plays; without a player it has ended at once and the story goes on.
    EXPECT_NE(out.find(beside ? "mode=OpeningMovie" : "mode=Prologue"), std::string::npos) << out;
    EXPECT_EQ(out.find("box Error: MOVIE") != std::string::npos, !beside) << out;
    if (!beside) {
      EXPECT_NE(out.find("movies unavailable"), std::string::npos) << out;
    }
  }
}

}  // namespace
