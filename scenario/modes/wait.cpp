// AppMode::Wait: a plain timed wait while the scene goes on being composed.
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

bool ScriptEngine::RunWait() {
  using namespace modes;
  if (modeStep == 0) {
    modeStep = 1;
    stepStart = NowMs();
    effectDuration = duration;
    windowShown = 0;
    return true;
  }
  if (modeStep == 1) {
    if (MeasureStep(NowMs() - stepStart, effectDuration).done || SkipRequested(*this)) modeStep = 2;
    return true;
  }
  return HandBack(*this);
}
