// The skip tests over the settings, the mouse state and the engine.
#include "scenario/skip_rules.h"

#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "scenario/script_engine.h"

// When an engine exists, its own state is taken whole. Without one, skipOn and read stay false, so
// a page skips only with Ctrl held and skip setting 1, and an effect only with Ctrl held and
// setting 0.
SkipState CurrentSkipState() {
  if (theScriptEngine != nullptr) return SkipStateOf(*theScriptEngine);
  SkipState s;
  s.ctrl = theMouseState != nullptr && theMouseState->ctrl != 0;
  s.skipMode = theSettings.skipMode;
  return s;
}

SkipState SkipStateOf(const ScriptEngine& engine) {
  SkipState s;
  s.ctrl = theMouseState != nullptr && theMouseState->ctrl != 0;
  s.skipOn = engine.skipOn != 0;
  s.read = MessageRead(engine.messageId);
  s.skipMode = theSettings.skipMode;
  return s;
}

// Example: skip mode on, skip setting 0 and an unread message give false, because the second half
// needs read or setting 1.
bool PageSkipped(const SkipState& s) { return (s.ctrl || s.skipOn) && (s.read || s.skipMode == 1); }

bool VoiceSilenced(const SkipState& s, bool voiceOff) { return voiceOff || PageSkipped(s); }

bool EffectSkipped(const SkipState& s) { return s.ctrl && (s.skipMode == 0 || s.read); }

// Example: Ctrl held on a read message with setting 0 gives false here, yet CtrlSkipsPage gives
// true.
bool SkipEatsBlankLine(const SkipState& s) { return (s.ctrl && s.skipMode == 1) || (s.skipOn && s.read); }

bool CtrlSkipsPage(const SkipState& s) { return s.ctrl && (s.read || s.skipMode == 1); }
