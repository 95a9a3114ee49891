// The title screen, the place between games: on opening it resets the running game, saves the settings and plays the
// title music; then it offers five items (start, load, settings, extras, quit). Extras stay locked until an ending has
// been seen; after the third ending the title has its own art and music and no snow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

class Picture;
#include "screens/screen.h"

class TitleScreen final : public Screen {
 public:
  TitleScreen();
  void Update(plat::Window* window) override;

  // The pictures the title opens on, for the picture cache while the logos play.
  static std::vector<std::string> PicturesToCome();
  static std::vector<std::string> PicturesOfBothVariants();  // the normal and the ending variant's
  static const char* Music();                                // in the variant the settings choose now
  // The music the title will start, decoded ahead: the variant of now, or both (music off: nothing).
  static void PredictMusic(bool bothVariants);

  // The items as the menu numbers them.
  static constexpr uint8_t kStart = 1, kLoad = 2, kSettings = 3, kExtras = 4, kQuit = 5;

  uint8_t endingsSeen = 0;  // the eight ending bytes summed in one byte when the screen opens; 0 locks extras
  // `state` (the base's): 0 open, 1 fade-in, 2 menu, 6 flash of the chosen item, 3 and 4 the leave sequence of
  // start and quit, 5 act, 10 quitting.
  uint32_t stateStart = 0;
  uint32_t elapsed = 0;
  uint8_t hoveredItem = 0;   // 0 none, 1-5
  uint8_t previousItem = 0;  // hoveredItem of the previous frame
  plat::Rect itemRects[5];

 private:
  void Open();
  void FadeIn();
  void Run(plat::Window* window);
  void FlashSelection();
  void ShowTitlePicture();
  void FadeToWhite();
  void Act(plat::Window* window);

  // Every item's label but `except`, the locked extras greyed.
  void DrawLabels(Picture* target, uint8_t except) const;
  bool Locked(uint8_t item) const { return item == kExtras && endingsSeen == 0; }
  uint8_t ItemAbove(uint8_t item) const;
  uint8_t ItemBelow(uint8_t item) const;
};

// The hover glow: 0 none, 1 growing, 2 steady; and when it began.
extern uint8_t titleGlowPhase;
extern uint32_t titleGlowStart;
