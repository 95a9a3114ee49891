// Skip rules of the story's text and its sounds.
#include "scenario/message_skip.h"

#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "scenario/script_engine.h"

namespace msgskip {
namespace {

// With no mouse state, Ctrl counts as released.
bool CtrlHeld() { return theMouseState != nullptr && theMouseState->ctrl != 0; }

}  // namespace

bool PageSkipped(const ScriptEngine& engine) {
  // Skip mode 1 lets an unread message be skipped as well.
  return (CtrlHeld() || engine.skipOn != 0) && (MessageRead(engine.messageId) || theSettings.skipMode == 1);
}

bool EffectHeld(const ScriptEngine& engine) {
  // Effects switched off are held back whatever Ctrl and the skip mode say.
  if (theSettings.seOff != 0) return true;
  if (!CtrlHeld()) return false;
  return theSettings.skipMode == 0 || MessageRead(engine.messageId);
}

bool SkipEatsBlankLine(const ScriptEngine& engine) {
  // Ctrl eats the blank line only under skip mode 1; skip on needs a read message.
  return (CtrlHeld() && theSettings.skipMode == 1) || (engine.skipOn != 0 && MessageRead(engine.messageId));
}

}  // namespace msgskip
