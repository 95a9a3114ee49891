// AppMode::GameOver: the game-over picture fades in over the screen, holds and fades to black. Ctrl or the
// skip-waits setting runs through it one step a frame.
#include "scenario/modes/sequence_draw.h"

namespace {

using namespace modes;
using namespace seq;

// These are scratch slot entries, freed once the sequence ends.
constexpr int kPicture = 1, kLettering = 2;

}  // namespace

// Step 0 stamps the 72x26 lettering onto the picture at (688,538). Step 1 fades the picture in
// over 2500 ms. Step 2 holds it for 3000 ms and then fills the stage with black. Step 3 fades to
// that black over 3000 ms. Any later step frees both entries and hands back.
bool ScriptEngine::RunGameOver() {
  const bool skip = SkipRequested(*this);
  switch (modeStep) {
    case 0: {
      FullDirty();
      RemakeSlotAsCopyOf(PictureSlot::Stage, Slot(PictureSlot::Screen));
      LoadEntry(kPicture, "system\\g_o_base.bmp");
      LoadEntry(kLettering, "system\\g_o_font.bmp");
      const Rect lettering = Area(0, 0, 72, 26);
      Drawn(Slot(kPicture), Slot(kLettering), 688, 538, &lettering);
      modeStep = 1;
      break;
    }
    case 1: {
      const StepClock clock = Measure(panTime, 2500, 255, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(Slot(PictureSlot::Stage), Slot(kPicture), clock.level);
        return true;
      }
      level = 255;
      ShowOnScreen(Slot(kPicture));
      modeStep = 2;
      break;
    }
    case 2: {
      const StepClock clock = Measure(panTime, 3000, 255, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        return true;
      }
      RemakeFilled(PictureSlot::Stage, 0x000000);
      modeStep = 3;
      break;
    }
    case 3: {
      const StepClock clock = Measure(panTime, 3000, 255, skip);
      if (!clock.over) {
        level = static_cast<uint16_t>(clock.level);
        CrossFadeScreen(Slot(kPicture), Slot(PictureSlot::Stage), clock.level);
        return true;
      }
      ShowOnScreen(Slot(PictureSlot::Stage));
      modeStep = 4;
      break;
    }
    default:
      DeleteSlot(kPicture);
      DeleteSlot(kLettering);
      return HandBack(*this);
  }
  // This is reached only when a step has just changed, so each step's Measure counts from its own
  // start.
  panTime = NowMs();
  return true;
}
