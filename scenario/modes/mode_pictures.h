// Small pieces shared by the story's timed modes (and the screens and panels over them): the clock, the whole-stage
// copies between picture entries, the skip test, the whole-screen cross-fade and the hand-back to the interpreter. A
// missing picture draws nothing everywhere here.
#pragma once

#include <cstdint>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"

namespace modes {

inline uint32_t NowMs() {
  plat::Clock* clock = plat::host().clock;
  return clock != nullptr ? clock->NowMs() : 0;
}

inline Picture*& Slot(int index) { return PictureTable[index]; }

// Keyed copy of (x, y, w, h) of src to the same place of dst.
inline void CopyArea(Picture* dst, Picture* src, int x, int y, int w, int h) {
  if (dst == nullptr || src == nullptr || w <= 0 || h <= 0) return;
  BlitKeyedRect(dst, x, y, src, x, y, w, h);
}

// Keyed copy of the stage rectangle (0, 0)-(800, 600).
inline void CopyStage(Picture* dst, Picture* src) { CopyArea(dst, src, 0, 0, 800, 600); }

inline void DeleteSlot(int index) {
  delete PictureTable[index];
  PictureTable[index] = nullptr;
}

// The entry deleted and made again as an 800x600 picture with the green key (its pixels are black).
inline Picture* RemakeSlot(int index) {
  DeleteSlot(index);
  auto* picture = new Picture();
  picture->CreateKeyed(800, 600);
  PictureTable[index] = picture;
  return picture;
}

// The entry made again as a keyed copy of `source` (another entry's picture or none).
inline Picture* RemakeSlotAsCopyOf(int index, Picture* source) {
  DeleteSlot(index);
  auto* picture = new Picture();
  picture->CreateKeyedCopy(800, 600, source);
  PictureTable[index] = picture;
  return picture;
}

// The entry made again as a keyed copy of `source` with `overlay` alpha-blended over the whole of it; `also` (if
// given) gets a keyed copy of the stage rectangle of `source` first, as CopyStage would give it.
inline Picture* RemakeSlotAsCopyUnder(int index, Picture* source, Picture* overlay, Picture* also = nullptr) {
  DeleteSlot(index);
  auto* picture = new Picture();
  picture->CreateKeyedCopyUnder(800, 600, source, overlay, also);
  PictureTable[index] = picture;
  return picture;
}

inline bool CtrlHeld() { return theMouseState != nullptr && theMouseState->ctrl != 0; }

// Ctrl or the skip-waits setting cuts the step short.
inline bool SkipRequested(const ScriptEngine& engine) { return CtrlHeld() || engine.skipWaits != 0; }
// The same for the screens and panels, which may run without a story.
inline bool SkipRequested() { return CtrlHeld() || (theScriptEngine != nullptr && theScriptEngine->skipWaits != 0); }

// The whole screen cross-faded from `from` to `to` over `durationMs`, `elapsed` into it; a skip ends it at once. At
// its end `to` is drawn whole onto the screen, and true.
inline bool CrossFadeStep(Picture* from, Picture* to, uint32_t elapsed, int64_t durationMs) {
  Picture* screen = Slot(PictureSlot::Screen);
  const StepProgress level = MeasureStep(elapsed, durationMs);
  if (!level.done && !SkipRequested()) {
    RunTransition(TransitionEffect::CrossFade, screen, to, from, 0, 0, 0, 0, plat::kScreenWidth, plat::kScreenHeight,
                  level.stored, 0);
    return false;
  }
  if (screen != nullptr && to != nullptr) screen->BlitKeyed(to, 0, 0, nullptr, nullptr, nullptr);
  return true;
}

inline void FullDirty() { theApp->dirtyRect = {0, 0, 800, 600}; }

inline bool HandBack(ScriptEngine& engine) {
  engine.modeStep = 0;
  theApp->mode = AppMode::Script;
  return true;
}

}  // namespace modes
