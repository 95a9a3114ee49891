// Page rules shared by the horizontal window and the vertical text: completion, advance, the page's sounds, hiding.
#pragma once

#include <cstdint>

class ScriptEngine;

namespace msgpage {

bool LeftClick();
bool RightClick();
bool SpaceKey();
bool CtrlHeld();
void ClearInputs();  // left, right and Space

// Step 0: a "♯" line becomes the next page's speaker and hands back to the script at once.
bool TakeSpeakerLine(ScriptEngine& engine, const char* text);
// The voice and the story's effect slot stopped and deleted.
void StopPageSounds();
// A right click during a scene replay: asks whether to stop it; on Ok the page's sounds and the ambient loop stop
// and the scene list comes back. The right click is taken either way.
void AskToStopReplay(ScriptEngine& engine);
// The page is complete: step 3, the click-wait mark restarted.
void CompletePage(ScriptEngine& engine, bool clearLeft, bool takeEndTime);
// Step 3's advance rules 3-5 (a click, a skip, auto); true when the page was advanced.
bool TryAdvance(ScriptEngine& engine);
// Step 4: the typing delay has passed (or a click or Ctrl hurries it).
void TypingDelay(ScriptEngine& engine);

}  // namespace msgpage
