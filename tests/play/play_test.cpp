// Scripted play of the real program: the generated demo's tour through `morivane-tool play`, its exit codes, and the
// player in this process for what only the program's own state can show (music in the mix, settings on disk).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/app.h"
#include "engine/sound/sound_channel.h"
#include "harness/events.h"
#include "harness/player.h"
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

TEST_F(Play, TheTourRunsOnTheGeneratedDemoTheSameEveryTime) {
  const fs::path game = CopyDemo("a"), again = CopyDemo("b");
  const std::string tour = ReadFile(Demo() / "tour.txt");
  const std::string outA = (work_.Root() / "shots-a").string(), outB = (work_.Root() / "shots-b").string();
  Run a = PlayTool(game, tour, "--coverage --out '" + outA + "' --audio '" + outA + "/tour.wav'");
  ASSERT_EQ(a.code, 0) << a.err;
  const size_t coverageAt = a.out.find("coverage modes=");
  ASSERT_NE(coverageAt, std::string::npos) << "no coverage at the end";
  const std::string played = a.out.substr(0, coverageAt);
  const std::vector<std::string> states = CheckMilestones(tour, played);
  ASSERT_FALSE(states.empty());
  const std::vector<std::string> lines = Lines(played);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("ended at line ", 0), 0u) << lines.back();

  // The coverage: a count line and as many entries for modes and for opcodes, every mode a milestone shows among
  // them with frames.
  const testsupport::Coverage coverage = testsupport::ReadCoverage(a.out);
  const std::vector<std::string>& modes = coverage.modes;
  const std::vector<int>& opcodes = coverage.opcodes;
  EXPECT_GT(opcodes.size(), 40u) << "the story runs most commands";
  for (const std::string& state : states) {
    const size_t at = state.find(" mode=");
    ASSERT_NE(at, std::string::npos) << state;
    const std::string mode = state.substr(at + 6, state.find(' ', at + 6) - at - 6);
    if (mode == "ScriptCheck") continue;
    EXPECT_NE(std::find(modes.begin(), modes.end(), mode), modes.end()) << mode << " missing from the coverage";
  }
  EXPECT_TRUE(fs::exists(game / "save" / "Config.dat"));
  const std::string config = ReadFile(game / "save" / "Config.dat");
  ASSERT_GT(config.size(), 0x1Au);
  EXPECT_EQ(config[0x1A], 2) << "progress after the prologue and the ann sequence";
  // The page saved from the menu: one whole record, loaded back without a refusal line above.
  EXPECT_EQ(fs::file_size(game / "save" / "savefile01.sav"), 2'119'544u);

  // The title's art: its night-sky gradient along a row (flakes may cover a few places), the start label white.
  const Pam title = ReadPam(ReadFile(fs::path(outA) / "title.pam"));
  ASSERT_EQ(title.width, 800);
  ASSERT_EQ(title.height, 600);
  int sky = 0;
  for (int x = 0; x < 800; ++x) sky += title.At(x, 100) == 0x121C3Fu;
  EXPECT_GT(sky, 600);
  for (const char* shot : {"logos.png", "cross-fade.png", "warning.png", "title.png", "first-page.png"}) {
    const std::string png = ReadFile(fs::path(outA) / shot);
    ASSERT_GT(png.size(), 24u) << shot;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x03\x20\0\0\x02\x58", 8));  // 800 x 600
  }
  // A skipped staff roll ends on black with the music still on.
  {
    const Pam pam = ReadPam(ReadFile(fs::path(outA) / "staff-roll-skipped.pam"));
    ASSERT_EQ(pam.width, 800);
    ASSERT_EQ(pam.height, 600);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {400, 300}, {0, 599}, {799, 599}}) EXPECT_EQ(pam.At(x, y), 0u);
  }

  // The date card at 4.5 s holds the finished card: the day-6 number centred at (400, 240) over the card base.
  const Pam card = ReadPam(ReadFile(fs::path(outA) / "date-card-4500.pam"));
  ASSERT_EQ(card.width, 800);
  EXPECT_EQ(card.At(475, 252), 0x405080u);
  EXPECT_EQ(card.At(325, 226), 0x405080u);
  EXPECT_NE(card.At(318, 240), 0x405080u);
  EXPECT_NE(card.At(400, 219), 0x405080u);

  // Balloons: the first skin at its place (40, 40); the sixth a frame built from window_05's mini frame, its four
  // corner pieces at (420, 60) and 288 and 84 pixels on for two lines of at most 20 bytes.
  const Pam balloon1 = ReadPam(ReadFile(fs::path(outA) / "balloon-1.pam"));
  ASSERT_EQ(balloon1.width, 800);
  EXPECT_EQ(balloon1.At(41, 41), 0xF0F0F0u);
  EXPECT_EQ(balloon1.At(518, 150), 0xF0F0F0u);
  EXPECT_NE(balloon1.At(39, 39), 0xF0F0F0u);
  const Pam balloon6 = ReadPam(ReadFile(fs::path(outA) / "balloon-6.pam"));
  ASSERT_EQ(balloon6.width, 800);
  for (auto [x, y] : {std::pair{420, 60}, {708, 60}, {420, 144}, {708, 144}, {715, 151}})
    EXPECT_EQ(balloon6.At(x, y), 0xFFC040u) << x << ", " << y;
  EXPECT_EQ(balloon6.At(440, 60), 0xF0F0F0u);  // the top edge between the corners
  EXPECT_NE(balloon6.At(716, 152), 0xFFC040u);
  // The choice: three bars with their frames' top-left corners at (158, 140), (158, 240) and (158, 340); back at
  // the choice after the game over, the taken first answer is drawn in its other colour and the others in white.
  const Pam choice = ReadPam(ReadFile(fs::path(outA) / "choice.pam"));
  const Pam retaken = ReadPam(ReadFile(fs::path(outA) / "choice-again.pam"));
  ASSERT_EQ(choice.width, 800);
  ASSERT_EQ(retaken.width, 800);
  for (int top : {140, 240, 340}) {
    EXPECT_EQ(choice.At(158, top), 0x6080C0u) << top;
    EXPECT_EQ(choice.At(664, top + 70), 0x6080C0u) << top;
    EXPECT_NE(choice.At(158, top - 1), 0x6080C0u) << top;
  }
  // Pixels of a bar's text area within 3 of a colour in every channel (dense glyphs stop a step short of full ink).
  auto count = [](const Pam& p, int top, uint32_t colour) {
    int n = 0;
    for (int y = top + 10; y < top + 60; ++y) {
      for (int x = 170; x < 650; ++x) {
        bool near = true;
        for (int shift : {0, 8, 16})
          near = near && std::abs(int(p.At(x, y) >> shift & 255) - int(colour >> shift & 255)) <= 3;
        n += near;
      }
    }
    return n;
  };
  EXPECT_EQ(count(choice, 140, 0xA9BBFF), 0);
  EXPECT_GT(count(retaken, 140, 0xA9BBFF), 20);
  EXPECT_EQ(count(retaken, 140, 0xFFFFFF), 0);
  for (int top : {240, 340}) {
    EXPECT_GT(count(retaken, top, 0xFFFFFF), 20) << top;
    EXPECT_EQ(count(retaken, top, 0xA9BBFF), 0) << top;
  }
  // Both answers taken in choice set 0 stay in the settings written at the end.
  ASSERT_GT(config.size(), 0x28u);
  EXPECT_EQ(config[0x26], 1);
  EXPECT_EQ(config[0x27], 1);
  EXPECT_EQ(config[0x28], 0);

  // The WAV holds the mixer's output of every frame run: at least up to the last state, whole stereo frames.
  const std::string wav = ReadFile(fs::path(outA) / "tour.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(22, 2), std::string("\x02\0", 2));
  EXPECT_EQ(wav.substr(24, 4), std::string("\x44\xac\0\0", 4));
  const std::string last = states.back();
  const size_t msAt = last.find(" ms=");
  ASSERT_NE(msAt, std::string::npos);
  const size_t lastMs = std::stoul(last.substr(msAt + 4));
  EXPECT_EQ((wav.size() - 44) % 4, 0u);
  EXPECT_GE(wav.size() - 44, lastMs * 44100 / 1000 * 4);
  // The title music: silent over the logos, playing on the title, fading out after the start click (at 28.2 s,
  // after the settings visit) and gone once its 1200 ms fade has run.
  auto rms = [&wav](double from, double to) {
    const size_t first = size_t(from * 44100) * 2, last = size_t(to * 44100) * 2;
    double sum = 0;
    for (size_t i = first; i < last; ++i) {
      const auto s = int16_t(uint8_t(wav[44 + 2 * i]) | uint8_t(wav[45 + 2 * i]) << 8);
      sum += double(s) * s;
    }
    return std::sqrt(sum / double(last - first));
  };
  const double logos = rms(5, 6), playing = rms(20, 21), fading = rms(28.9, 29.1), after = rms(30.3, 31.8);
  EXPECT_LT(logos, 10);
  EXPECT_GT(playing, 2000);
  EXPECT_LT(fading, playing * 0.9);
  EXPECT_GT(fading, 200);
  EXPECT_LT(after, 10);

  Run b = PlayTool(again, tour, "--coverage --out '" + outB + "' --audio '" + outB + "/tour.wav'");
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  for (const char* file : {"logos.png", "warning.png", "title.pam", "first-page.png", "backlog.png", "menu.png",
                           "exit-panel.png", "staffroll-movie.png", "staff-roll.png", "staff-roll-skipped.pam",
                           "balloon-1.pam", "balloon-6.pam", "choice.pam", "choice-again.pam", "tour.wav"}) {
    EXPECT_EQ(ReadFile(fs::path(outB) / file), ReadFile(fs::path(outA) / file)) << file;
  }
}

TEST_F(Play, ExitCodesTellWhatStoppedThePlay) {
  const fs::path game = CopyDemo("game");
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
      {"frames 1\nload 7\nstate\n", game, 0, "load 7: refused: the slot file cannot be opened\nframe=1 ms=16 mode=Logo",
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
  harness::Player player{h, harness::PlayOptions{60, h.GameDir() / "shots", true}, out, err};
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

TEST_F(Play, AClickOnAVoicedBacklogEntryIsHeardInTheMix) {
  const std::string story =
      "script menu_demo.s\nuntil-mode Message 600\nframes 60\nclick 400 300\nframes 120\nclick 400 300\n"
      "frames 120\nwheel -1\nuntil-mode Backlog 60\nframes 80\nmove 300 370\nframes 5\n";
  std::vector<int16_t> audio[2];
  for (int run = 0; run < 2; ++run) {
    InProcess p(Demo());
    ASSERT_EQ(p.h.Start(), StartResult::Running);
    // Both runs take the same frames and time; only the first clicks the voiced entry in slot 3 (the first line's
    // voice was played before the history had a row, so it is not recorded).
    const std::string tail = run == 0 ? "click 300 370\nframes 30\nstate\n" : "move 300 370\nframes 30\nstate\n";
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

// The extras' own tour on a demo made with --all-seen: the gallery with every thumbnail and 323/323, slot 1's
// pictures, a drag, the music the tabs keep or replace (heard in the mix), a replayed scene and the list after it.
TEST_F(Play, TheExtrasTourOnAnAllSeenDemo) {
  const fs::path game = work_.Root() / "all-seen";
  const std::string make = std::string(MV_TOOL_PATH) + " demo '" + game.string() + "' --all-seen";
  ASSERT_EQ(std::system(make.c_str()), 0);
  ASSERT_EQ(ReadFile(game / "save" / "Config.dat").size(), 63046u);
  const std::string tour = ReadFile(game / "extras-tour.txt");
  const std::string out = (work_.Root() / "extras-shots").string();
  Run run = PlayTool(game, tour, "--out '" + out + "' --audio '" + out + "/extras.wav'");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> states = CheckMilestones(tour, run.out);
  ASSERT_FALSE(states.empty());

  // Twenty thumbnails over the base, and the seen total drawn with the same digits as the fixed 323.
  const Pam gallery = ReadPam(ReadFile(fs::path(out) / "gallery.pam"));
  ASSERT_EQ(gallery.width, 800);
  const uint32_t base = gallery.At(400, 10);
  for (int s = 0; s < 20; ++s) EXPECT_NE(gallery.At(158 * (s % 5) + 40, 118 * (s / 5) + 190), base) << s;
  auto sameDigit = [&](int x1, int x2) {
    bool ink = false;
    for (int y = 62; y < 73; ++y) {
      for (int x = 0; x < 5; ++x) {
        if (gallery.At(x1 + x, y) != gallery.At(x2 + x, y)) return false;
        ink = ink || gallery.At(x1 + x, y) != base;
      }
    }
    return ink;
  };
  EXPECT_TRUE(sameDigit(718, 752));
  EXPECT_TRUE(sameDigit(727, 760));
  EXPECT_TRUE(sameDigit(734, 768));
  // e001k1 at (80, 60) on black; e001k2 dragged 100 px left shows its part 100 px further right.
  const Pam small = ReadPam(ReadFile(fs::path(out) / "e001k1.pam"));
  ASSERT_EQ(small.width, 800);
  EXPECT_EQ(small.At(79, 59), 0u);
  EXPECT_EQ(small.At(720, 540), 0u);
  EXPECT_NE(small.At(80, 60), 0u);
  const Pam large = ReadPam(ReadFile(fs::path(out) / "e001k2.pam"));
  const Pam dragged = ReadPam(ReadFile(fs::path(out) / "e001k2-dragged.pam"));
  ASSERT_EQ(large.width, 800);
  ASSERT_EQ(dragged.width, 800);
  int same = 0, moved = 0;
  for (int x = 0; x < 700; ++x) {
    same += dragged.At(x, 250) == large.At(x + 100, 250);
    moved += dragged.At(x, 250) != large.At(x, 250);
  }
  EXPECT_EQ(same, 700);
  EXPECT_GT(moved, 0);

  // The music room's row change replaces the tune: ama04 is heard before it, ama20 after it, neither silent.
  const std::string wav = ReadFile(fs::path(out) / "extras.wav");
  auto msOf = [](const std::string& state) { return std::stoul(state.substr(state.find(" ms=") + 4)); };
  size_t before = 0, after = 0;
  for (const std::string& st : states) {
    if (st.find("mode=MusicRoom") != std::string::npos && st.find("bgm=ama04.ogg") != std::string::npos)
      before = msOf(st);
    if (st.find("bgm=ama20.ogg") != std::string::npos) after = msOf(st);
  }
  ASSERT_GT(before, 1000u);
  ASSERT_GT(after, before);
  auto rms = [&wav](size_t fromMs, size_t toMs) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = fromMs * 44100 / 1000; f < toMs * 44100 / 1000 && 44 + 4 * f + 1 < wav.size(); ++f, ++n) {
      const auto s = int16_t(uint8_t(wav[44 + 4 * f]) | uint8_t(wav[45 + 4 * f]) << 8);
      sum += double(s) * s;
    }
    return n == 0 ? 0.0 : std::sqrt(sum / double(n));
  };
  EXPECT_GT(rms(before - 800, before), 300);
  EXPECT_GT(rms(after + 200, after + 1000), 300);
}

}  // namespace
