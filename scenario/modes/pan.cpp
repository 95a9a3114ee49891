// AppMode::Pan: an 800x600 window moving over a large picture, eased and blended.
#include "engine/graphics/transition.h"
#include "scenario/easing.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

namespace {

using namespace modes;

// The window of the panned picture at (x, y) drawn by the blend at the level.
void DrawPanFrame(Picture* picture, uint8_t blend, int x, int y, int level) {
  Picture* screen = Slot(PictureSlot::Screen);
  Picture* stage = Slot(PictureSlot::Stage);
  switch (blend) {
    case 0:
      if (screen != nullptr && picture != nullptr) BlitKeyedRect(screen, 0, 0, picture, x, y, 800, 600);
      break;
    case 1:
      RunTransition(TransitionEffect::TableFade, screen, picture, stage, 0, 0, x, y, 800, 600, level, 0);
      break;
    case 2:
      RunTransition(TransitionEffect::TableFade, screen, picture, stage, 0, 0, x, y, 800, 600, 255 - level, 0);
      break;
    case 3:
      RunTransition(TransitionEffect::TableFade, screen, picture, nullptr, 0, 0, x, y, 800, 600, 255 - level, 0);
      break;
    default:
      break;
  }
}

}  // namespace

bool ScriptEngine::RunPan() {
  // Entries past the table name no picture; Stage and Screen live with the window and are never deleted here.
  const bool inTable = index < kPictureTableSize;
  Picture* picture = inTable ? Slot(index) : nullptr;
  if (modeStep == 0) {
    windowShown = 0;
    FullDirty();
    stepStart = NowMs();
    modeStep = 1;
  }
  if (modeStep == 1) {
    const uint32_t e = NowMs() - stepStart;
    const StepProgress p = MeasureStep(e, panTime);
    if (p.done || SkipRequested(*this)) {
      level = 255;
      modeStep = 2;
      return true;
    }
    level = static_cast<uint16_t>(p.stored);
    const int32_t t = EaseAngle(e, panTime);
    // Easings above 4 draw nothing; the logarithmic easings draw nothing at angle 0.
    if (type > 4 || (t == 0 && (type == 3 || type == 4)) || !inTable) return true;
    const int x = EaseValue(type, panFrom[0], panTo[0], e, panTime);
    const int y = EaseValue(type, panFrom[1], panTo[1], e, panTime);
    DrawPanFrame(picture, panBlend, x, y, level);
    return true;
  }
  if (modeStep == 2) {
    if (inTable) {
      Picture* screen = Slot(PictureSlot::Screen);
      Picture* stage = Slot(PictureSlot::Stage);
      if (panBlend == 2) {
        CopyStage(screen, stage);
      } else if (panBlend == 3) {
        CopyStage(stage, screen);
      } else if (picture != nullptr) {
        if (screen != nullptr) BlitKeyedRect(screen, 0, 0, picture, panTo[0], panTo[1], 800, 600);
        if (stage != nullptr) BlitKeyedRect(stage, 0, 0, picture, panTo[0], panTo[1], 800, 600);
      }
      if (index != PictureSlot::Stage && index != PictureSlot::Screen) DeleteSlot(index);
    }
    modeStep = 3;
    return true;
  }
  return HandBack(*this);
}
