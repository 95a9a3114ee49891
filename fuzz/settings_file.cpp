// Fuzz target: save\Config.dat as the program reads it (LoadSettings at window creation) and one frame of the
// settings screen drawn from the block it left, on the real program over a game folder without pictures.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/graphics/row_split.h"
#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "harness/program_harness.h"
#include "scenario/script_engine.h"

namespace {

struct World {
  std::unique_ptr<harness::ProgramHarness> h = std::make_unique<harness::ProgramHarness>();
  std::filesystem::path config;
  World() {
    // The pixel work on this thread: two fuzzers share CI's two cores, and a split would wait for a helper put aside
    // by the other one. The bands are compared with one call by the graphics tests.
    gfx::SetSingleThread(true);
    h->host().dialogs.quiet = true;
    if (h->Start() != StartResult::Running) __builtin_trap();
    config = h->GameDir() / "save" / "Config.dat";
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  {
    std::ofstream out(world.config, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // As window creation reads it.
  if (LoadSettings() && theScriptEngine != nullptr) {
    theScriptEngine->skipWaits = theSettings.skipWaits;
    theScriptEngine->autoOn = theSettings.autoMode;
  }
  // Its opening frame and one more, by the program's frame (the window's paint left out).
  theApp->mode = AppMode::Settings;
  for (int frame = 0; frame < 2; ++frame) {
    world.h->host().clock.Advance(16);
    theApp->RunFrame();
  }
  if (theApp == nullptr || !world.h->Running()) __builtin_trap();
  // Away to a mode without a screen: the settings screen is released, the next input opens a fresh one. The boxes
  // it recorded go too and the pool's work is finished: an input that keeps allocations past its end is run again by
  // libFuzzer for a leak check, and the records grew by two boxes an input.
  theApp->mode = AppMode::Unused7;
  theApp->ReleaseOtherScenes();
  world.h->host().dialogs.Clear();
  res::WorkerPool::Shared().WaitIdle();
  return 0;
}
