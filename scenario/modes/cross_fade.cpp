// AppMode::CrossFade: the shown stage cross-fades to the stage being built (after a character was drawn on it).
#include "engine/graphics/transition.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

// Each call runs one frame: step 0 builds a fresh work copy from the base frame, step 1 blends
// from that copy to the stage at the measured level, step 2 stores the stage as the new base
// frame, and every later step hands back.
bool ScriptEngine::RunCrossFade() {
  using namespace modes;
  if (modeStep == 0) {
    windowShown = 0;
    FullDirty();
    delete EnginePictures.workCopy;
    EnginePictures.workCopy = new Picture();
    EnginePictures.workCopy->CreateKeyed(800, 600);
    CopyStage(EnginePictures.workCopy, Slot(PictureSlot::BaseFrame));
    // The message window disappears at once.
    if (Picture* skin = EnginePictures.windowSkin)
      CopyArea(Slot(PictureSlot::Screen), EnginePictures.workCopy, 9, 429, skin->Width(), skin->Height());
    stepStart = NowMs();
    modeStep = 1;
  }
  if (modeStep == 1) {
    const StepProgress p = MeasureStep(NowMs() - stepStart, duration);
    // A skip or the end of the time sets level 255 but draws nothing; step 2 runs on the next
    // call.
    if (p.done || SkipRequested(*this)) {
      level = 255;
      modeStep = 2;
    } else {
      level = static_cast<uint16_t>(p.stored);
      RunTransition(TransitionEffect::CrossFade, Slot(PictureSlot::Screen), EnginePictures.workCopy,
                    Slot(PictureSlot::Stage), 0, 0, 0, 0, 800, 600, level, 0);
    }
    return true;
  }
  if (modeStep == 2) {
    CopyStage(Slot(PictureSlot::Stage), Slot(PictureSlot::BaseFrame));
    CopyStage(Slot(PictureSlot::Screen), EnginePictures.workCopy);
    modeStep = 3;
    return true;
  }
  return HandBack(*this);
}
