// The logo screen, the first mode of the program: two logos for ten seconds, a cross-fade to the warning background,
// the warning text faded in, held and out, then the title. From the warning on the flat snow falls over it; a click,
// Ctrl or the skip-waits option ends it at once.
#pragma once

#include <cstdint>

#include "screens/screen.h"

class LogoScreen final : public Screen {
 public:
  LogoScreen();
  void Update(plat::Window* window) override;

  // `state` (the base's) runs 0-5: load, logos and cross-fade, warning in, held, out, finish.
  uint8_t logosDone = 0;  // 1 once the logos' last frame is laid into entry 0; also lets the snow fall
  uint32_t stateStart = 0;
  uint32_t elapsed = 0;

 private:
  void LoadPictures();
  void ShowLogos();
  void ShowWarning();
  void HoldWarning();
  void HideWarning();
  void Finish();
};
