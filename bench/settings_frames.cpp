// The settings screen's heaviest frames against one memcpy of the 800x600 frame in the same run: composing the main
// page and the voice page with their pictures already loaded, and a frame of a drag on the text-speed slider, which
// also runs the speed preview.
#include <cstdio>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_engine.h"
#include "screens/settings_screen.h"

namespace {

constexpr auto& Put = bench::PutNoise;

}  // namespace

int main() {
  auto host = plat::MakeHeadlessHost();
  host->dialogs.quiet = true;
  host->files = plat::MakePosixFiles("/nonexistent");
  host->Install();
  theApp = new App(nullptr, nullptr);
  theMouseState = new MouseState();
  ResetSettings();
  Put(PictureSlot::Screen, 800, 600, 1, false);
  const double frame = bench::MemcpyNs(800 * 600 * 4);
  std::printf("memcpy of an 800x600 frame: %.1f us\n", frame / 1000);

  SettingsScreen screen;
  Put(SettingsScreen::kBase, 800, 600, 2, true);
  Put(SettingsScreen::kPanels, 1968, 163, 3, true);
  Put(SettingsScreen::kParts, 296, 386, 4, true);
  Put(SettingsScreen::kDigits, 100, 12, 5, true);
  Put(SettingsScreen::kVoiceBase, 780, 500, 6, true);
  Put(SettingsScreen::kVoiceDigits, 80, 9, 7, true);

  const double main = bench::Time([&] { screen.ComposePage(); }, 10, 7);
  std::printf("settings page composed (state 0): %.1f us = %.2f x the frame copy (goal at most 16)\n", main / 1000,
              main / frame);
  const double voice = bench::Time([&] { screen.ComposeVoicePage(); }, 10, 7);
  std::printf("voice page composed (state 10): %.1f us = %.2f x the frame copy (goal at most 10)\n", voice / 1000,
              voice / frame);

  // A drag across slider 3: the pointer moves every frame, the band, knob and preview are redrawn.
  screen.state = 3;
  screen.hoveredControl = screen.previousControl = 3;
  theMouseState->y = 318;
  theMouseState->left = 1;
  int x = 100;
  const double drag = bench::Time(
      [&] {
        x = x == 250 ? 100 : x + 1;
        theMouseState->x = x;
        theMouseState->left = 1;
        host->clock.Advance(17);
        screen.Update(nullptr);
      },
      200, 7);
  std::printf("slider drag frame with the speed preview: %.2f us = %.3f x the frame copy (goal at most 0.5)\n",
              drag / 1000, drag / frame);
  DeleteEffectSlot(3);
  return 0;
}
