// AppMode::Transition: the numbered screen transition from the shown stage to the stage being built.
#include <cstdio>
#include <string>

#include "engine/graphics/transition.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

namespace {

// The mask file of a mask-wipe code, or empty for every other code.
std::string MaskFileFor(uint8_t code) {
  int number = 0;
  if (code >= 40 && code <= 59) number = code - 39;
  if (code == 69) number = 30;
  if (code == 70) number = 31;
  if (number == 0) return {};
  char name[32];
  std::snprintf(name, sizeof name, "bmp\\mask%02d.bmp", number);
  return name;
}

}  // namespace

bool ScriptEngine::RunTransitionEffect(uint8_t code, int32_t durationMs) {
  using namespace modes;
  if (modeStep == 0) {
    windowShown = 0;
    effectDuration = durationMs;
    effectType = code;
    FullDirty();
    CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::Stage));
    if (const std::string mask = MaskFileFor(code); !mask.empty()) {
      delete TransitionMask;
      TransitionMask = new Picture();
      TransitionMask->Load(mask, 0);  // a missing mask leaves an empty picture: the wipe draws nothing
    }
    stepStart = NowMs();
    transitionDrawn = false;
    modeStep = 1;
  }
  if (modeStep == 1) {
    const StepProgress p = MeasureStep(NowMs() - stepStart, effectDuration);
    if (!p.done && !SkipRequested(*this)) {
      level = static_cast<uint16_t>(p.stored);
      RunTransition(static_cast<TransitionEffect>(effectType), Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame),
                    Slot(PictureSlot::Stage), 0, 0, 0, 0, 800, 600, level, 0);
      transitionDrawn = true;
    } else {
      level = 255;
      modeStep = 2;
    }
    return true;
  }
  if (modeStep == 2) {
    const auto effect = static_cast<TransitionEffect>(effectType);
    if (effect == TransitionEffect::MosaicGrow) {
      // The mosaic stays only on the screen.
    } else if ((effect == TransitionEffect::RowJitterOut || effect == TransitionEffect::ZoomInFade) &&
               transitionDrawn) {
      CopyStage(Slot(PictureSlot::Stage), Slot(PictureSlot::Screen));  // the last frame drawn stays the stage
    } else {
      // Every other code, and codes 2 and 34 skipped before they drew: without a drawn frame the screen still holds
      // the old stage, so skipping would show another story than playing.
      delete TransitionMask;
      TransitionMask = nullptr;
      CopyStage(Slot(PictureSlot::Stage), Slot(PictureSlot::BaseFrame));
      CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame));
    }
    DeleteSlot(PictureSlot::BaseFrame);
    modeStep = 3;
    return true;
  }
  return HandBack(*this);
}
