// The story's skip tests, shared by the sound commands and the message window's "#b" and "#v" tags.
#pragma once

#include <cstdint>

// What the tests look at: Ctrl held, the skip mode of the system icons, the current message read before, and the
// skip setting (0 read messages only, 1 all).
struct SkipState {
  bool ctrl = false;
  bool skipOn = false;
  bool read = false;
  uint8_t skipMode = 0;
};

class ScriptEngine;

// The state now: MouseState::ctrl, ScriptEngine::skipOn, MessageRead(messageId) of the settings, skipMode. Missing
// objects count as not set.
SkipState CurrentSkipState();
// The same for a given engine (the text windows pass their own).
SkipState SkipStateOf(const ScriptEngine& engine);

// A page is skipped: Ctrl or skip mode, and the message read before or every message skipped.
bool PageSkipped(const SkipState& s);
// A voice (op PlayVoice, "#v") stays silent: its page is skipped, or voices are switched off.
bool VoiceSilenced(const SkipState& s, bool voiceOff);
// A story effect (op PlaySe, "#b") is passed over: Ctrl the other way round from a page, alone with skip setting 0,
// only on a read message with any other setting. Skip mode alone does not count.
bool EffectSkipped(const SkipState& s);
// A skipped page also eats a second line break in a row: Ctrl with every message skipped, or skip mode on a read
// message.
bool SkipEatsBlankLine(const SkipState& s);
// The ambient fade-in (op PlaySeFadeIn) starts at once: Ctrl held on a page that Ctrl would skip.
bool CtrlSkipsPage(const SkipState& s);
