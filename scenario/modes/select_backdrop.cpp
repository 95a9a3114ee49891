// AppMode::SelectBackdrop: the stage goes back to the scene kept before the vertical text, and the stage being built
// gets the translucent backdrop over that scene; the script goes on at once.
#include "scenario/modes/mode_pictures.h"

bool ScriptEngine::RunSelectBackdrop() {
  using namespace modes;
  windowShown = 0;
  // The stage's copy of the kept scene is made in the same pass.
  RemakeSlotAsCopyUnder(PictureSlot::BaseFrame, EnginePictures.workCopy, EnginePictures.selectBase,
                        Slot(PictureSlot::Stage));
  stepStart = NowMs();
  FullDirty();
  return HandBack(*this);
}
