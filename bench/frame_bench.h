// The program's frames on the headless host for the frame benchmarks: no game files (the screens' own pictures are
// replaced by random ones), the stage and the screen random, the app, the story engine and the mouse made; and the
// table of frame times as ratios to one memcpy of the 800x600 frame measured in the same run.
#pragma once

#include <cstdio>
#include <memory>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_engine.h"

namespace bench {

inline constexpr int kFrameW = 800, kFrameH = 600;

// The host installed and the program's objects made. `quietDialogs`: a box about a missing file is not printed.
inline std::unique_ptr<plat::HeadlessHost> StartProgram(bool quietDialogs = false) {
  auto host = plat::MakeHeadlessHost();
  host->files = plat::MakePosixFiles("/nonexistent-game-dir");
  host->dialogs.quiet = quietDialogs;
  host->Install();
  for (int slot : {PictureSlot::Stage, PictureSlot::Screen}) {
    Put(slot, NoisePicture(kFrameW, kFrameH, 10 + slot));
  }
  theApp = new App(&host->window, nullptr);
  theScriptEngine = new ScriptEngine(&host->window);
  theMouseState = new MouseState();
  EnsureTransitionTables();
  return host;
}

// Entries 0 to lastEntry freed and the program's objects deleted.
inline void EndProgram(int lastEntry) {
  for (int i = 0; i <= lastEntry; ++i) Put(i, nullptr);
  delete theMouseState;
  theMouseState = nullptr;
  delete theApp;  // deletes the story engine too
  theApp = nullptr;
}

// Rows of frame name, time as a ratio to the memcpy baseline, and goal; `met` while every row is within its goal.
class FrameTable {
 public:
  explicit FrameTable(int nameWidth) : nameWidth_(nameWidth), memcpyNs_(MemcpyNs(size_t(kFrameW) * kFrameH * 4)) {
    std::printf("memcpy of the 800x600 frame: %.0f us\n", memcpyNs_ / 1000);
    std::printf("%-*s %9s %6s\n", nameWidth_, "frame", "x memcpy", "goal");
  }

  void Row(const char* name, double frameNs, double goal) {
    const double ratio = frameNs / memcpyNs_;
    met = met && ratio <= goal;
    std::printf("%-*s %9.3f %6.2f%s\n", nameWidth_, name, ratio, goal, ratio <= goal ? "" : "  over goal");
  }

  bool met = true;

 private:
  int nameWidth_;
  double memcpyNs_;
};

}  // namespace bench
