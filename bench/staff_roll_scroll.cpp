// Benchmark: one frame of the staff roll's scroll (the column restored from the background, the credits strip drawn
// over it by its alpha) against one memcpy of the 800x600 frame measured in the same run. Goal: at most 1.
#include <cstdio>
#include <memory>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "screens/staff_roll_screen.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kGoal = 1.0;

using bench::Put;

}  // namespace

int main() {
  auto host = plat::MakeHeadlessHost();
  host->files = plat::MakePosixFiles("/nonexistent-game-dir");
  host->Install();
  Put(PictureSlot::Screen, bench::NoisePicture(kW, kH, 1));
  Put(1, bench::NoisePicture(kW, kH, 2));                                        // the background
  Put(2, bench::NoisePicture(StaffRollScreen::kStripWidth, 1622, 3, 30, true));  // the strip, a third transparent
  theApp = new App(&host->window, nullptr);
  StaffRollScreen roll;
  roll.state = 2;

  const double memcpyNs = bench::MemcpyNs(size_t(kW) * kH * 4);
  // The middle of the scroll, where the strip covers the whole column: the most a frame draws.
  const uint32_t now = host->clock.NowMs();
  const double frameNs = bench::Time(
      [&] {
        roll.stateStart = now - 50000;
        roll.Update(nullptr);
      },
      200);
  const double ratio = frameNs / memcpyNs;
  std::printf("memcpy of the 800x600 frame: %.0f us\n", memcpyNs / 1000);
  std::printf("staff roll scroll frame (160 x 600 column and strip): %.1f us, %.2f memcpy's (goal: at most %.1f)%s\n",
              frameNs / 1000, ratio, kGoal, ratio <= kGoal ? "" : "  over goal");
  delete theApp;
  theApp = nullptr;
  return ratio <= kGoal ? 0 : 1;
}
