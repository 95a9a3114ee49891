// AppMode::WindowFadeIn: the full-screen text backdrop, with the empty vertical window on it, cross-fades in over
// half a second and becomes the stage.
#include "engine/graphics/transition.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

namespace {

using namespace modes;

// A new keyed 800x600 picture holding a keyed copy of `from` (black where `from` is missing).
Picture* KeyedCopyOf(Picture* from) {
  auto* picture = new Picture();
  picture->CreateKeyedCopy(800, 600, from);
  return picture;
}

}  // namespace

bool ScriptEngine::RunWindowFadeIn() {
  if (modeStep == 0) {
    FullDirty();
    delete EnginePictures.workCopy;
    EnginePictures.workCopy = KeyedCopyOf(Slot(PictureSlot::Screen));
    DeleteSlot(PictureSlot::BaseFrame);
    Picture* target = KeyedCopyOf(EnginePictures.workCopy);
    target->BlitAlpha(EnginePictures.selectBase, 0, 0, nullptr, nullptr, nullptr);
    target->BlitAlpha(EnginePictures.windowComposite, 22, 19, nullptr, nullptr, nullptr);
    Slot(PictureSlot::BaseFrame) = target;
    screenEffect = 0;
    stepStart = NowMs();
    modeStep = 1;
  }
  if (modeStep == 1) {
    const StepProgress p = MeasureStep(NowMs() - stepStart, 500);
    if (p.done || SkipRequested(*this)) {
      level = 255;
      modeStep = 2;
      return true;
    }
    level = static_cast<uint16_t>(p.stored);
    RunTransition(TransitionEffect::CrossFade, Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame),
                  EnginePictures.workCopy, 0, 0, 0, 0, 800, 600, level, 0);
    return true;
  }
  CopyStage(Slot(PictureSlot::Stage), Slot(PictureSlot::BaseFrame));
  CopyStage(Slot(PictureSlot::Screen), Slot(PictureSlot::BaseFrame));
  DeleteSlot(PictureSlot::BaseFrame);
  windowShown = 1;
  return HandBack(*this);
}
