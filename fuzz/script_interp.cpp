// Fuzz target: random stored scripts run by the real program for a bounded number of frames per input: the
// interpreter and the story modes it reaches (message markup, the message and balloon windows, choices, transitions,
// waits), with a click every few frames, until the story leaves for the title or a screen.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/mode_table.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "harness/program_harness.h"
#include "platform/crt_random.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"

namespace {

constexpr int kFrames = 160;

// A plain BMP of the given size and depth whose pixels vary, so that blends and keys both occur.
void WriteBmp(const std::filesystem::path& file, int width, int height, int bits) {
  const int rowBytes = (width * bits / 8 + 3) & ~3;
  std::vector<uint8_t> f(54 + size_t(rowBytes) * height);
  auto put = [&f](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, uint32_t(f.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
  for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / 97);
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
  }
}

// One game directory with a script that op LoadScript can chain to, and the real program started on it, made once.
struct World {
  std::unique_ptr<harness::ProgramHarness> h = std::make_unique<harness::ProgramHarness>();
  World() {
    const std::filesystem::path dir = h->GameDir();
    std::filesystem::create_directories(dir / "script");
    auto chained = scriptasm::Assemble("SetVar var=5 value=1\nMessage text=\"x\"\nEndScript\n", nullptr);
    const auto stored = scriptasm::Complement(*chained);
    FILE* f = std::fopen((dir / "script" / "a.s").c_str(), "wb");
    if (f) {
      std::fwrite(stored.data(), 1, stored.size(), f);
      std::fclose(f);
    }
    // Pictures the stage and layer commands load, so that they reach their drawing: a background, a 32-bit layer,
    // a body in the sprite table with its face sheet, the band of the day background, and the message window.
    for (const char* d : {"bmp", "chara", "system"}) std::filesystem::create_directories(dir / d);
    WriteBmp(dir / "bmp" / "bg.bmp", 800, 600, 24);
    WriteBmp(dir / "bmp" / "ov.bmp", 64, 48, 32);
    WriteBmp(dir / "chara" / "kad100a.bmp", 300, 600, 32);
    WriteBmp(dir / "chara" / "kad100af.bmp", 590, 196, 32);
    WriteBmp(dir / "system" / "obi.bmp", 800, 64, 32);
    WriteBmp(dir / "system" / "snow.bmp", 16, 16, 32);
    WriteBmp(dir / "system" / "window.bmp", 783, 171, 32);
    h->host().dialogs.quiet = true;
    if (h->Start() != StartResult::Running) __builtin_trap();
  }
};

// Where the frames click, in turn: the middle of the screen (pages, waits) and the rows of a choice menu.
constexpr int kClicks[][2] = {{400, 300}, {411, 175}, {411, 215}, {411, 255}, {411, 295}};

bool InTheStory(AppMode mode) {
  if (mode == AppMode::Title || mode == AppMode::SceneReplay) return false;
  const ModeRow* row = RowOf(kModeTable.data(), mode);
  return row != nullptr && row->makeScreen == nullptr;
}

template <class Channel>
void DeleteChannel(Channel*& channel) {
  if (channel == nullptr) return;
  channel->StopFade();
  delete channel;
  channel = nullptr;
}

// Everything a story can change, made again as window creation made it: the App and the engine (variables, layers,
// the system pictures), the pictures of the other slots, the screen and stage black, the sound channels, the input
// records, the settings, the font and the random sequence; the pool's work finished and the decodes held ahead
// dropped. The window, the folders and the host stay. Without it an input would run on what the one before it left:
// its background, characters, variables and music, or the pictures its story named ahead.
void FreshStory(plat::Window* window) {
  res::WorkerPool::Shared().WaitIdle();
  PictureCache::Shared().Clear();
  delete theApp;  // with the engine and every screen
  for (int i = 0; i < 64; ++i) {
    if (i == PictureSlot::Screen || i == PictureSlot::Stage) continue;
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
  for (int slot : {PictureSlot::Screen, PictureSlot::Stage}) PictureTable[slot]->image->Fill(0, nullptr);
  DeleteChannel(musicChannel);
  delete voiceChannel;
  voiceChannel = nullptr;
  for (SeChannel*& channel : effectChannels) DeleteChannel(channel);
  *theMouseState = MouseState();
  *theKeyState = KeyState();
  theTextFont->Create(26, FontKind::Mincho);
  plat::CrtRandom::Seed(1);
  std::memset(&theSettings, 0, sizeof theSettings);
  theSettings.textSpeed = 100;  // whole pages at once: the frames go to what follows
  theApp = new App(window, nullptr);
  theScriptEngine = new ScriptEngine(window);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The story is made fresh once before the first input and again at the end of each: an input frees what it made,
  // so that libFuzzer, which checks for leaks again whenever an input allocated more than it freed, seldom does.
  static World world = [] {
    World w;
    FreshStory(theApp->window);
    return w;
  }();
  harness::ProgramHarness& h = *world.h;
  ScriptEngine& engine = *theScriptEngine;
  engine.replayMode = size > 0 && (data[0] & 0x80) != 0;
  engine.skipWaits = size > 0 && (data[0] & 0x40) != 0;
  engine.UseScript("fuzz.s", std::vector<uint8_t>(data, data + size));
  theApp->mode = AppMode::Script;
  // The story modes run by the program's frame (the window's paint left out), the clock moving 60 ms a frame and a
  // click every few frames, until the story leaves for a screen.
  for (int frame = 0; frame < kFrames; ++frame) {
    if (!InTheStory(theApp->mode)) break;
    if (frame % 4 == 3 && theMouseState != nullptr) {
      const auto& at = kClicks[(frame / 4) % std::size(kClicks)];
      theMouseState->x = at[0];
      theMouseState->y = at[1];
      theMouseState->left = 1;
    }
    h.host().clock.Advance(60);
    theApp->RunFrame();
    if (theApp == nullptr || theApp->backlogCount > App::kBacklogMax) __builtin_trap();
  }
  if (!h.Running()) __builtin_trap();
  h.host().dialogs.Clear();
  FreshStory(theApp->window);
  return 0;
}
