// AppMode::TintFade: the stage cross-fades to a copy of itself tinted with a colour, which becomes the stage.
#include "engine/graphics/transition.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

bool ScriptEngine::RunTintFade() {
  using namespace modes;
  if (modeStep == 0) {
    windowShown = 0;
    FullDirty();
    Picture* frame = RemakeSlotAsCopyOf(PictureSlot::BaseFrame, Slot(PictureSlot::Stage));
    const uint32_t strength = tintArgb >> 24;
    if (strength != 0) {
      Picture colour;
      colour.CreateKeyed(800, 600);
      colour.image->Fill(tintArgb & 0x00FFFFFFu, nullptr);
      frame->BlitBlend(&colour, 0, 0, 0x010101u * (255 - strength), 0x010101u * strength, nullptr, nullptr, nullptr);
    }
    level = 0;
    stepStart = NowMs();
    modeStep = 1;
    return true;
  }
  if (modeStep == 1) {
    const StepProgress p = MeasureStep(NowMs() - stepStart, duration);
    if (!p.done && !SkipRequested(*this)) {
      level = static_cast<uint16_t>(p.stored);
      RunTransition(TransitionEffect::CrossFade, Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame),
                    Slot(PictureSlot::Stage), 0, 0, 0, 0, 800, 600, level, 0);
    } else {
      level = 255;
      CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame));
      modeStep = 2;
    }
    return true;
  }
  if (modeStep == 2) {
    // The tinted stage also becomes the clean background that later character changes rebuild from.
    CopyStage(Slot(PictureSlot::Stage), Slot(PictureSlot::BaseFrame));
    CopyStage(Slot(PictureSlot::BackUp), Slot(PictureSlot::BaseFrame));
    DeleteSlot(PictureSlot::BaseFrame);
    modeStep = 3;
    return true;
  }
  if (index < 5) layerActive[index] = 1;  // an index past the five layers switches none on
  return HandBack(*this);
}
