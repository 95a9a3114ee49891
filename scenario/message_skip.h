// When the story passes over a page or its sounds: Ctrl, skip mode and the read flags.
#pragma once

class ScriptEngine;

namespace msgskip {

// The page is being skipped: Ctrl held or skip mode on, and the message read before or every message skipped.
bool PageSkipped(const ScriptEngine& engine);
// A story sound effect is held back: Ctrl with skip mode 0; Ctrl on a read message otherwise; effects switched off.
bool EffectHeld(const ScriptEngine& engine);
// Skipped with Ctrl on every message, or with skip mode on a read message: a second line break in a row is eaten too.
bool SkipEatsBlankLine(const ScriptEngine& engine);

}  // namespace msgskip
