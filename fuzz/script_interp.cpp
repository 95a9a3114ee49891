// Fuzz target: the script interpreter over random stored scripts, for a bounded number of frames per input.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/resource/resource_paths.h"
#include "engine/shell/app.h"
#include "engine/shell/settings.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_asm.h"
#include "scenario/script_engine.h"

namespace {

constexpr int kFrames = 3000;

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
