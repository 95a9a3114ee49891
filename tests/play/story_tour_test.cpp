// The story part of the demo played by `morivane-tool play`: the first day page by page (the states they reach, the
// pictures they put on the screen, the gallery bytes they leave in the settings) and the showcase's transitions,
// whose finished frames must be their second pictures. Pictures are compared with the generated files decoded by the
// engine's own BMP decoder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "scenario/cg_name_table.h"
#include "support/demo_game.h"
#include "support/pam_shot.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using testsupport::Pam;
using testsupport::ReadPam;

class StoryTour : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Demo().empty()) << "morivane-tool demo failed"; }
  static fs::path Demo() { return testsupport::GeneratedDemo(); }

  // Plays the events on a fresh copy of the demo; standard output, or empty with a failure.
  std::string Play(const std::string& events, const fs::path& out) {
    const fs::path game = work_.Root() / "game";
    fs::remove_all(game);
    fs::copy(Demo(), game, fs::copy_options::recursive);
    work_.Write("events.txt", events);
    fs::create_directories(work_.Root() / "runtime");
    const fs::path log = work_.Root() / "play.out", err = work_.Root() / "play.err";
    const std::string cmd = "XDG_RUNTIME_DIR='" + (work_.Root() / "runtime").string() + "' " + MV_TOOL_PATH +
                            " play '" + game.string() + "' '" + (work_.Root() / "events.txt").string() + "' --out '" +
                            out.string() + "' >'" + log.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
    return ReadFile(log);
  }

  // A picture of the generated game, decoded as the engine decodes it.
  std::unique_ptr<Picture> Decoded(const std::string& kind, const std::string& name) {
    const fs::path file = work_.Root() / ("cat-" + name);
    const std::string cmd =
        std::string(MV_TOOL_PATH) + " cat '" + Demo().string() + "' " + kind + " " + name + " >'" + file.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    const std::string bytes = ReadFile(file);
    auto picture = std::make_unique<Picture>();
    BitmapHandle block = picture->image->ReadBitmapBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(block) << name;
    if (block) {
      EXPECT_EQ(picture->image->DecodeBitmap(std::move(block), 0), 1) << name;
    }
    return picture;
  }
  static uint32_t Rgb(const Picture& p, int x, int y) { return *p.image->PixelAddress(x, y) & 0xFFFFFFu; }

  // How many pixels of the shot's 800 x 600 differ from the picture's top-left 800 x 600.
  static int Differences(const Pam& shot, const Picture& picture) {
    if (shot.width != 800 || shot.height != 600 || picture.Width() < 800 || picture.Height() < 600) return -1;
    int differ = 0;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) differ += shot.At(x, y) != Rgb(picture, x, y);
    }
    return differ;
  }

  testsupport::TempTree work_;

 private:
};

std::vector<std::string> Lines(const std::string& text, const std::string& containing) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(containing) != std::string::npos) lines.push_back(line);
  }
  return lines;
}
int Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 1);
}

// The first day on its own, page by page from its script's start, with its timed modes and a transition ended by
// Ctrl; the program closes after it.
constexpr const char* kFirstDay = R"(# the date card, the snowy day background with its band, music and rain
script 0206-01-00.s
until-mode Message 600
frames 600
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
shot day-first-page.pam
# one-frame clicks, as this day's waits were timed for: a click on a finished page advances
click 400 300 1
frames 3
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300 1
frames 3
# expect mode=Script script=0206-01-00.s bgm=ama01.ogg
state
click 400 300 1
frames 150
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
# Space hides the window and shows it again
key SPACE
frames 5
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
key SPACE
frames 5
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
# page by page to the end of the text: the bell, the face change, the chained voice, the placed characters
click 400 300 1
frames 150
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300 1
frames 150
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300 1
frames 150
# expect mode=Message script=0206-01-00.s bgm=ama01.ogg
state
click 400 300 1
until-mode CrossFade 600
# expect mode=CrossFade script=0206-01-00.s bgm=ama01.ogg
state
until-mode EmoteIcon 600
frames 20
# expect mode=EmoteIcon script=0206-01-00.s bgm=ama01.ogg
state
shot day-emote.png
until-mode Message 600
frames 60
click 400 300 1
until-mode Quake 600
frames 10
# expect mode=Quake script=0206-01-00.s bgm=ama01.ogg
state
shot day-window-shake.png
until-mode Message 600
frames 60
click 400 300 1
until-mode LayerWait 600
frames 30
# expect mode=LayerWait script=0206-01-00.s bgm=ama01.ogg
state
shot day-layer-wait.png
until-mode Message 600
frames 60
click 400 300 1
# ReleaseOverlays put the wide picture's left part on the screen; the pan then moves over it
until-mode Pan 600
# expect mode=Pan script=0206-01-00.s bgm=ama01.ogg
state
shot day-release-overlays.pam
frames 90
# expect mode=Pan script=0206-01-00.s bgm=ama01.ogg
state
shot day-pan.png
until-mode Transition 600
frames 55
# expect mode=Transition script=0206-01-00.s bgm=ama01.ogg
state
shot day-transition45.png
until-mode Message 900
frames 90
# expect mode=Message script=0206-01-00.s bgm=ama02.ogg
state
click 400 300 1
until-mode Balloon 600
# expect mode=Balloon script=0206-01-00.s
state
shot day-balloon.png
# a click completes a typing balloon, the next closes it: six balloons
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
click 400 300 1
frames 60
# the vertical pages
until-mode Message 600
frames 400
click 400 300 1
frames 400
click 400 300 1
frames 400
click 400 300 1
frames 400
# expect script=0206-01-00.s
state
click 400 300 1
# Ctrl held at a transition ends it at once
until-mode Transition 600
# expect mode=Transition script=0206-01-00.s
state
hold CONTROL
frames 3
# expect script=0206-01-00.s
state
release CONTROL
until-mode Message 600
frames 60
click 400 300 1
until-mode Message 600
frames 60
# expect script=0206-01-00.s
state
)";

TEST_F(StoryTour, TheFirstDayShowsItsModesPicturesAndGalleryBytes) {
  const fs::path out = work_.Root() / "shots";
  const std::string log = Play(kFirstDay, out);
  const std::vector<std::string> day = Lines(log, "script=0206-01-00.s");
  ASSERT_GT(day.size(), 20u) << log;

  // The first page waits with its id and the music named; a click later the id has moved on.
  EXPECT_NE(day[0].find("mode=Message script=0206-01-00.s"), std::string::npos) << day[0];
  EXPECT_NE(day[0].find("message=100 bgm=ama01.ogg"), std::string::npos) << day[0];
  EXPECT_GT(Field(day[1], "message"), 100) << day[1];
  // Every timed mode of the day is met, and Ctrl ends a transition within three frames.
  for (const char* mode : {"CrossFade", "EmoteIcon", "Quake", "LayerWait", "Pan", "Transition", "Balloon"}) {
    EXPECT_FALSE(Lines(log, std::string("mode=") + mode + " script=0206-01-00.s").empty()) << mode;
  }
  bool ctrlEnded = false;
  for (size_t i = 0; i + 1 < day.size(); ++i) {
    ctrlEnded = ctrlEnded || (day[i].find("mode=Transition") != std::string::npos &&
                              day[i + 1].find("mode=Script") != std::string::npos &&
                              Field(day[i + 1], "frame") - Field(day[i], "frame") == 3);
  }
  EXPECT_TRUE(ctrlEnded) << log;

  // The first page: Kad's body at (250, 0) with face 0 in its face box, drawn onto the stage by the transition.
  const Pam first = ReadPam(ReadFile(out / "day-first-page.pam"));
  ASSERT_EQ(first.width, 800);
  auto body = Decoded("chara", "kad100a.bmp");
  auto faces = Decoded("chara", "kad100af.bmp");
  const int left = 250 - body->Width() / 2;
  // A pixel of the figure (not its key colour) above the message window, which covers the stage from y 429.
  int bx = -1, by = -1;
  for (int y = 400; y > 0 && bx < 0; y -= 10) {
    for (int x = body->Width() / 2; x < body->Width() && bx < 0; x += 5) {
      if (Rgb(*body, x, y) != 0x00FF00u) bx = x, by = y;
    }
  }
  ASSERT_GE(bx, 0) << "no opaque pixel in the body";
  EXPECT_EQ(first.At(left + bx, by), Rgb(*body, bx, by));
  EXPECT_EQ(first.At(left + 190 + 90, 160 + 80), Rgb(*faces, 90, 80));
  // ReleaseOverlays put the wide picture's left part on the screen before the pan starts.
  auto wide = Decoded("bmp", "f003a.bmp");
  EXPECT_EQ(Differences(ReadPam(ReadFile(out / "day-release-overlays.pam")), *wide), 0);

  // The settings written at the close: of the gallery bytes exactly e001, e001k1-e001k3 and f003a are set.
  const std::string settings = ReadFile(work_.Root() / "game" / "save" / "Config.dat");
  ASSERT_EQ(settings.size(), 63046u);
  for (size_t at = 0x16E; at < 0x16E + 2400; ++at) {
    const bool seen = (at >= 0x16E && at <= 0x171) || at == 0x6F6;
    EXPECT_EQ(settings[at], seen ? 1 : 0) << std::hex << at;
  }
}

TEST_F(StoryTour, EveryShowcaseTransitionEndsOnItsSecondPicture) {
  std::string events = "script 0207-01-00.s\n";
  // After each pause the next code's first transition leaves the Wait mode, so the next until-mode finds its own.
  for (int code = 0; code < 80; ++code) {
    if (code > 0) events += "until-mode Transition 600\n";
    events += "until-mode Wait 600\nshot t" + std::to_string(code) + ".pam\n";
  }
  const fs::path out = work_.Root() / "shots";
  Play(events, out);

  // The showcase's pictures: the 800 x 600 event pictures in gallery order, A = 2c and B = 2c + 1.
  std::vector<std::string> pictures;
  for (const auto& row : CgNameTable()) {
    for (const char* name : row) {
      if (name == nullptr) break;
      const std::string n = name;
      if (n.rfind("e001k", 0) != 0 && n != "f003a.bmp" && n != "f003b.bmp" && n != "f003e.bmp") pictures.push_back(n);
    }
  }
  ASSERT_GE(pictures.size(), 160u);
  for (int code = 0; code < 80; ++code) {
    if (code == 2 || code == 3 || code == 34) continue;  // these keep a frame of their own
    SCOPED_TRACE(code);
    auto b = Decoded("bmp", pictures[size_t(2 * code + 1)]);
    EXPECT_EQ(Differences(ReadPam(ReadFile(out / ("t" + std::to_string(code) + ".pam"))), *b), 0);
  }
}

}  // namespace
