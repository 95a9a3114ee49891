// The player tour (demo/tour.txt) played by `morivane-tool play` on a fresh copy of the generated demo: its
// milestones, the pictures the generator drew at each of them, the coverage, the boxes, the sound, the files it
// leaves in save\ and a second run byte for byte; the extras' own tour on an all-seen demo; a seen ending's staff
// roll cut short. Pictures are compared with the generated files decoded by the engine's own BMP decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/mode_table.h"
#include "demo/demo.h"
#include "engine/graphics/picture.h"
#include "harness/app_mode_names.h"
#include "scenario/cg_name_table.h"
#include "scenario/character_tables.h"
#include "scenario/opcode_table.h"
#include "scenario/script_command.h"
#include "support/demo_game.h"
#include "support/pam_shot.h"
#include "support/temp_tree.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CheckMilestones;
using testsupport::Lines;
using testsupport::Pam;
using testsupport::ReadFile;
using testsupport::ReadPam;

std::string Field(const std::string& state, const std::string& key) {
  const size_t at = (" " + state).find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 1;
  return state.substr(from, state.find(' ', from) - from);
}

// Root-mean-square of both channels of a 44.1 kHz stereo WAV between two times in ms.
double Rms(const std::string& wav, size_t fromMs, size_t toMs) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = fromMs * 441 / 10 * 2; i < toMs * 441 / 10 * 2 && 45 + 2 * i < wav.size(); ++i, ++n) {
    const auto s = int16_t(uint8_t(wav[44 + 2 * i]) | uint8_t(wav[45 + 2 * i]) << 8);
    sum += double(s) * s;
  }
  return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

using Tour = testsupport::DemoPlay;

// A shot's pixel and the pixel of a generated picture it shows there.
struct Probe {
  const char* shot;
  int x, y;
  const char* kind;
  const char* picture;
  int px, py;
};
// Per milestone, pixels that name what the generator drew: the backgrounds, screens and gallery pictures.
constexpr Probe kProbes[] = {
    {"title.pam", 787, 327, "system", "title_bg.bmp", 787, 327},
    {"title.pam", 74, 258, "system", "title_bg.bmp", 74, 258},
    {"first-page.pam", 787, 120, "bmp", "bg01.bmp", 787, 120},
    {"first-page.pam", 465, 212, "bmp", "bg01.bmp", 465, 212},
    {"day-emote.pam", 741, 511, "bmp", "bg01.bmp", 741, 511},
    {"day-release-overlays.pam", 166, 373, "bmp", "f003a.bmp", 166, 373},
    {"day-release-overlays.pam", 695, 143, "bmp", "f003a.bmp", 695, 143},
    {"balloon-1.pam", 74, 258, "bmp", "bg02.bmp", 74, 258},
    {"balloon-1.pam", 626, 51, "bmp", "bg02.bmp", 626, 51},
    {"scene1.pam", 28, 212, "bmp", "e003.bmp", 28, 212},
    {"scene1.pam", 695, 143, "bmp", "e003.bmp", 695, 143},
    {"staff-roll.pam", 787, 120, "system", "staff_roll_bg.bmp", 787, 120},
    {"staff-roll.pam", 695, 488, "system", "staff_roll_bg.bmp", 695, 488},
    {"title-ending.pam", 787, 120, "system", "title_bg_ed.bmp", 787, 120},
    {"title-ending.pam", 741, 419, "system", "title_bg_ed.bmp", 741, 419},
    // The gallery: its base, and the thumbnails of the two rows the story showed (slots 1 and 3).
    {"gallery.pam", 741, 97, "system", "cg_base.bmp", 741, 97},
    {"gallery.pam", 304, 304, "system", "cg_base.bmp", 304, 304},
    {"gallery.pam", 82, 174, "system", "sam_cg01.bmp", 70, 60},
    {"gallery.pam", 398, 174, "system", "sam_cg01.bmp", 354, 60},
    {"e001.pam", 189, 212, "bmp", "e001.bmp", 189, 212},
    {"e001.pam", 442, 212, "bmp", "e001.bmp", 442, 212},
    // Slot 1's clicks step through all four of its pictures: the large one, which no click steps on from, last.
    {"e001k2.pam", 189, 212, "bmp", "e001k2.bmp", 189, 212},
    {"e001k2.pam", 442, 450, "bmp", "e001k2.bmp", 442, 450},
    {"e001k3.pam", 189, 212, "bmp", "e001k3.bmp", 189, 212},
    {"e001k3.pam", 790, 590, "bmp", "e001k3.bmp", 790, 590},
    {"scenes.pam", 787, 327, "system", "scene_base.bmp", 787, 327},
    {"scenes.pam", 82, 154, "system", "sam_scene01.bmp", 70, 40},
    {"scenes.pam", 240, 154, "system", "sam_scene01.bmp", 212, 40},
    {"music.pam", 787, 327, "system", "music_base.bmp", 787, 327},
    {"music.pam", 51, 28, "system", "music_base.bmp", 51, 28},
    // The music room: the playing row (ama01) on the marked bar, the next row on the plain one.
    {"music.pam", 300, 140, "system", "music_bar.bmp", 275, 84},
    {"music.pam", 300, 192, "system", "music_bar.bmp", 275, 10},
};

// A character as ShowCharacter places it (centred on x, at the top): a pixel of its body and the middle of its face
// box, which must show the face's cell of the sheet.
struct Shown {
  const char* shot;
  const char* body;
  int x, face;
};
constexpr Shown kCharacters[] = {
    {"first-page.pam", "kad100a", 250, 0},
    {"day-emote.pam", "kad100a", 250, 1},  // after the cross-fade to face 1
    {"day-emote.pam", "nan100a", 550, 0},
    {"scene1.pam", "yur100a", 400, 3},
};

TEST_F(Tour, ThePlayerTourWalksTheStoryFromTheLogoToTheProgramsEnd) {
  const fs::path tourFile = fs::path(MV_TOUR_DIR) / "tour.txt";
  const std::string tour = ReadFile(tourFile);
  ASSERT_FALSE(tour.empty()) << tourFile;
  EXPECT_EQ(tour.find("\nscript "), std::string::npos) << "the tour starts no script itself";
  const fs::path game = CopyDemo("a");
  const fs::path outA = work_.Root() / "shots-a", outB = work_.Root() / "shots-b";
  Run a =
      PlayTool(game, tour, "--coverage --out '" + outA.string() + "' --audio '" + (outA / "tour.wav").string() + "'");
  ASSERT_EQ(a.code, 0) << a.err;
  const size_t coverageAt = a.out.find("coverage modes=");
  ASSERT_NE(coverageAt, std::string::npos) << "no coverage at the end";
  const std::string played = a.out.substr(0, coverageAt);
  const std::vector<std::string> states = CheckMilestones(tour, played);
  ASSERT_FALSE(states.empty());
  const std::vector<std::string> lines = Lines(played);
  EXPECT_EQ(lines.back().rfind("ended at line ", 0), 0u) << "the title's quit ends the program: " << lines.back();
  EXPECT_EQ(played.find("refused"), std::string::npos) << played;

  // The coverage: every mode of the table with a handler with frames, every valid opcode with runs, and the counts
  // saying so.
  const testsupport::Coverage coverage = testsupport::ReadCoverage(a.out);
  const std::set<std::string> modes(coverage.modes.begin(), coverage.modes.end());
  std::set<std::string> opcodes;
  for (int op : coverage.opcodes) opcodes.insert(std::string(kOpcodeLayouts[op].name));
  std::set<std::string> handled, valid;
  for (const ModeRow& row : kModeTable) {
    if (row.makeScreen != nullptr || row.runStory != nullptr)
      handled.insert(std::string(harness::AppModeName(row.mode)));
  }
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (IsValidOpcode(uint8_t(op))) valid.insert(std::string(kOpcodeLayouts[op].name));
  }
  EXPECT_EQ(handled.size(), 36u);
  EXPECT_EQ(valid.size(), 73u);
  EXPECT_EQ(modes, handled);
  EXPECT_EQ(opcodes, valid);
  EXPECT_EQ(coverage.modes.size(), 36u);
  EXPECT_EQ(coverage.opcodes.size(), 73u);

  // What the generator drew, at each milestone's shot.
  std::map<std::string, Pam> shots;
  auto shot = [&](const std::string& name) -> const Pam& {
    Pam& p = shots[name];
    if (p.width == 0) p = ReadPam(ReadFile(outA / name));
    EXPECT_EQ(p.width, 800) << name;
    EXPECT_EQ(p.height, 600) << name;
    return p;
  };
  for (const Probe& p : kProbes) {
    const Pam& s = shot(p.shot);
    if (s.width != 800) continue;
    EXPECT_EQ(s.At(p.x, p.y), Rgb(Decoded(p.kind, p.picture), p.px, p.py))
        << p.shot << " at " << p.x << ", " << p.y << " shows " << p.picture;
  }
  for (const Shown& c : kCharacters) {
    SCOPED_TRACE(std::string(c.shot) + ": " + c.body + " face " + std::to_string(c.face));
    const Pam& s = shot(c.shot);
    const Picture& body = Decoded("chara", std::string(c.body) + ".bmp");
    const Picture& faces = Decoded("chara", std::string(c.body) + "f.bmp");
    if (s.width != 800 || body.Width() <= 0 || faces.Width() <= 0) continue;
    const int left = c.x - body.Width() / 2;
    // The face box: the engine's face cell of the sprite.
    const FaceCell* cell = FaceCellOf(SpriteIdOf(std::string(c.body) + ".bmp"));
    ASSERT_NE(cell, nullptr);
    const int boxX = cell->faceX, boxY = cell->faceY;
    const int cellW = faces.Width() / 5, cellH = faces.Height() / 2;  // faces 0-9, five a row
    ASSERT_EQ(cellW, cell->cellWidth);
    ASSERT_EQ(cellH, cell->cellHeight);
    // A pixel of the body below the face: the chest.
    EXPECT_EQ(s.At(left + boxX + cellW / 2, boxY + cellH + 60), Rgb(body, boxX + cellW / 2, boxY + cellH + 60));
    EXPECT_EQ(s.At(left + boxX + cellW / 2, boxY + cellH * 3 / 4),
              Rgb(faces, c.face % 5 * cellW + cellW / 2, c.face / 5 * cellH + cellH * 3 / 4));
  }
  {
    // The title's night-sky gradient along a row (flakes may cover a few places).
    const Pam& title = shot("title.pam");
    int sky = 0;
    for (int x = 0; x < 800 && title.width == 800; ++x) sky += title.At(x, 100) == 0x121C3Fu;
    EXPECT_GT(sky, 600);
    // The extras item locked on the normal title (no white ink, where the settings item above has it); on the
    // ending variant it has the same dark ink as the others.
    auto ink = [](const Pam& p, int top, int left, int right, uint32_t colour) {
      int n = 0;
      for (int y = top; y < top + 30 && p.width == 800; ++y) {
        for (int x = left; x < right; ++x) {
          bool near = true;
          for (int shift : {0, 8, 16})
            near = near && std::abs(int(p.At(x, y) >> shift & 255) - int(colour >> shift & 255)) <= 15;
          n += near;
        }
      }
      return n;
    };
    EXPECT_GT(ink(title, 460, 370, 440, 0xFFFFFF), 100);
    EXPECT_EQ(ink(title, 500, 360, 450, 0xFFFFFF), 0);
    const Pam& ending = shot("title-ending.pam");
    EXPECT_GT(ink(ending, 460, 370, 440, 0x602000), 100);
    EXPECT_GT(ink(ending, 500, 360, 450, 0x602000), 100);
    // The date card at 4.5 s holds the finished card: the day-6 number centred at (400, 240) over the card base.
    const Pam& card = shot("date-card-4500.pam");
    EXPECT_EQ(card.At(475, 252), 0x405080u);
    EXPECT_EQ(card.At(325, 226), 0x405080u);
    EXPECT_NE(card.At(318, 240), 0x405080u);
    EXPECT_NE(card.At(400, 219), 0x405080u);
    // The ann sequence's page: the background filled white.
    const Pam& ann = shot("ann-page.pam");
    for (auto [x, y] : {std::pair{10, 10}, {790, 10}, {400, 200}}) EXPECT_EQ(ann.At(x, y), 0xFFFFFFu) << x << ", " << y;
  }
  // Balloons: the first skin at its place (40, 40); the sixth a frame built from window_05's mini frame, edged along
  // its top and left only (its right and bottom pieces are body, as they lie inside the fifth balloon), at (420, 400),
  // 38 x 0 + 54 rows high for one line of 8 bytes and shown 15 x 8 = 120 wide: the top edge ends at the cut.
  {
    const Pam& balloon1 = shot("balloon-1.pam");
    EXPECT_EQ(balloon1.At(41, 41), 0xF0F0F0u);
    EXPECT_EQ(balloon1.At(298, 150), 0xF0F0F0u);
    EXPECT_NE(balloon1.At(39, 39), 0xF0F0F0u);
    const Pam& balloon6 = shot("balloon-6.pam");
    for (auto [x, y] : {std::pair{420, 400}, {420, 446}, {420, 453}, {440, 400}, {539, 400}, {539, 402}}) {
      EXPECT_EQ(balloon6.At(x, y), 0xF0F0F0u) << x << ", " << y;  // the left edge down its 54 rows, the top edge
    }
    for (auto [x, y] : {std::pair{419, 400}, {420, 454}, {420, 399}, {540, 400}, {539, 453}, {480, 420}}) {
      EXPECT_NE(balloon6.At(x, y), 0xF0F0F0u) << x << ", " << y;  // outside, past the cut, or body
    }
  }
  // The choice: three bars with their frames' top-left corners at (158, 140), (158, 240) and (158, 340); back at
  // the choice after the game over, the taken first answer is drawn in its other colour and the others in white.
  {
    const Pam& choice = shot("choice.pam");
    const Pam& retaken = shot("choice-again.pam");
    for (int top : {140, 240, 340}) {
      EXPECT_EQ(choice.At(158, top), 0x6080C0u) << top;
      EXPECT_EQ(choice.At(664, top + 70), 0x6080C0u) << top;
      EXPECT_NE(choice.At(158, top - 1), 0x6080C0u) << top;
    }
    // Pixels of a bar's text area within 3 of a colour in every channel (dense glyphs stop a step short of full ink).
    auto count = [](const Pam& p, int top, uint32_t colour) {
      int n = 0;
      for (int y = top + 10; y < top + 60 && p.width == 800; ++y) {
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
  }
  // The gallery's slot 2 was never shown: no thumbnail over the base. In the viewer, e001k3 dragged 100 px left
  // shows its part 100 px further right.
  {
    const Pam& gallery = shot("gallery.pam");
    EXPECT_NE(gallery.At(240, 174), Rgb(Decoded("system", "sam_cg01.bmp"), 212, 60));
    const Pam& large = shot("e001k3.pam");
    const Pam& dragged = shot("e001k3-dragged.pam");
    int same = 0, moved = 0;
    for (int x = 0; x < 700 && large.width == 800 && dragged.width == 800; ++x) {
      same += dragged.At(x, 250) == large.At(x + 100, 250);
      moved += dragged.At(x, 250) != large.At(x, 250);
    }
    EXPECT_EQ(same, 700);
    EXPECT_GT(moved, 0);
  }
  for (const char* png :
       {"logos.png",         "cross-fade.png",  "warning.png",    "settings.png",   "voice-page.png",
        "opening-movie.png", "backlog.png",     "menu.png",       "save-page.png",  "quick-save.png",
        "quick-load.png",    "load-dialog.png", "icons-skip.png", "icons-auto.png", "icons-hidden.png",
        "eyecatch.png",      "curtain.png",     "game-over.png",  "ann.png",        "staffroll-movie.png",
        "exit-panel.png",    "exit-confirm.png"}) {
    const std::string bytes = ReadFile(outA / png);
    ASSERT_GT(bytes.size(), 24u) << png;
    EXPECT_EQ(bytes.substr(1, 3), "PNG") << png;
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x03\x20\0\0\x02\x58", 8)) << png;  // 800 x 600
  }

  // save\ after the tour: slot 00 saved from the menu and by the QuickSave icon, one whole record; the settings
  // with what the story set.
  EXPECT_EQ(fs::file_size(game / "save" / "savefile00.sav"), 2'119'544u);
  const std::string config = ReadFile(game / "save" / "Config.dat");
  ASSERT_EQ(config.size(), 63046u);
  EXPECT_EQ(config[0x1A], 2) << "progress after the prologue and the ann sequence";
  // Both answers taken in choice set 0, not the third.
  EXPECT_EQ(config[0x26], 1);
  EXPECT_EQ(config[0x27], 1);
  EXPECT_EQ(config[0x28], 0);
  // Scene 1 by its own script, 2-15 by the ending; no flag past the fifteen.
  for (int scene = 0; scene < 20; ++scene) EXPECT_EQ(config[0x152 + scene], scene < 15 ? 1 : 0) << "scene " << scene;
  // The ending's global flags 0 and 2.
  for (int e = 0; e < 8; ++e) EXPECT_EQ(config[0x166 + e], e == 0 || e == 2 ? 1 : 0) << "ending " << e;
  // The gallery: exactly the pictures of the gallery's table that the story showed.
  std::set<size_t> seen;
  for (size_t row = 0; row < CgNameTable().size(); ++row) {
    for (size_t v = 0; v < CgNameTable()[row].size() && CgNameTable()[row][v] != nullptr; ++v) {
      const std::string name = CgNameTable()[row][v];
      for (const char* shown : {"e001.bmp", "e001k1.bmp", "e001k2.bmp", "e001k3.bmp", "f003a.bmp", "e003.bmp"})
        if (name == shown) seen.insert(0x16E + row * 12 + v);
    }
  }
  EXPECT_EQ(seen.size(), 6u);
  for (size_t at = 0x16E; at < 0x16E + 2400; ++at) EXPECT_EQ(config[at], seen.count(at) ? 1 : 0) << std::hex << at;

  // The WAV holds the mixer's output of every frame run, whole stereo frames at 44.1 kHz: silent over the logos,
  // the title music, a voice replayed from the backlog over the story's music, the staff roll's music.
  const std::string wav = ReadFile(outA / "tour.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(22, 2), std::string("\x02\0", 2));
  EXPECT_EQ(wav.substr(24, 4), std::string("\x44\xac\0\0", 4));
  EXPECT_EQ((wav.size() - 44) % 4, 0u);
  EXPECT_GE(wav.size() - 44, std::stoul(Field(states.back(), "ms")) * 441 / 10 * 4);
  size_t titleMs = 0, startMs = 0, backlogMs = 0, rollMs = 0;
  std::string previous;
  for (const std::string& st : states) {
    const std::string mode = Field(st, "mode");
    if (mode == "Title" && titleMs == 0) titleMs = std::stoul(Field(st, "ms"));
    // Back from the title's load screen, the tour waits 1.5 s and starts the game.
    if (mode == "Title" && previous == "Load" && startMs == 0) startMs = std::stoul(Field(st, "ms")) + 1500;
    previous = mode;
    if (mode == "Backlog") backlogMs = std::stoul(Field(st, "ms"));
    if (mode == "StaffRoll" && Field(st, "bgm") == "ama22.ogg") rollMs = std::stoul(Field(st, "ms"));
  }
  ASSERT_GT(titleMs, 6000u);
  ASSERT_GT(startMs, titleMs);
  ASSERT_GT(backlogMs, startMs);
  ASSERT_GT(rollMs, backlogMs);
  EXPECT_LT(Rms(wav, 5000, 6000), 10);
  const double playing = Rms(wav, titleMs, titleMs + 1000);
  EXPECT_GT(playing, 1000);
  // The start click fades the title music out over 1200 ms; then the title is silent until the movie.
  const double fading = Rms(wav, startMs + 700, startMs + 900);
  EXPECT_LT(fading, playing * 0.9);
  EXPECT_GT(fading, 200);
  EXPECT_LT(Rms(wav, startMs + 2100, startMs + 3600), 10);
  // The entry is clicked 5 frames after the backlog's state line; its voice joins the music.
  const double before = Rms(wav, backlogMs - 300, backlogMs), voiced = Rms(wav, backlogMs + 120, backlogMs + 450);
  EXPECT_GT(before, 300);
  EXPECT_GT(voiced, before * 1.2);
  EXPECT_GT(Rms(wav, rollMs - 1000, rollMs), 1000);

  // A second run on another fresh copy: the same lines, shots and sound.
  Run b = PlayTool(CopyDemo("b"), tour,
                   "--coverage --out '" + outB.string() + "' --audio '" + (outB / "tour.wav").string() + "'");
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(b.out, a.out);
  for (const char* file :
       {"logos.png", "warning.png", "title.pam", "first-page.pam", "backlog.png", "menu.png", "save-page.pam",
        "load-page.pam", "balloon-1.pam", "balloon-6.pam", "choice.pam", "choice-again.pam", "staffroll-movie.png",
        "staff-roll.pam", "gallery.pam", "music.pam", "exit-panel.png", "tour.wav"}) {
    EXPECT_EQ(ReadFile(outB / file), ReadFile(outA / file)) << file;
  }
}

// An ending already seen (settings with its flag) may be cut short: a click ends the movie, a right click in the
// scroll ends on black with the staff roll's music still on.
TEST_F(Tour, ASeenEndingsStaffRollEndsOnBlackAtARightClick) {
  const fs::path game = CopyDemo("seen");
  std::string config(63046, '\0');
  for (int at : {0x001, 0x004, 0x005, 0x022}) config[size_t(at)] = 50;
  for (int at = 0x008; at <= 0x019; ++at) config[size_t(at)] = 50;
  config[0x166] = 1;
  fs::create_directories(game / "save");
  std::ofstream(game / "save" / "Config.dat", std::ios::binary) << config;
  work_.Write("ending.txt",
              "script 0308-01-00ED.s\nuntil-mode StaffRollMovie 600\nclick 400 300\nuntil-mode StaffRoll 10\n"
              "state\nms 5000\nrclick 400 300\nframes 2\nstate\nshot skipped.pam\nuntil-mode Title 600\nstate\n");
  const fs::path out = work_.Root() / "seen-shots";
  Run r = PlayTool(game, ReadFile(work_.Root() / "ending.txt"), "--out '" + out.string() + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(Field(lines[0], "mode"), "StaffRoll");
  EXPECT_EQ(Field(lines[1], "bgm"), "ama22.ogg");
  EXPECT_EQ(Field(lines[2], "mode"), "Title");
  const Pam pam = ReadPam(ReadFile(out / "skipped.pam"));
  ASSERT_EQ(pam.width, 800);
  ASSERT_EQ(pam.height, 600);
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {400, 300}, {0, 599}, {799, 599}}) EXPECT_EQ(pam.At(x, y), 0u);
}

// The extras' own tour on an all-seen demo (the shared one with the settings --all-seen writes): the gallery with
// every thumbnail and 323/323, slot 1's pictures, a drag, the music the tabs keep or replace (heard in the mix), a
// replayed scene and the list after it.
TEST_F(Tour, TheExtrasTourOnAnAllSeenDemo) {
  const fs::path game = CopyDemo("all-seen");
  const std::vector<uint8_t> allSeen = demo::AllSeenSettings();
  ASSERT_EQ(allSeen.size(), 63046u);
  fs::create_directories(game / "save");
  std::ofstream(game / "save" / "Config.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(allSeen.data()), std::streamsize(allSeen.size()));
  ASSERT_EQ(ReadFile(game / "save" / "Config.dat").size(), 63046u);
  const fs::path tourFile = fs::path(MV_TOUR_DIR) / "extras-tour.txt";
  const std::string tour = ReadFile(tourFile);
  ASSERT_FALSE(tour.empty()) << tourFile;
  const fs::path out = work_.Root() / "extras-shots";
  Run run = PlayTool(game, tour, "--out '" + out.string() + "' --audio '" + (out / "extras.wav").string() + "'");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> states = CheckMilestones(tour, run.out);
  ASSERT_FALSE(states.empty());

  // Twenty thumbnails over the base, and the seen total drawn with the same digits as the fixed 323.
  const Pam gallery = ReadPam(ReadFile(out / "gallery.pam"));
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
  // e001k1 at (80, 60) on black; the next click e001k2, the one after it e001k3, the slot's large picture; dragged
  // 100 px left and 100 px up it shows its part 100 px further right and further down.
  const Pam small = ReadPam(ReadFile(out / "e001k1.pam"));
  ASSERT_EQ(small.width, 800);
  EXPECT_EQ(small.At(79, 59), 0u);
  EXPECT_EQ(small.At(720, 540), 0u);
  EXPECT_NE(small.At(80, 60), 0u);
  const Pam second = ReadPam(ReadFile(out / "e001k2.pam"));
  const Pam large = ReadPam(ReadFile(out / "e001k3.pam"));
  const Pam dragged = ReadPam(ReadFile(out / "e001k3-dragged.pam"));
  ASSERT_EQ(second.width, 800);
  ASSERT_EQ(large.width, 800);
  ASSERT_EQ(dragged.width, 800);
  for (auto [x, y] : {std::pair{10, 10}, {400, 300}, {790, 590}}) {
    EXPECT_EQ(second.At(x, y), Rgb(Decoded("bmp", "e001k2.bmp"), x, y)) << x << ", " << y;
    EXPECT_EQ(large.At(x, y), Rgb(Decoded("bmp", "e001k3.bmp"), x, y)) << x << ", " << y;
  }
  int same = 0, moved = 0;
  for (int x = 0; x < 700; ++x) {
    same += dragged.At(x, 250) == large.At(x + 100, 350);
    moved += dragged.At(x, 250) != large.At(x, 250);
  }
  EXPECT_EQ(same, 700);
  EXPECT_GT(moved, 0);

  // The music room's row change replaces the tune: ama04 is heard before it, ama20 after it, neither silent.
  const std::string wav = ReadFile(out / "extras.wav");
  size_t before = 0, after = 0;
  for (const std::string& st : states) {
    if (Field(st, "mode") == "MusicRoom" && Field(st, "bgm") == "ama04.ogg") before = std::stoul(Field(st, "ms"));
    if (Field(st, "bgm") == "ama20.ogg") after = std::stoul(Field(st, "ms"));
  }
  ASSERT_GT(before, 1000u);
  ASSERT_GT(after, before);
  EXPECT_GT(Rms(wav, before - 800, before), 300);
  EXPECT_GT(Rms(wav, after + 200, after + 1000), 300);
}

}  // namespace
