// The confirmation panel's steps, shared by the save and load screens and the quick panels.
#include "scenario/slot_panel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/graphics/picture.h"
#include "engine/graphics/sine_table.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/input.h"
#include "engine/text/text_font.h"
#include "platform/host.h"
#include "scenario/fixed_field.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"

namespace slots {

namespace {

// The panel spans 201 to 600 across and 216 to 400 down. The slide and the press each move it by
// kSlideTravel, 28 pixels.
constexpr int kPanelX = 201, kPanelY = 216, kPanelW = 399, kPanelH = 184;
constexpr int kThumbX = 230, kThumbY = 262, kDateX = 336, kDateY = 262;
constexpr int kSlideTravel = 28;
// "コメント入力"
constexpr char kDialogCaption[] = "\x83\x52\x83\x81\x83\x93\x83\x67\x93\xfc\x97\xcd";

Picture* Entry(int index) { return PictureTable[index]; }
Picture* Screen() { return PictureTable[PictureSlot::Screen]; }

// The slot is set to null after the delete, so a later FreeEntry or CopyOf on the same index
// deletes nothing twice.
void FreeEntry(int index) {
  delete PictureTable[index];
  PictureTable[index] = nullptr;
}

// The old entry is freed first. The new copy is always screen-sized, whatever its source, and goes
// into the table whatever CreateKeyedCopy returns.
Picture* CopyOf(int index, Picture* source) {
  FreeEntry(index);
  auto* copy = new Picture();
  copy->CreateKeyedCopy(plat::kScreenWidth, plat::kScreenHeight, source);
  PictureTable[index] = copy;
  return copy;
}

// The same rectangle is copied to the same place. Right and bottom are exclusive, so the width is
// right - left.
void CopyArea(Picture* to, Picture* from, int left, int top, int right, int bottom) {
  if (to == nullptr || from == nullptr) return;
  BlitKeyedRect(to, left, top, from, left, top, right - left, bottom - top);
}

// The panel, its thumbnail and its date block at a level, `dy` below their places.
void DrawPanelAt(int y, int thumbY, int dateY, int64_t level, const SlotDate& date) {
  if (level <= 0) return;
  // Levels above 255 draw as 255.
  const int l = static_cast<int>(std::min<int64_t>(level, 255));
  Picture* screen = Screen();
  if (Picture* panel = Entry(kPanel); screen != nullptr && panel != nullptr) {
    BlendRectFaded(screen, kPanelX, y, panel, 0, 0, kPanelW, kPanelH, l);
  }
  if (Picture* thumb = Entry(kThumbnail); screen != nullptr && thumb != nullptr) {
    // The thumbnail's 100 x 75 source is drawn shrunk to 50 x 38.
    BlendRect(screen, kThumbX, thumbY, 50, 38, thumb, 0, 0, 0, 100, 75, l);
  }
  DrawDateBlock(screen, kDateX, dateY, l, date);
}

// Element 3 is a fixed rectangle. Buttons sit 107 apart from buttonX: with kSavePanel, button 1
// covers 295 to 402 and button 2 covers 402 to 509, the same x as the glow in PressStep.
plat::Rect ElementArea(const PanelStyle& style, int element) {
  if (element == 3) return {222, 320, 580, 348};
  const int x = style.buttonX + 107 * element;
  return {x, 346, x + 107, 392};
}

}  // namespace

// Order matters here. The plain screen is kept before darkening, and the clean copy is taken from
// the darkened picture. If the black picture cannot be made, entry 27 stays an undarkened copy.
void SetUpPanel(bool quickSlotPanel, bool cleanPanelCopy) {
  Picture* screen = Screen();
  CopyOf(kPanelReturn, screen);
  Picture* dark = CopyOf(kDarkened, screen);
  Picture black;
  if (black.CreateKeyed(plat::kScreenWidth, plat::kScreenHeight)) {
    dark->BlitBlend(&black, 0, 0, 95 * 0x010101u, 160 * 0x010101u, nullptr, nullptr, nullptr);
  }
  CopyOf(kDarkenedClean, dark);
  // The quick-slot panel comes from the sheet's left part at x 0, the normal one from x 399.
  const int sx = quickSlotPanel ? 0 : kPanelW;
  for (int index : {kPanel, kCleanPanel}) {
    // kCleanPanel is listed second, so this break drops only the clean copy. A missing sheet still
    // leaves a blank panel in the entry.
    if (index == kCleanPanel && !cleanPanelCopy) break;
    FreeEntry(index);
    auto* panel = new Picture();
    if (panel->CreateKeyed(kPanelW, kPanelH) && Entry(kPanelSheet) != nullptr) {
      BlitKeyedRect(panel, 0, 0, Entry(kPanelSheet), sx, 0, kPanelW, kPanelH);
    }
    PictureTable[index] = panel;
  }
}

// The offset 25, 112 inside the panel lands at screen 226, 328 once the panel sits at 201, 216.
// That is the place ShowNewComment draws at.
void DrawPanelComment(const char* field, size_t fieldSize) {
  DrawComment(Entry(kPanel), 25, 112, field, fieldSize, kPanelCommentStop);
}

// The fade runs from the screen as found (entry 26) to its darkened copy over kDarkenMs.
bool DarkenStep(uint32_t elapsed) {
  return modes::CrossFadeStep(Entry(kPanelReturn), Entry(kDarkened), elapsed, kDarkenMs);
}

// Over 300 ms the level rises 0 to 255 and the offset 0 to 28. At 150 ms the level is 127 and the
// offset 14, so the panel top is at 202. At the end 188 + 28 = 216 and 234 + 28 = 262, the resting
// places.
bool SlideInStep(uint32_t elapsed, const SlotDate& date) {
  Picture* screen = Screen();
  Picture* dark = Entry(kDarkened);
  const StepProgress level = MeasureStep(elapsed, kSlideMs);
  const StepProgress offset = MeasureStep(elapsed, kSlideMs, kSlideTravel);
  // Each frame first restores rows 186 to 426 from the darkened copy, which erases the previous
  // frame's panel.
  CopyArea(screen, dark, kPanelX, 186, 600, 426);
  if (!level.done && !modes::SkipRequested()) {
    DrawPanelAt(188 + offset.stored, 234 + offset.stored, 234 + offset.stored, level.stored, date);
    return false;
  }
  // The finished panel goes into entry 27 as well as the screen, so later hover erasures copied
  // from entry 27 keep it.
  for (Picture* to : {dark, screen}) {
    if (to == nullptr) continue;
    if (Picture* panel = Entry(kPanel)) to->BlitAlpha(panel, kPanelX, kPanelY, nullptr, nullptr, nullptr);
    if (Picture* thumb = Entry(kThumbnail)) {
      const Size size{50, 38};
      to->BlitBlend(thumb, kThumbX, kThumbY, 0, 255 * 0x010101u, nullptr, &size, nullptr);
    }
    DrawDateBlock(to, kDateX, kDateY, 254, date);
  }
  return true;
}

// The angle runs 0 to 180 over 400 ms, so the glow g rises and falls, peaking at 200 ms. The panel
// sinks by sin(0 to 90) x 28 while fading from 254 to 0. At 200 ms: fade 127, level 127, d = sin
// 45 x 28 = 19, g = 254.
bool PressStep(const PanelStyle& style, int button, uint32_t elapsed, const SlotDate& date) {
  Picture* screen = Screen();
  const StepProgress angle = MeasureStep(elapsed, kPressMs, 180);
  if (!angle.done && !modes::SkipRequested()) {
    const int64_t fade = MeasureStep(elapsed, kPressMs, 254).stored;
    const int d = static_cast<int>(SinDeg(MeasureStep(elapsed, kPressMs, 90).stored) * kSlideTravel);
    const int g = static_cast<int>(SinDeg(angle.stored) * 254);
    // Entry 29 has no panel, so each frame redraws the sinking panel over the clean background.
    // Rows down to 436 cover the 28-pixel sink.
    CopyArea(screen, Entry(kDarkenedClean), kPanelX, kPanelY, 600, 436);
    const int64_t level = 254 - fade;
    if (level > 0 && screen != nullptr && Entry(kPanel) != nullptr) {
      BlendRectFaded(screen, kPanelX, kPanelY + d, Entry(kPanel), 0, 0, kPanelW, kPanelH, int(level));
    }
    // Only buttons 1 and 2 glow. A press on the comment field shows none.
    if (g > 0 && (button == 1 || button == 2) && screen != nullptr && Entry(kPartsSheet) != nullptr) {
      PixelBlender().AddAlpha(screen, button == 1 ? 295 : 402, 346 + d, Entry(kPartsSheet),
                              style.cellX + 107 * (button - 1), 190, 107, 46, g);
    }
    if (level > 0 && screen != nullptr && Entry(kThumbnail) != nullptr) {
      BlendRect(screen, kThumbX, kThumbY + d, 50, 38, Entry(kThumbnail), 0, 0, 0, 100, 75, int(level));
    }
    DrawDateBlock(screen, kDateX, kDateY + d, level, date);
    return false;
  }
  // The last frame leaves the clean darkened picture on screen, the start of CloseStep's fade.
  CopyArea(screen, Entry(kDarkenedClean), kPanelX, kPanelY, 600, 436);
  return true;
}

bool CloseStep(uint32_t elapsed) {
  // Entries are freed only in the frame the fade ends. Entry 34 may never have been made, and
  // freeing it then deletes a null.
  if (!modes::CrossFadeStep(Entry(kDarkenedClean), Entry(kPanelReturn), elapsed, kCloseMs)) return false;
  for (int index : {kPanelReturn, kDarkened, kPanel, kDarkenedClean, kCleanPanel}) FreeEntry(index);
  return true;
}

// Only the first style.elements rectangles are tested, so a two-element style never reports the
// comment field. Edges are right- and bottom-exclusive: (303, 356) gives 1, (382, 356) gives 0.
int PanelElementAt(const PanelStyle& style, int x, int y) {
  for (int j = 0; j < style.elements; ++j) {
    const plat::Rect& r = kPanelRects[j];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return j + 1;
  }
  return 0;
}

// Without a mouse this returns 0 and `button` is left as it was. The hover is redrawn before
// clicks are read. A left click on an element wins over a right click, and each consumed click is
// cleared so it is not read again next frame.
int RunPanelFrame(const PanelStyle& style, uint8_t& button) {
  MouseState* mouse = theMouseState;
  if (mouse == nullptr) return 0;
  const uint8_t previous = button;
  button = static_cast<uint8_t>(PanelElementAt(style, mouse->x, mouse->y));
  if (button != previous) ShowPanelHover(style, previous, button);
  if (mouse->left != 0 && button != 0) {
    mouse->left = 0;
    return button;
  }
  if (mouse->right != 0) {
    mouse->right = 0;
    return -1;
  }
  return 0;
}

// The old highlight is erased from entry 27, which holds the finished panel. Values outside 1 to 3
// are ignored.
void ShowPanelHover(const PanelStyle& style, int previous, int current) {
  Picture* screen = Screen();
  if (previous >= 1 && previous <= 3) {
    const plat::Rect a = ElementArea(style, previous);
    CopyArea(screen, Entry(kDarkened), a.left, a.top, a.right, a.bottom);
  }
  if (current < 1 || current > 3 || screen == nullptr || Entry(kPartsSheet) == nullptr) return;
  const plat::Rect a = ElementArea(style, current);
  if (current == 3) {
    BlitAlphaRect(screen, a.left, a.top, Entry(kPartsSheet), 0, 388, 358, 28);
  } else {
    BlitAlphaRect(screen, a.left, a.top, Entry(kPartsSheet), style.cellX + 107 * (current - 1), 236, 107, 46);
  }
}

plat::PromptResult RunCommentDialog(char (&buffer)[256]) {
  plat::TextPrompt* prompt = plat::host().prompt;
  if (prompt == nullptr) return plat::PromptResult::Cancel;
  // The buffer may lack a terminating zero, so its length is bounded to 256.
  std::string text(buffer, strnlen(buffer, sizeof buffer));
  // Any result other than Ok leaves the buffer untouched and reports Cancel.
  if (prompt->Run(kDialogCaption, text, kCommentMaxBytes) != plat::PromptResult::Ok) {
    return plat::PromptResult::Cancel;
  }
  // CopyField bounds the typed text into kCommentMaxBytes + 1 bytes. The buffer is then zeroed, so
  // every byte after the copied text is zero.
  char bounded[kCommentMaxBytes + 1];
  CopyField(bounded, text);
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, bounded, std::strlen(bounded));
  return plat::PromptResult::Ok;
}

// The clean panel's (24, 108) sits at screen 225, 324. The new text goes into entry 27 too, so a
// later hover erase does not bring back the old comment.
void ShowNewComment(const char* text, size_t size) {
  for (Picture* to : {Entry(kDarkened), Screen()}) {
    if (to == nullptr) continue;
    if (Picture* clean = Entry(kCleanPanel)) BlitAlphaRect(to, 225, 324, clean, 24, 108, 352, 21);
    DrawComment(to, 226, 328, text, size, kPanelCommentStop);
  }
}

void CopyComment(char (&to)[256], const char* field, size_t fieldSize) {
  // At most min(fieldSize, 255) bytes are copied, so `to` always ends in a zero. A fieldSize of 0
  // gives an empty comment.
  const size_t n = strnlen(field, std::min(fieldSize, sizeof to - 1));
  std::memset(to, 0, sizeof to);
  std::memcpy(to, field, n);
}

SlotDate StoryDate(const ScriptEngine& engine) {
  // Fields other than the date and the day stay zero.
  SlotDate d{};
  std::memcpy(d.date, engine.saveDate, sizeof d.date);
  d.day = engine.day;
  return d;
}

void FreeScreenEntries() {
  // Indices 10 to 63 inclusive are 54 entries, among them every panel entry (26 to 29 and 34).
  for (int i = 10; i <= 63; ++i) {
    delete PictureTable[i];
    PictureTable[i] = nullptr;
  }
}

void RestoreStoryFont(const ScriptEngine& engine) {
  if (theTextFont != nullptr) {
    theTextFont->Create(26, engine.windowStyle != 0 ? FontKind::VerticalMincho : FontKind::Mincho);
  }
}

}  // namespace slots
