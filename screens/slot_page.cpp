// The slot page's shared states.
#include "screens/slot_page.h"

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/cursor_glide.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"

namespace {

// The slot sound plays on the frame after a slot hover sets hoverSoundPending; the back sound
// plays on a click on the back button (7).
constexpr const char* kSlotSound = "sys_g004.ogg";
constexpr const char* kBackSound = "sys_010.ogg";
// Screen x of the highlight for page buttons 1-6, indexed by button - 1; the highlight sits at y
// 30, except button 6, whose y comes from the style.
constexpr int kHighlightX[6] = {572, 596, 620, 643, 666, 689};

Picture* Entry(int index) { return PictureTable[index]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

// Replaces entry index with a new screen-sized keyed picture that holds a copy of source, or is
// left as created when source is null. The old picture is deleted first, so any pointer to it
// taken earlier dangles after the call.
Picture* CopyOfInto(int index, Picture* source) {
  delete PictureTable[index];
  auto* copy = new Picture();
  copy->CreateKeyed(plat::kScreenWidth, plat::kScreenHeight);
  if (source != nullptr) copy->BlitKeyed(source, 0, 0, nullptr, nullptr, nullptr);
  PictureTable[index] = copy;
  return copy;
}

// Copies the rectangle from left-top to right-bottom (right and bottom exclusive) out of from and
// into the same place in to; does nothing if either picture is missing.
void Restore(Picture* to, Picture* from, int left, int top, int right, int bottom) {
  if (to == nullptr || from == nullptr) return;
  BlitKeyedRect(to, left, top, from, left, top, right - left, bottom - top);
}

void Alpha(Picture* to, int x, int y, Picture* sheet, int sx, int sy, int w, int h) {
  if (to == nullptr || sheet == nullptr) return;
  BlitAlphaRect(to, x, y, sheet, sx, sy, w, h);
}

}  // namespace

// Slots run as 1-5 and 6-10 with wrap-around. Up and Down step by one (Up from 1 gives 10, Down
// from 10 gives 1). Left and Right both move slot k to its partner five away: 3 gives 8 and 8
// gives 3 either way. With nothing hovered, Up and Left start at 1, Down at 5 and Right at 10.
int SlotAfterKey(int hovered, SlotKey key) {
  switch (key) {
    case SlotKey::Up:
      if (hovered == 0) return 1;
      return hovered - 1 < 1 ? 10 : hovered - 1;
    case SlotKey::Down:
      if (hovered == 0) return 5;
      return hovered + 1 > 10 ? 1 : hovered + 1;
    case SlotKey::Left:
      if (hovered == 0) return 1;
      return hovered - 5 <= 0 ? hovered - 5 + 10 : hovered - 5;
    case SlotKey::Right:
      if (hovered == 0) return 10;
      return hovered + 5 > 10 ? hovered + 5 - 10 : hovered + 5;
  }
  return hovered;
}

SlotPageScreen::SlotPageScreen(const SlotPageStyle& style, slots::PageBuffer& buffer) : style_(style), buffer_(buffer) {
  page = static_cast<int8_t>(slots::ValidPage(theSettings.*style.pageSetting));
  for (int i = 0; i < 10; ++i) slotRects[i] = slots::SlotRect(i);
  for (int k = 0; k < 6; ++k) pageRects[k] = slots::PageButtonRect(k);
}

uint32_t SlotPageScreen::Elapsed() const { return modes::NowMs() - stateStart; }
void SlotPageScreen::Restart() { stateStart = modes::NowMs(); }

void SlotPageScreen::ComposePage() {
  slots::TakePage(buffer_);
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  Picture* pagePicture = CopyOfInto(slots::kPagePicture, ScreenPicture());
  Picture* base = screens::LoadEntry(slots::kBasePicture, style_.baseFile);
  slots::LoadSlotSheets();
  // This copy is taken before the base is drawn, so the opening entry still holds the bare screen
  // that FadeInStep fades from.
  CopyOfInto(slots::kOpeningScreen, pagePicture);
  pagePicture->BlitAlpha(base, 0, 0, nullptr, nullptr, nullptr);
  // The clean page is the base without slots, and hover redraws and ChangePage rebuild from it, so
  // it must be copied before any slot is composed.
  CopyOfInto(slots::kCleanPage, pagePicture);
  screens::LoadEntry(slots::kPanelSheet, style_.panelFile);
  slots::ClearPage(buffer_);
  if (theTextFont != nullptr) theTextFont->Create(14, FontKind::Gothic);
  for (int i = 0; i < slots::kSlotsPerPage; ++i) slots::ComposeSlot(pagePicture, buffer_, page, i);
}

bool SlotPageScreen::FadeInStep() {
  // A skip puts the finished page straight onto the screen and restarts the clock, so state 3
  // times itself from this frame.
  if (modes::SkipRequested()) {
    if (style_.fadeSkipClearsCtrl && theMouseState != nullptr) theMouseState->ctrl = 0;
    Restore(ScreenPicture(), Entry(slots::kPagePicture), 0, 0, plat::kScreenWidth, plat::kScreenHeight);
    Restart();
    return true;
  }
  if (!modes::CrossFadeStep(Entry(slots::kOpeningScreen), Entry(slots::kPagePicture), Elapsed(), 500)) return false;
  Restart();
  return true;
}

void SlotPageScreen::ShowSlotHover(int slot, bool hovered) {
  // Slot 0 (nothing hovered) is ignored, so RunPage can pass a previous slot of 0 freely.
  if (slot < 1 || slot > 10) return;
  Picture* screen = ScreenPicture();
  const int index = slot - 1;
  const plat::Rect r = slotRects[index];
  const int x = r.left + 25, y = r.top + 7;
  Picture* parts = Entry(slots::kPartsSheet);
  // The load style repaints the thumbnail area from the clean page and draws the frame part over
  // it: row 7 for page 0's first slot, row 100 for every other slot. The save style restores the
  // area from the composed page instead.
  if (style_.restoreFromCleanPage) {
    Restore(screen, Entry(slots::kCleanPage), x, y, x + 108, y + 82);
    const bool quick = page == 0 && slot == 1;
    Alpha(screen, x, y, parts, 25, quick ? 7 : 100, 108, 82);
  } else {
    Restore(screen, Entry(slots::kPagePicture), x, y, x + 108, y + 82);
  }
  Alpha(screen, x, y, parts, 428, hovered ? 164 : 82, 108, 82);
  Alpha(screen, x, y, parts, 428, 0, 108, 82);
  // The slot is read again on every redraw, hovered or not, so the thumbnail follows the buffer's
  // current contents.
  const bool filled = slots::ReadSlot(buffer_, index, slots::SlotNumber(page, index));
  if (filled) slots::DrawSlotThumbnail(screen, {&buffer_, page}, index);
  if (hovered && (filled || !style_.hoverSoundFilledOnly)) hoverSoundPending = 1;
}

void SlotPageScreen::ShowButtonHover(int button, bool hovered) {
  Picture* screen = ScreenPicture();
  Picture* parts = Entry(slots::kPartsSheet);
  if (button == 7) {
    if (hovered) {
      Alpha(screen, 726, 56, parts, 168, 332, 56, 26);
    } else {
      Restore(screen, Entry(slots::kPagePicture), 726, 56, 782, 82);
    }
    return;
  }
  // The current page's own button is never redrawn here, so it keeps its look while the pointer
  // passes over it.
  if (button < 1 || button > 6 || button == page + 1) return;
  if (hovered) {
    Alpha(screen, kHighlightX[button - 1], button == 6 ? style_.lastPageHighlightY : 30, parts, 28 * button - 28, 332,
          28, 28);
  } else {
    // Unhovering restores the whole row of page buttons (x 572-718), not only this one; that is
    // why RunPage unhovers the old button before it hovers the new one.
    Restore(screen, Entry(slots::kCleanPage), 572, 30, 718, 58);
  }
}

SlotPageScreen::PageEvent SlotPageScreen::RunPage(plat::Window* window) {
  previousSlot = hoveredSlot;
  previousButton = hoveredButton;
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return PageEvent::None;
  hoveredButton = static_cast<int8_t>(menu::RectAt(pageRects, 6, mouse->x, mouse->y));
  if (hoveredButton == 0 && menu::PtInRect(backRect, mouse->x, mouse->y)) hoveredButton = 7;
  hoveredSlot = static_cast<int8_t>(menu::RectAt(slotRects, 10, mouse->x, mouse->y));

  if (KeyState* keys = theKeyState) {
    struct Binding {
      uint8_t KeyState::*flag;
      SlotKey key;
    };
    static constexpr Binding kBindings[4] = {{&KeyState::up, SlotKey::Up},
                                             {&KeyState::down, SlotKey::Down},
                                             {&KeyState::left, SlotKey::Left},
                                             {&KeyState::right, SlotKey::Right}};
    // Each pressed arrow is consumed and applied in turn, so two arrows in one frame compose. The
    // pointer is then moved to the new slot's point (left + 188, top + 46); SlotAfterKey returns
    // 1-10 here, so the rect index stays in range.
    for (const Binding& b : kBindings) {
      if (keys->*b.flag == 0) continue;
      keys->*b.flag = 0;
      hoveredSlot = static_cast<int8_t>(SlotAfterKey(hoveredSlot, b.key));
      const plat::Rect r = slotRects[hoveredSlot - 1];
      MoveCursorTo(window, r.left + 188, r.top + 46);
    }
  }
  if (style_.wheelPauses && mouse->wheel != 0) {
    if (plat::host().clock != nullptr) plat::host().clock->SleepMs(200);
    mouse->wheel = 0;
  }

  if (hoveredSlot != previousSlot) {
    ShowSlotHover(hoveredSlot, true);
    ShowSlotHover(previousSlot, false);
  }
  if (hoveredButton != previousButton) {
    ShowButtonHover(previousButton, false);
    ShowButtonHover(hoveredButton, true);
  }
  if (hoverSoundPending != 0) {
    PlayInterfaceSound(kSlotSound);
    hoverSoundPending = 0;
  }

  PageEvent event = PageEvent::None;
  // A slot click leaves mouse->left set for the screen that answers it. A button click consumes
  // the click, and a click on the current page's button yields no event.
  if (mouse->left != 0 && hoveredSlot != 0) {
    event = PageEvent::SlotClick;
  } else if (mouse->left != 0 && hoveredButton != 0) {
    mouse->left = 0;
    if (hoveredButton == 7) {
      PlayInterfaceSound(kBackSound);
      event = PageEvent::Leave;
    } else if (hoveredButton != page + 1) {
      ChangePage(hoveredButton - 1);
      event = PageEvent::PageChange;
    }
  } else if (mouse->right != 0) {
    mouse->right = 0;
    event = PageEvent::Leave;
  }
  // The leave fade starts from this copy of the screen as it stands, hover marks included.
  if (event == PageEvent::Leave) CopyOfInto(slots::kOpeningScreen, ScreenPicture());
  if (event != PageEvent::None) Restart();
  return event;
}

bool SlotPageScreen::RunPageState(plat::Window* window, uint8_t leaveState) {
  switch (RunPage(window)) {
    case PageEvent::SlotClick:
      return true;
    case PageEvent::PageChange:
      state = 11;
      break;
    case PageEvent::Leave:
      state = leaveState;
      break;
    case PageEvent::None:
      break;
  }
  return false;
}

void SlotPageScreen::ChangePage(int newPage) {
  if (style_.clearOnPageChange) slots::ClearPage(buffer_);
  page = static_cast<int8_t>(newPage);
  // The new page is written into the settings through the style's member pointer, so each screen
  // reopens on its own last page.
  theSettings.*style_.pageSetting = static_cast<uint8_t>(page);
  // The outgoing screen and the incoming page are kept in entries for PageChangeStep's cross-fade,
  // which frees both at its end.
  CopyOfInto(slots::kOldScreen, ScreenPicture());
  Picture* next = CopyOfInto(slots::kNewPage, Entry(slots::kCleanPage));
  for (int i = 0; i < slots::kSlotsPerPage; ++i) slots::ComposeSlot(next, buffer_, page, i);
}

bool SlotPageScreen::PageChangeStep() {
  // The 180 scale decides when the step ends, while the level handed to the transition is measured
  // again on a 254 scale.
  const StepProgress angle = MeasureStep(Elapsed(), 300, 180);
  if (!angle.done && !modes::SkipRequested()) {
    RunTransition(TransitionEffect::CrossFade, ScreenPicture(), Entry(slots::kNewPage), Entry(slots::kOldScreen), 0, 0,
                  0, 0, plat::kScreenWidth, plat::kScreenHeight, MeasureStep(Elapsed(), 300, 254).stored, 0);
    return false;
  }
  Restore(ScreenPicture(), Entry(slots::kNewPage), 0, 0, plat::kScreenWidth, plat::kScreenHeight);
  screens::FreeEntry(slots::kOldScreen);
  screens::FreeEntry(slots::kNewPage);
  Restart();
  return true;
}

bool SlotPageScreen::LeaveStep() {
  return modes::CrossFadeStep(Entry(slots::kOpeningScreen), ScreenSnapshot, Elapsed(), 1000);
}

bool SlotPageScreen::RunSharedState(plat::Window* window, uint8_t glideState) {
  switch (state) {
    case 1:
      if (FadeInStep()) state = 3;
      return true;
    case 4:
      if (LeaveStep()) state = 5;
      return true;
    case 6:
      if (slots::DarkenStep(Elapsed())) {
        Restart();
        state = 7;
      }
      return true;
    case 9:
      if (slots::CloseStep(Elapsed())) {
        Restart();
        state = 3;
      }
      return true;
    case 11:
      if (PageChangeStep()) state = 3;
      return true;
    default:
      break;
  }
  // States 5 and 7 and the screen's own states come here and return false unless they are the
  // glide state.
  if (state != glideState) return false;
  // At the glide's end the left button is cleared, so a click made during the glide does not reach
  // the panel's run in state 8.
  if (StepCursorGlideOnto(window, glideStart, glideTarget, stateStart, modes::NowMs())) {
    Restart();
    state = 8;
    if (theMouseState != nullptr) theMouseState->left = 0;
  }
  return true;
}

void SlotPageScreen::EnterPanel(uint8_t glideState) {
  // The glide starts from the pointer's current place toward the panel's fixed target. With the
  // glide setting off or no mouse state, the panel runs at once.
  if (theSettings.cursorGlide != 0 && theMouseState != nullptr) {
    glideTarget[0] = slots::kPanelGlideTarget[0];
    glideTarget[1] = slots::kPanelGlideTarget[1];
    glideStart[0] = static_cast<int16_t>(theMouseState->x);
    glideStart[1] = static_cast<int16_t>(theMouseState->y);
    state = glideState;
  } else {
    state = 8;
  }
  Restart();
}
