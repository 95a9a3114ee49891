// The page of ten save slots that the save and load screens share: the fade into the page, hover by pointer and
// keys, page changes with their cross-fade, and the fade back to the game. What differs between the two screens is
// the table SlotPageStyle; each screen adds its slot click, its panel's action and its close.
#pragma once

#include <cstdint>

#include "engine/runtime/settings.h"
#include "platform/geometry.h"
#include "scenario/save_slots.h"
#include "scenario/slot_panel.h"
#include "screens/screen.h"

// What differs between the save and the load screen.
struct SlotPageStyle {
  const char* baseFile;       // the page's base picture
  const char* panelFile;      // the panels' sheet
  bool restoreFromCleanPage;  // hover restores a thumbnail area from the clean page and the frame's own part (load)
  int lastPageHighlightY;     // y of page 6's button highlight
  bool hoverSoundFilledOnly;  // the hover sound only for a filled slot (load)
  bool wheelPauses;           // a wheel step pauses the frame 200 ms and moves nothing (save)
  bool clearOnPageChange;     // the page buffer is emptied at a page change (save)
  bool fadeSkipClearsCtrl;    // a skipped fade into the page also clears Ctrl (save)
  uint8_t SettingsData::*pageSetting;
  slots::PanelStyle panel;
};

// The arrow keys on the page: slot 1-10 from the hovered one (0 none).
enum class SlotKey { Up, Down, Left, Right };
int SlotAfterKey(int hovered, SlotKey key);

class SlotPageScreen : public Screen {
 public:
  int8_t hoveredSlot = 0;    // 1-10, 0 none
  int8_t hoveredButton = 0;  // page button 1-6, back 7, 0 none
  int8_t previousSlot = 0;
  int8_t previousButton = 0;
  uint32_t stateStart = 0;
  int8_t page = 0;  // 0-5
  plat::Rect slotRects[10] = {};
  plat::Rect pageRects[6] = {};
  plat::Rect backRect = slots::kBackRect;
  int16_t glideTarget[2] = {};
  int16_t glideStart[2] = {};
  uint8_t hoverSoundPending = 0;

  const SlotPageStyle& style() const { return style_; }
  slots::PageBuffer& pageBuffer() const { return buffer_; }

 protected:
  SlotPageScreen(const SlotPageStyle& style, slots::PageBuffer& buffer);

  // The page composed into entry 20 over the screen, with every sheet loaded; entry 23 keeps the screen.
  void ComposePage();
  // The states both screens number alike: 1 the fade into the page (then 3, the run), 4 the fade back to the game
  // (then 5), 6 the darkening (then 7, the slide-in), 9 the panel's close (then 3), 11 the page change (then 3) and
  // `glideState`, the cursor glide onto the panel (then 8, the panel's run). False for a state of the screen's own.
  bool RunSharedState(plat::Window* window, uint8_t glideState);
  // One frame of the run state (3): hover, keys, sounds, clicks. A page change goes on to state 11, a leave to
  // `leaveState`; true for a click on the hovered slot, which the screen answers.
  bool RunPageState(plat::Window* window, uint8_t leaveState);
  // The slide-in's end: the cursor glide (glideState) when the settings ask for it, else the panel's run (8).
  void EnterPanel(uint8_t glideState);
  uint32_t Elapsed() const;
  void Restart();  // stateStart := now

 private:
  enum class PageEvent { None, SlotClick, PageChange, Leave };

  // One frame of the run state. A page change has been set up (entries 35, 36) and a leave has copied the screen into
  // entry 23.
  PageEvent RunPage(plat::Window* window);
  // The 500 ms cross-fade from the screen into the page; true at its end.
  bool FadeInStep();
  // The 300 ms page-change cross-fade; true at its end.
  bool PageChangeStep();
  // The 1000 ms cross-fade from the page to the game's snapshot; true at its end.
  bool LeaveStep();
  void ChangePage(int newPage);
  void ShowSlotHover(int slot, bool hovered);
  void ShowButtonHover(int button, bool hovered);

  const SlotPageStyle& style_;
  slots::PageBuffer& buffer_;
};
