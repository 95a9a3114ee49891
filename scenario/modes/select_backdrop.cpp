// AppMode::SelectBackdrop: the stage goes back to the scene kept before the vertical text, and the stage being built
// gets the translucent backdrop over that scene; the script goes on at once.
#include "scenario/modes/mode_pictures.h"

bool ScriptEngine::RunSelectBackdrop() {
  using namespace modes;
  windowShown = 0;
  CopyStage(Slot(PictureSlot::Stage), EnginePictures.workCopy);
  Picture* target = RemakeSlotAsCopyOf(PictureSlot::BaseFrame, EnginePictures.workCopy);
  target->BlitAlpha(EnginePictures.selectBase, 0, 0, nullptr, nullptr, nullptr);
  stepStart = NowMs();
  FullDirty();
  return HandBack(*this);
}
