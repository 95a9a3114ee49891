// Fuzz target: the script interpreter over random stored scripts, for a bounded number of frames per input.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"

namespace {

constexpr int kFrames = 3000;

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

// One game directory with a script that op LoadScript can chain to, and the engine objects, made once.
struct World {
  std::unique_ptr<plat::HeadlessHost> host;
  World() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("mv-fuzz-script-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "script");
    auto chained = scriptasm::Assemble("SetVar var=5 value=1\nMessage text=\"x\"\nEndScript\n", nullptr);
    const auto stored = scriptasm::Complement(*chained);
    FILE* f = std::fopen((dir / "script" / "a.s").c_str(), "wb");
    if (f) {
      std::fwrite(stored.data(), 1, stored.size(), f);
      std::fclose(f);
    }
    // Pictures the stage and layer commands load, so that they reach their drawing: a background, a 32-bit layer,
    // a body in the sprite table with its face sheet, and the band of the day background.
    for (const char* d : {"bmp", "chara", "system"}) std::filesystem::create_directories(dir / d);
    WriteBmp(dir / "bmp" / "bg.bmp", 800, 600, 24);
    WriteBmp(dir / "bmp" / "ov.bmp", 64, 48, 32);
    WriteBmp(dir / "chara" / "kad100a.bmp", 300, 600, 32);
    WriteBmp(dir / "chara" / "kad100af.bmp", 590, 196, 32);
    WriteBmp(dir / "system" / "obi.bmp", 800, 64, 32);
    WriteBmp(dir / "system" / "snow.bmp", 16, 16, 32);
    host = plat::MakeHeadlessHost();
    host->files = plat::MakePosixFiles(dir.string());
    host->dialogs.quiet = true;
    host->Install();
    theApp = new App(&host->window, nullptr);
    theScriptEngine = new ScriptEngine(&host->window);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  ScriptEngine& engine = *theScriptEngine;
  std::memset(&theSettings, 0, sizeof theSettings);
  world.host->dialogs.Clear();
  theApp->backlogCount = 0;
  engine.replayMode = size > 0 && (data[0] & 0x80) != 0;
  engine.UseScript("fuzz.s", std::vector<uint8_t>(data, data + size));
  theApp->mode = AppMode::Script;
  for (int frame = 0; frame < kFrames; ++frame) {
    switch (theApp->mode) {
      case AppMode::Script: {
        const uint8_t* before = engine.programCounter;
        engine.Step();
        // An invalid opcode shows its box on every frame without moving: nothing new happens after the first.
        if (theApp->mode == AppMode::Script && engine.programCounter == before) return 0;
        break;
      }
      case AppMode::Message:
        // The message window's count of the page it takes up.
        theApp->backlogCount += 1;
        theApp->mode = AppMode::Script;
        break;
      case AppMode::Title:
      case AppMode::SceneReplay:
        return 0;
      default:
        // Every other mode hands back to the script, as a finished wait does.
        theApp->mode = AppMode::Script;
        break;
    }
    if (theApp->backlogCount > App::kBacklogMax) __builtin_trap();
  }
  return 0;
}
