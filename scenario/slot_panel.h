// The confirmation panel that a slot click on the save and load screens and the two quick panels open: the screen
// darkens, the panel slides in with a small thumbnail and a date block, its buttons (and the comment field of the
// save panels) are hovered and pressed, and the pressed button glows while the panel sinks away. Each step is one
// frame of its user's state machine; the user keeps the state, the hovered button and the step's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/geometry.h"
#include "platform/text_prompt.h"
#include "scenario/save_slots.h"

class Picture;
class ScriptEngine;

namespace slots {

// What differs between the panels' users.
struct PanelStyle {
  uint8_t elements;  // 2: the two buttons; 3: the two buttons and the comment field
  int buttonX;       // button b (1, 2) covers (buttonX + 107 b, 346) to (buttonX + 107 b + 107, 392)
  int cellX;         // its highlight cells at (cellX + 107 (b - 1), 236), its glows at (cellX + 107 (b - 1), 190)
};
inline constexpr PanelStyle kSavePanel{3, 188, 214};  // save screen and quick save: save, cancel, the field
inline constexpr PanelStyle kLoadPanel{2, 187, 0};    // load screen: Yes, No
inline constexpr PanelStyle kQuickLoadPanel{2, 188, 0};

// The panel's elements in place: save or Yes, cancel or No, the comment field.
inline constexpr plat::Rect kPanelRects[3] = {{303, 356, 382, 384}, {418, 356, 497, 384}, {225, 324, 577, 344}};
// The cursor glide's end, on the first button.
inline constexpr int16_t kPanelGlideTarget[2] = {348, 369};
inline constexpr uint32_t kDarkenMs = 300, kSlideMs = 300, kPressMs = 400, kCloseMs = 300, kLoadFadeMs = 800;

// Entries 26 (the screen as it is), 27 (darkened), 29 (a clean copy of 27) and 28 (the panel: the quick-slot one or
// the normal one of entry 25); 34 too (a clean copy of the panel) for the save panels.
void SetUpPanel(bool quickSlotPanel, bool cleanPanelCopy);
// The quick save panel's copy of slot 00, faulted in ahead of its first panel (PrefaultShown; for a worker).
void PrefaultQuickSavePanel();
// The comment drawn into the panel (entry 28) at the comment field's place.
void DrawPanelComment(const char* field, size_t fieldSize);

// The steps; each returns true in the frame it ends. `elapsed` is the time since the step began.
bool DarkenStep(uint32_t elapsed);
bool SlideInStep(uint32_t elapsed, const SlotDate& date);
bool PressStep(const PanelStyle& style, int button, uint32_t elapsed, const SlotDate& date);
// The closing fade back to the screen the panel found; at its end entries 26-29 and 34 are freed.
bool CloseStep(uint32_t elapsed);

// The element under (x, y): 1 and 2 the buttons, 3 the comment field where there is one, 0 none.
int PanelElementAt(const PanelStyle& style, int x, int y);
// The previous element's highlight erased from entry 27, the new one's drawn.
void ShowPanelHover(const PanelStyle& style, int previous, int current);
// One frame of a panel's run: `button` follows the pointer (its hover drawn), then a click on an element or a right
// click. Returns the element clicked (the comment field included), or -1 for a right click, or 0.
int RunPanelFrame(const PanelStyle& style, uint8_t& button);

// The comment dialog over `buffer` (the text it opens on; on Ok the typed text, at most 50 bytes, zero-filled).
plat::PromptResult RunCommentDialog(char (&buffer)[256]);
// After Ok: the field cleared from entry 34 and `text` drawn, into entry 27 and onto the screen.
void ShowNewComment(const char* text, size_t size);
// A comment field of a record copied into a 256-byte buffer: at most 255 bytes and the zero.
void CopyComment(char (&to)[256], const char* field, size_t fieldSize);

// The date block of a save made now: the story's save date and day.
SlotDate StoryDate(const ScriptEngine& engine);
// Entries 10-63 freed, as the slot screens and the quick panels do when they leave.
void FreeScreenEntries();
// The story's text font again (26, vertical for a vertical window), as a panel or screen over the story leaves.
void RestoreStoryFont(const ScriptEngine& engine);

}  // namespace slots

// The date block of slot 00 as the QuickLoad icon last read it (QuickLoadBuffer).
void DrawQuickLoadDate(Picture* to, int x, int y, int64_t level);
