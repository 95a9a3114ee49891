// The staff roll: the ending music once, the staff-roll background, 100 s of credits scrolling up through the
// middle of the screen, the music and the picture faded to black, back to the script. Once one of the first two
// endings has been seen, a right click or Ctrl skips it.
#pragma once

#include <cstdint>

#include "screens/screen.h"

class StaffRollScreen final : public Screen {
 public:
  StaffRollScreen() = default;
  void Update(plat::Window* window) override;
  // The roll's music, decoded ahead (the ending movie's screen asks while it plays).
  static void PredictMusic();

  uint32_t stateStart = 0;  // when the current step began
  uint32_t elapsed = 0;     // ms of the scroll and the last wait, at most their ends

  // Timing of the steps, in ms, and the scroll's length in pixels.
  static constexpr uint32_t kPauseMs = 1500, kSecondPauseMs = 500, kFadeInMs = 1000, kScrollMs = 100000,
                            kLastWaitMs = 3500, kFadeOutMs = 3000;
  static constexpr int kScrollEnd = 2222;  // the strip's 1622 rows plus the 600 of the screen
  static constexpr int kStripRows = 1622, kStripLeft = 320, kStripWidth = 160;

 private:
  void Start();
  void Scroll();
  void WaitEnd();
  void FadeToBlack();
  void Abort();
  void Restart();
};
