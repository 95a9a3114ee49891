// Scripted play of the real program: `morivane-tool play` on the generated demo, its exit codes and coverage, and
// the player in this process for what only the program's own state can show (music in the mix, settings on disk).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/window_proc.h"
#include "engine/runtime/app.h"
#include "engine/sound/sound_channel.h"
#include "harness/events.h"
#include "harness/player.h"
#include "platform/folder_lock.h"
#include "platform/headless/manual_clock.h"
#include "platform/instance_lock.h"
#include "scenario/script_engine.h"
#include "support/demo_game.h"
#include "support/pam_shot.h"
#include "support/shell_harness.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;

using testsupport::CheckMilestones;
using testsupport::Lines;
using testsupport::Pam;
using testsupport::ReadFile;
using testsupport::ReadPam;

// The demo game, generated once for the whole suite by the tool itself, played on fresh copies.
class Play : public testsupport::DemoPlay {};

TEST_F(Play, ExitCodesTellWhatStoppedThePlay) {
  const fs::path game = CopyDemo("game");
  const fs::path slotIsAFolder = CopyDemo("slot-is-a-folder");
  fs::create_directories(slotIsAFolder / "save" / "savefile01.sav");
  struct Case {
    const char* events;
    fs::path game;
    int code;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  const Case cases[] = {
      {"script 0206-01-00.s\nuntil-mode Message 600\nstate\n", game, 0, "mode=Message script=0206-01-00.s", ""},
      {"# a click in the logos' first frames: the title two frames later\nframes 2\nclick 400 300\nframes 2\nstate\n",
       game, 0, "frame=4 ms=66 mode=Title", ""},
      {"# the title's quit item ends the program after its frame\nuntil-mode Title 1800\nframes 90\nclick 400 570\n"
       "frames 400\nstate\n",
       game, 0, "ended at line 5", ""},
      {"frames 2\nuntil-mode Title 20\nstate\n", game, 3, "", "line 2: mode Title not reached in 20 frames"},
      {"# a script that is not there stops with a box, answered OK whatever the answer mode\nanswer no\n"
       "script nothing.s\nframes 1\n",
       game, 0, "-> OK", ""},
      {"frames 1\nkey RETURN\nclick 900 10\n", game, 1, "", "line 3: x '900' is outside"},
      {"state\n", work_.Root() / "no-such-game", 2, "", "is not a folder"},
      {"frames 1\nload 7\nstate\n", game, 0,
       "box Load: Slot 7 (save\\savefile07.sav) cannot be loaded: the slot file cannot be opened. -> OK\n"
       "load 7: refused: the slot file cannot be opened\nframe=1 ms=16 mode=Logo",
       ""},
      {"script 0206-01-00.s\nuntil-mode Message 600\nsave 1\nsave 1\n", slotIsAFolder, 0,
       "box Error: save\\savefile01.sav: cannot be written: Is a directory -> OK\n"
       "save 1: the slot file could not be written\n"
       "box Error: save\\savefile01.sav: cannot be written: Is a directory -> OK\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    Run r = PlayTool(c.game, c.events);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out.find("coverage"), std::string::npos) << "coverage only when asked";
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// --coverage: the frames of each mode entered and the runs of each opcode, after the play's own lines; an option
// the tool does not know is refused with the usage.
TEST_F(Play, CoverageListsTheModesEnteredAndTheOpcodesRun) {
  const fs::path game = CopyDemo("game");
  struct Case {
    const char* events;
    const char* args;
    int code;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  const Case cases[] = {
      {"frames 3\nstate\n", "--coverage", 0,
       "frame=3 ms=50 mode=Logo script=- pc=- message=0 bgm=-\ncoverage modes=1\nmode Logo frames=3\n"
       "coverage opcodes=0\n",
       ""},
      {"script 0206-01-00.s\nuntil-mode Message 600\n", "--coverage", 0, "\nopcode 0 Message runs=1\n", ""},
      {"frames 1\n", "--cover", 1, "", "[--coverage]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    Run r = PlayTool(game, c.events, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// In this process: the harness's program with the demo's music playing under the frames.
struct InProcess {
  explicit InProcess(const fs::path& demo) {
    fs::copy(demo, h.GameDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  int Play(const std::string& text) {
    std::string error;
    auto events = harness::ParseEvents(text, &error);
    EXPECT_TRUE(events) << error;
    return events ? player.Run(*events) : -1;
  }
  mvtest::ShellHarness h;
  std::ostringstream out, err;
  harness::Player player{h, harness::PlayOptions{60, h.GameDir() / "shots", true, {}}, out, err};
};

TEST_F(Play, TwoRunsGiveTheSameShotAndAudioBytesWithMusicPlaying) {
  std::vector<int16_t> audio[2];
  std::string shots[2];
  for (int run = 0; run < 2; ++run) {
    InProcess p(Demo());
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    musicChannel = new BgmChannel;
    ASSERT_TRUE(musicChannel->PlayFile("ama01.ogg"));
    musicChannel->Start(true);
    ASSERT_EQ(p.Play("frames 45\nshot s.pam\nms 250\n"), harness::kPlayDone) << p.err.str();
    EXPECT_EQ(p.player.ElapsedMs(), 1000u);
    audio[run] = p.player.Audio();
    shots[run] = ReadFile(p.h.GameDir() / "shots" / "s.pam");
  }
  ASSERT_EQ(audio[0].size(), size_t(44100) * 2);  // one second of stereo
  int loud = 0;
  for (int16_t s : audio[0]) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, 10000) << "the music is in the mix";
  EXPECT_EQ(audio[0], audio[1]);
  ASSERT_FALSE(shots[0].empty());
  EXPECT_EQ(shots[0], shots[1]);
}

// A frame is 1000/60 ms of the program's own clock, its sleeps inside the frame: 60 frames move the state line's
// ms=, the program's clock and the mix by one second in every mode, whether it sleeps in each frame (the logos, the
// title, a typing page, the system menu), not at all (a page with Ctrl held) or 200 ms in one frame (the title's
// wheel).
TEST_F(Play, SixtyFramesAreOneSecondOfTheProgramsClockInEveryMode) {
  InProcess p(Demo());
  ASSERT_EQ(p.h.Start(), StartResult::Running);
  plat::ManualClock& clock = p.h.host().clock;
  struct Case {
    const char* reach;   // events that bring the program to the mode
    const char* during;  // events queued for the 60 frames
    const char* mode;
    bool sleeps;  // the program slept within the frames
  };
  const Case cases[] = {
      {"frames 2\n", "", "Logo", true},
      {"until-mode Title 1800\nms 1500\n", "", "Title", true},
      {"", "wheel 1\n", "Title", true},
      {"script 0206-01-00.s\nuntil-mode Message 600\nframes 3\n", "", "Message", true},
      {"rclick 400 300\nuntil-mode SystemMenu 10\n", "", "SystemMenu", true},
      {"rclick 400 300\nuntil-mode Message 200\nhold CONTROL\nframes 2\n", "", "Message", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.during);
    ASSERT_EQ(p.Play(std::string(c.reach) + "state\n"), harness::kPlayDone) << p.err.str();
    const uint32_t clockBefore = clock.NowMs();
    const uint64_t sleptBefore = clock.TotalSleptMs();
    const size_t audioBefore = p.player.Audio().size();
    ASSERT_EQ(p.Play(std::string(c.during) + "frames 60\nstate\n"), harness::kPlayDone) << p.err.str();
    const std::vector<std::string> lines = Lines(p.out.str());
    ASSERT_GE(lines.size(), 2u);
    const std::string& before = lines[lines.size() - 2];
    const std::string& after = lines.back();
    EXPECT_NE(after.find(" mode=" + std::string(c.mode) + " "), std::string::npos) << after;
    auto ms = [](const std::string& state) { return std::stoul(state.substr(state.find(" ms=") + 4)); };
    EXPECT_EQ(ms(after) - ms(before), 1000u) << before << "\n" << after;
    EXPECT_EQ(clock.NowMs() - clockBefore, 1000u);
    EXPECT_EQ(clock.TotalSleptMs() > sleptBefore, c.sleeps);
    EXPECT_EQ(p.player.Audio().size() - audioBefore, size_t(44100) * 2);
  }
  ASSERT_EQ(p.Play("release CONTROL\n"), harness::kPlayDone);
}

TEST_F(Play, AClickOnAVoicedBacklogEntryIsHeardInTheMix) {
  const std::string story =
      "script 0206-01-00.s\nuntil-mode Message 600\nframes 120\nclick 400 300\nframes 60\nclick 400 300\n"
      "frames 60\nclick 400 300\nframes 90\nwheel -1\nuntil-mode Backlog 60\nframes 80\nmove 300 210\nframes 5\n";
  std::vector<int16_t> audio[2];
  for (int run = 0; run < 2; ++run) {
    InProcess p(Demo());
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    // Both runs take the same frames and time; only the first clicks Kad's line, the second entry, which keeps the
    // voice played before it.
    const std::string tail = run == 0 ? "click 300 210\nframes 30\nstate\n" : "move 300 210\nframes 30\nstate\n";
    ASSERT_EQ(p.Play(story + tail), harness::kPlayDone) << p.err.str();
    EXPECT_NE(p.out.str().find("mode=Backlog"), std::string::npos) << p.out.str();
    audio[run] = p.player.Audio();
  }
  ASSERT_EQ(audio[0].size(), audio[1].size());
  EXPECT_NE(audio[0], audio[1]);
}

TEST_F(Play, TheCloseQuestionAnsweredNoKeepsTheProgramAndYesEndsItWritingTheSettings) {
  InProcess p(Demo());
  ASSERT_EQ(p.h.Start(), StartResult::Running);
  ASSERT_EQ(p.Play("answer no\nclose\nframes 3\nstate\n"), harness::kPlayDone);
  EXPECT_TRUE(p.h.Running());
  EXPECT_FALSE(p.h.ReadGameFile("save/Config.dat"));
  EXPECT_NE(p.out.str().find("-> Cancel\nframe=3 ms=50 mode=Logo"), std::string::npos) << p.out.str();

  ASSERT_EQ(p.Play("answer yes\nclose\nframes 3\nstate\n"), harness::kPlayDone);
  EXPECT_FALSE(p.h.Running());
  EXPECT_NE(p.out.str().find("-> OK\nended at line 3\n"), std::string::npos) << p.out.str();
  auto settings = p.h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->size(), 63046u);
  ASSERT_EQ(p.h.Boxes().size(), 2u);
  EXPECT_EQ(p.h.Boxes()[0].textUtf8, p.h.Boxes()[1].textUtf8);
}

TEST_F(Play, TheSettingsFileIsWrittenAsSoonAsTheTitleOpens) {
  InProcess p(Demo());
  ASSERT_EQ(p.h.Start(), StartResult::Running);
  ASSERT_EQ(p.Play("until-mode Title 1800\n"), harness::kPlayDone) << p.err.str();
  EXPECT_FALSE(p.h.ReadGameFile("save/Config.dat")) << "the logos write nothing";
  ASSERT_EQ(p.Play("frames 1\n"), harness::kPlayDone);
  auto settings = p.h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->size(), 63046u);
}

TEST_F(Play, TheEndingsMovieShowsItsFramesAndToneAndAMissingMovieGivesOneBox) {
  {
    InProcess p(Demo());
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    ASSERT_EQ(p.Play("script 0308-01-00ED.s\nuntil-mode StaffRollMovie 600\nms 1000\nshot m.pam\n"), harness::kPlayDone)
        << p.err.str();
    // The movie's picture, its dark red background, lies over the window.
    const Pam shot = ReadPam(ReadFile(p.h.GameDir() / "shots" / "m.pam"));
    EXPECT_TRUE(p.h.WritePng("staffroll_movie_frame.png"));  // for a person, beside the test
    ASSERT_EQ(shot.width, 800);
    const uint32_t bg = shot.At(700, 100);
    EXPECT_NEAR(int(bg >> 16), 0x40, 8);
    EXPECT_NEAR(int(bg >> 8 & 0xFF), 0x20, 8);
    // Its tone (660 Hz) in the last second of the mix: about 660 upward crossings.
    const std::vector<int16_t>& audio = p.player.Audio();
    ASSERT_GE(audio.size(), size_t(44100) * 2);
    int crossings = 0;
    for (size_t i = audio.size() / 2 - 44100 + 1; i < audio.size() / 2; ++i) {
      crossings += audio[2 * (i - 1)] < 0 && audio[2 * i] >= 0;
    }
    EXPECT_NEAR(crossings, 660, 40);
    // A click leaves the mode within two frames.
    ASSERT_EQ(p.Play("click 400 300\nframes 2\nstate\n"), harness::kPlayDone);
    EXPECT_NE(p.out.str().find("mode=Script"), std::string::npos) << p.out.str();
    EXPECT_TRUE(p.h.Boxes().empty());
  }
  InProcess p(Demo());
  fs::remove(p.h.GameDir() / "staffroll.mpg");
  ASSERT_EQ(p.h.Start(), StartResult::Running);
  ASSERT_EQ(p.Play("script 0308-01-00ED.s\nuntil-mode StaffRoll 600\nstate\n"), harness::kPlayDone) << p.err.str();
  const std::vector<std::string> lines = Lines(p.out.str());
  ASSERT_EQ(lines.size(), 2u) << p.out.str();
  EXPECT_EQ(lines[0], "box Error: MOVIE -> OK");
  EXPECT_NE(lines[1].find("mode=StaffRoll "), std::string::npos);
}

}  // namespace

namespace {

// A play holds its game folder's lock, the program's own: a second play of that folder, by any name, is refused,
// while a play of another folder and a game started elsewhere during the play go on.
TEST_F(Play, APlayLocksItsGameFolderOnly) {
  const fs::path one = CopyDemo("one"), two = CopyDemo("two"), runtime = work_.Root() / "runtime";
  fs::create_directories(runtime);
  work_.Write("long.txt", "frames 100000000\n");
  const fs::path pidFile = work_.Root() / "long.pid";
  // Its private folder under the test's own: SIGKILL leaves it.
  const std::string cmd = "XDG_RUNTIME_DIR='" + runtime.string() + "' TMPDIR='" + runtime.string() + "' " +
                          MV_TOOL_PATH + " play '" + one.string() + "' '" + (work_.Root() / "long.txt").string() +
                          "' --glyphs fake >/dev/null 2>&1 & echo $! >'" + pidFile.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const pid_t longPlay = std::stoi(ReadFile(pidFile));
  const auto held = [](const fs::path& game) { return plat::FolderLock::Acquire(game.string()) == nullptr; };
  bool locked = false;
  for (int i = 0; i < 600 && !locked; ++i) {
    locked = held(one);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(locked) << "the long play holds its folder's lock";
  EXPECT_FALSE(held(two));

  // The game's own instance lock is free beside the play, and a play of another folder runs beside the game.
  {
    auto game = plat::InstanceLock::Acquire(runtime.string(), kClassName);
    ASSERT_NE(game, nullptr) << "a game started during a play gets its window";
    const Run beside = PlayTool(two, "frames 3\nstate\n", "--glyphs fake");
    EXPECT_EQ(beside.code, 0) << beside.err;
    EXPECT_NE(beside.out.find("frame=3 ms=50 mode=Logo"), std::string::npos) << beside.out;
  }
  const Run same = PlayTool(one, "frames 3\nstate\n", "--glyphs fake");
  EXPECT_EQ(same.code, 2);
  EXPECT_NE(same.err.find("is in use by the game or another play"), std::string::npos) << same.err;
  EXPECT_EQ(same.out, "");
  // The same folder by another name is the same folder.
  const Run alias = PlayTool(one / "save" / "..", "frames 3\n", "--glyphs fake");
  EXPECT_EQ(alias.code, 2) << alias.err;

  kill(longPlay, SIGKILL);
  for (int i = 0; i < 600 && held(one); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Run after = PlayTool(one, "frames 3\nstate\n", "--glyphs fake");
  EXPECT_EQ(after.code, 0) << after.err;
}

// `click` holds the button over three frames, as a person's click does: during typing that completes the page. A
// click of one frame only hurries the next glyph.
TEST_F(Play, AClickDuringTypingCompletesThePage) {
  struct Case {
    const char* click;
    bool completes;
  };
  const Case cases[] = {{"click 400 300\n", true}, {"click 400 300 3\n", true}, {"click 400 300 1\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    InProcess p(Demo());
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    ASSERT_EQ(p.Play("script 0206-01-00.s\nuntil-mode Message 600\nframes 4\n"), harness::kPlayDone) << p.err.str();
    ASSERT_NE(theScriptEngine->modeStep, 3) << "still typing";
    const int typed = theScriptEngine->textIndex;
    ASSERT_EQ(p.Play(std::string(c.click) + "frames 4\n"), harness::kPlayDone) << p.err.str();
    EXPECT_EQ(theApp->mode, AppMode::Message);
    EXPECT_EQ(theScriptEngine->modeStep == 3, c.completes)
        << "typed " << typed << " then " << theScriptEngine->textIndex;
  }
}

}  // namespace
