// Benchmark: whole frames (the screen's Update and App::Redraw) of the logos, the logo's cross-fade to the warning,
// the title's fade-in and its menu with the hover glow growing, as ratios to one memcpy of the 800x600 frame measured
// in the same run. Goal: each at most 3x, the menu at most 1x, so that waiting on the title costs little.
#include <cstdio>

#include "bench/frame_bench.h"
#include "screens/logo_screen.h"
#include "screens/title_screen.h"

namespace {

using bench::Put;
constexpr int kW = bench::kFrameW, kH = bench::kFrameH;
constexpr double kFrameGoal = 3.0, kMenuGoal = 1.0;

}  // namespace

int main() {
  auto host = bench::StartProgram();
  bench::FrameTable table(34);
  const uint32_t start = host->clock.NowMs();
  // The frame's 1 ms sleep moves the manual clock: each timed frame puts it back.
  auto frameAt = [&](Screen& screen, uint32_t ms) {
    return bench::Time([&] {
      host->clock.Set(ms);
      screen.Update(&host->window);
      theApp->Redraw();
    });
  };

  // The logo screen with noise pictures of the files' sizes (alpha ones for the logos and the text).
  theApp->mode = AppMode::Logo;
  LogoScreen logo;
  host->clock.Set(start);
  logo.Update(&host->window);  // state 0: entries made (the files are missing), then replaced
  Put(0, bench::NoisePicture(kW, kH, 1));
  Put(1, bench::NoisePicture(kW, kH, 2));
  Put(2, bench::NoisePicture(420, 204, 3, 0, true));
  Put(3, bench::NoisePicture(kW, kH, 4));
  Put(5, bench::NoisePicture(330, 220, 5, 0, true));
  Put(6, bench::NoisePicture(590, 560, 6, 0, true));
  table.Row("Logos (both fading in, sliding)", frameAt(logo, start + 2500), kFrameGoal);
  logo.logosDone = 1;
  logo.stateStart = start;
  table.Row("Logo cross-fade to the warning", frameAt(logo, start + 2500), kFrameGoal);

  // The title with its background and item strip, fading in and then on its menu.
  theApp->mode = AppMode::Title;
  TitleScreen title;
  Put(0, bench::NoisePicture(kW, kH, 7));
  Put(1, bench::NoisePicture(kW, kH, 8));
  Put(2, bench::NoisePicture(506, 355, 9, 30, true));
  title.state = 1;
  title.stateStart = start;
  table.Row("Title fade-in", frameAt(title, start + 500), kFrameGoal);
  title.state = 2;
  theMouseState->x = 400;
  theMouseState->y = 430;  // item 2
  host->clock.Set(start);
  title.Update(&host->window);  // the glow starts here
  table.Row("Title menu, glow growing", frameAt(title, start + 150), kMenuGoal);

  std::printf("%s: every frame within %.0fx memcpy, the menu within %.0fx\n", table.met ? "met" : "NOT met", kFrameGoal,
              kMenuGoal);
  bench::EndProgram(6);
  return 0;
}
