// The settings screen played on the generated demo: what OK and cancel leave in save\Config.dat after the program
// ends, and what a voice sample adds to the mix while its group is on or off.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/events.h"
#include "harness/player.h"
#include "support/demo_game.h"
#include "support/shell_harness.h"

namespace {

namespace fs = std::filesystem;

// The way into the settings from the title (item 3), the page faded in.
constexpr const char* kToSettings =
    "until-mode Title 1800\nms 1500\nclick 400 480\nuntil-mode Settings 600\nframes 60\n";
// OK or cancel, back on the title, then the close box answered OK: the program ends and writes the settings.
std::string LeaveAndQuit(bool ok) {
  return std::string(ok ? "move 738 520\nframes 2\nclick 738 520\n" : "move 738 560\nframes 2\nclick 738 560\n") +
         "until-mode Title 200\nframes 5\nanswer ok\nclose\nframes 3\n";
}

class SettingsPlay : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(testsupport::GeneratedDemo().empty()) << "morivane-tool demo failed"; }

  // The demo in this process, the mixer's output kept.
  struct InProcess {
    // The shared demo's files without save\, so each run starts as a first start of the game.
    InProcess() {
      for (const fs::directory_entry& e : fs::directory_iterator(testsupport::GeneratedDemo())) {
        if (e.path().filename() == "save") continue;
        fs::copy(e.path(), h.GameDir() / e.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      }
    }
    int Play(const std::string& text) {
      std::string error;
      auto events = harness::ParseEvents(text, &error);
      EXPECT_TRUE(events) << error;
      return events ? player.Run(*events) : -1;
    }
    std::vector<uint8_t> Config() { return h.ReadGameFile("save/Config.dat").value_or(std::vector<uint8_t>{}); }
    mvtest::ShellHarness h;
    std::ostringstream out, err;
    harness::Player player{h, harness::PlayOptions{60, h.GameDir() / "shots", true, {}}, out, err};
  };
};

TEST_F(SettingsPlay, TheEffectVolumeDraggedTo100IsKeptByOkAndDroppedByCancel) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "cancel");
    InProcess p;
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    ASSERT_EQ(p.Play(std::string(kToSettings) + "move 200 155\nframes 2\ndown 200 155\nframes 3\nmove 289 155\n"
                                                "frames 3\nup 289 155\nframes 2\n"),
              harness::kPlayDone)
        << p.err.str();
    if (ok) {
      EXPECT_TRUE(p.h.WritePng("settings_demo_slider_dragged.png"));
    }
    ASSERT_EQ(p.Play(LeaveAndQuit(ok)), harness::kPlayDone) << p.err.str();
    EXPECT_FALSE(p.h.Running());
    const std::vector<uint8_t> config = p.Config();
    ASSERT_EQ(config.size(), 63046u);
    EXPECT_EQ(config[0x005], ok ? 100 : 50);
  }
}

TEST_F(SettingsPlay, FullScreenChosenThenCancelledStaysChosen) {
  InProcess p;
  ASSERT_EQ(p.h.Start(), StartResult::Running);
  ASSERT_EQ(
      p.Play(std::string(kToSettings) + "move 616 348\nframes 2\nclick 616 348\nframes 3\n" + LeaveAndQuit(false)),
      harness::kPlayDone)
      << p.err.str();
  EXPECT_FALSE(p.h.Running());
  const std::vector<uint8_t> config = p.Config();
  ASSERT_EQ(config.size(), 63046u);
  EXPECT_EQ(config[0x000], 1);
}

TEST_F(SettingsPlay, ASampleOfASilencedGroupAddsNothingToTheMix) {
  // Group A off (control 17), the voice page, then sample 1 (group A) or 13 (group B) clicked, or only pointed at.
  const std::string toPage = std::string(kToSettings) +
                             "move 490 515\nframes 2\nclick 490 515\nframes 5\n"
                             "move 510 555\nframes 2\nclick 510 555\nframes 60\n";
  struct Run {
    const char* tail;
  };
  const Run runs[] = {{"move 201 156\nframes 2\nmove 201 156\nframes 60\n"},
                      {"move 201 156\nframes 2\nclick 201 156\nframes 60\n"},
                      {"move 626 156\nframes 2\nclick 626 156\nframes 60\n"}};
  std::vector<int16_t> audio[3];
  for (int i = 0; i < 3; ++i) {
    InProcess p;
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    ASSERT_EQ(p.Play(toPage + runs[i].tail + "state\n"), harness::kPlayDone) << p.err.str();
    EXPECT_NE(p.out.str().find("mode=Settings"), std::string::npos);
    audio[i] = p.player.Audio();
  }
  ASSERT_EQ(audio[0].size(), audio[1].size());
  EXPECT_EQ(audio[0], audio[1]) << "sample 1 is in group A, which is off";
  ASSERT_EQ(audio[0].size(), audio[2].size());
  EXPECT_NE(audio[0], audio[2]) << "sample 13 is in group B and plays";
}

}  // namespace
