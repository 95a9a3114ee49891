// script\0207-01-00.s: the showcase of the timed effects. Each transition code 0-79 goes from event picture A (shown
// at once by code 39) to picture B, then a short wait, so a player can take the finished frame; then every quake,
// the pans by easing and blend, the shakes, the ripple, the snow styles over day backgrounds, the eyecatch and the
// chapter curtains, each demo voice, and on to the next script.
#include <string>
#include <vector>

#include "demo/demo.h"
#include "scenario/cg_name_table.h"
#include "scenario/character_tables.h"

namespace demo {

// The 800 x 600 event pictures in gallery order; the showcase's code c goes from entry 2c to entry 2c + 1.
std::vector<std::string> ShowcasePictures() {
  static const char* const kOddSizes[] = {"e001k1.bmp", "e001k2.bmp", "e001k3.bmp",
                                          "f003a.bmp",  "f003b.bmp",  "f003e.bmp"};
  std::vector<std::string> names;
  const CgNameRows& table = CgNameTable();
  for (const auto& row : table) {
    for (const char* name : row) {
      if (name == nullptr) break;
      bool odd = false;
      for (const char* o : kOddSizes) odd = odd || std::string(o) == name;
      if (!odd) names.push_back(name);
    }
  }
  return names;
}

void AddShowcaseScript(DemoGame& game) {
  const std::vector<std::string> pictures = ShowcasePictures();
  std::string s = "# 0207-01-00.s\n# Transitions: A at once, then B by the code, then a pause on the finished frame.\n";
  for (int code = 0; code < 80; ++code) {
    s += "LoadBackground picture=1 name=\"" + pictures[size_t(2 * code)] + "\"\nTransition code=39 time=0\n";
    s += "LoadBackground picture=1 name=\"" + pictures[size_t(2 * code + 1)] +
         "\"\nTransition code=" + std::to_string(code) + " time=1000\nWait time=100\n";
  }
  s += "# Quakes 0-15 over a background.\n";
  for (int kind = 0; kind < 16; ++kind) {
    s += "LoadBackground picture=1 name=\"bg01.bmp\"\nTransition code=39 time=0\nQuake kind=" + std::to_string(kind) +
         " time=600\n";
  }
  s += "# Pans over the wide picture: easings 0-4 without blend, then blends 1-3.\n";
  for (int k = 0; k < 8; ++k) {
    const int easing = k < 5 ? k : 1, blend = k < 5 ? 0 : k - 4;
    s +=
        "LoadBackground picture=1 name=\"f003a.bmp\"\nReleaseOverlays\nPan picture=1 easing=" + std::to_string(easing) +
        " blend=" + std::to_string(blend) + " fromX=0 fromY=0 toX=800 toY=0 time=1200\n";
  }
  s += "# Shakes 0-7.\n";
  for (int kind = 0; kind < 8; ++kind) {
    s += "LoadBackground picture=1 name=\"bg02.bmp\"\nTransition code=39 time=0\nStartShake kind=" +
         std::to_string(kind) + " loop=1 amplitude=8 period=300\nWait time=600\nStopShake\n";
  }
  s += R"(# The ripple.
SetScreenEffect effect=100
LoadBackground picture=1 name="bg03.bmp"
Transition code=39 time=0
Wait time=1000
SetScreenEffect effect=0
# Snow styles over day backgrounds of days 1, 11, 29 and 30 (no label).
SetScreenEffect effect=1
)";
  const int days[] = {1, 11, 29, 30};
  for (int k = 0; k < 4; ++k) {
    s += "SetSnowStyle style=" + std::to_string(k % 2) + "\nSetDay day=" + std::to_string(days[k]) +
         "\nLoadDayBackground picture=1 name=\"bg01.bmp\"\nTransition code=39 time=0\nWait time=800\n";
  }
  s += R"(SetScreenEffect effect=0
# The second eyecatch and the chapter curtains 2-6.
Eyecatch variant=1
ChapterCurtain chapter=2
ChapterCurtain chapter=3
ChapterCurtain chapter=4
ChapterCurtain chapter=5
ChapterCurtain chapter=6
# Every demo voice once, each given time to be heard.
)";
  std::vector<std::string> voices;
  for (const char* code : VoiceCharacterCodes::first) voices.push_back(std::string(code) + "_0001");
  for (const char* name : {"oba_0001", "cod_0001", "xyz_0001", "kad_0002"}) voices.push_back(name);
  for (const std::string& v : voices) s += "PlayVoice loop=0 name=\"" + v + "\"\nWait time=1600\n";
  s += "LoadScript name=\"0206-02-00.s\"\n";
  game.Add(Folder::Script, "0207-01-00.s", Script(s));
}

}  // namespace demo
