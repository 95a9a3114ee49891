// Full-screen vertical text: columns typed onto the stage from right to left, a page gathering message after message.
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/window.h"
#include "scenario/message_markup.h"
#include "scenario/modes/message_page.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/skip_rules.h"

namespace {

// Columns start at y 52, and glyphs are drawn 19 px above the pen. Each column is 42 px left of
// the last and holds 32 bytes, that is 16 two-byte characters.
constexpr int kColumnTop = 52, kCellOffsetY = 19, kColumnPitch = 42, kColumnBytes = 32;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr plat::Rect kWholeScreen{0, 0, 800, 600};

int FontHeight() { return theTextFont != nullptr ? theTextFont->Height() : 0; }

void NextColumn(ScriptEngine& e) {
  e.penX = static_cast<int16_t>(e.penX - kColumnPitch);
  e.penY = kColumnTop;
  e.lineBytes = 0;
}

// One character at the pen, the pen moved down by the returned advance; in typing the area it covers is marked.
void DrawCell(ScriptEngine& e, const char* p, bool typing) {
  // Glyphs go onto Stage. Without a font the advance is 0 and the pen stays.
  const int advance = theTextFont != nullptr ? theTextFont->DrawGlyphFixed(PictureTable[PictureSlot::Stage], e.penX,
                                                                           e.penY - kCellOffsetY, p, kWhite)
                                             : 0;
  if (typing) {
    const int h = FontHeight();
    // The marked area runs from one font height left of the pen to two heights right, and from the
    // pen down past the advance plus 26.
    theApp->dirtyRect = {e.penX - h, e.penY, e.penX + 2 * h, e.penY + advance + 26};
  }
  e.penY = static_cast<int16_t>(e.penY + advance);
}

// Every two bytes are one character here: no tags, rubies or single-byte text.
bool TypeOne(ScriptEngine& e, const char* text, int length, bool typing, bool eatBlank) {
  const int i = e.textIndex;
  if (i >= length) return false;
  // This pairs with the 2-byte step below.
  if (text[i + 1] == '\0') {
    e.textIndex = length;  // a byte without its partner ends the text
    return false;
  }
  DrawCell(e, text + i, typing);
  e.textIndex = i + 2;
  e.lineBytes = static_cast<uint8_t>(e.lineBytes + 2);
  int j = e.textIndex;
  // A line-break mark starts a new column and is consumed. With eatBlank, a second mark right
  // after it is consumed too, with one more column.
  if (IsLineBreakMark(text + j)) {
    NextColumn(e);
    j += 2;
    if (eatBlank && IsLineBreakMark(text + j)) {
      NextColumn(e);
      j += 2;
    }
    e.textIndex = j;
  } else if (e.lineBytes >= kColumnBytes) {
    if (IsLineStartForbidden(text + j)) {
      DrawCell(e, text + j, typing);
      e.textIndex = j + 2;
    }
    NextColumn(e);
  }
  return true;
}

void ShowColumns(ScriptEngine& e, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  const bool skipped = PageSkipped(SkipStateOf(e)) || e.pageAtOnce != 0;
  // Typing runs at once when skipping, when the page shows at once, on a left click while no icon
  // is busy, or at speed 100. All remaining characters are then drawn in one call and one
  // rectangle is marked at the end.
  const bool atOnce = skipped || (msgpage::LeftClick() && e.iconBusy == 0) || theSettings.textSpeed == 100;
  if (atOnce) {
    const bool eatBlank = skipped && SkipEatsBlankLine(SkipStateOf(e));
    while (TypeOne(e, text, length, false, eatBlank)) {
    }
  } else {
    TypeOne(e, text, length, true, false);
  }
  if (e.textIndex >= length) {
    e.penX = static_cast<int16_t>(e.penX - kColumnPitch);  // the next message starts one column further left
    if (atOnce) {
      // The area spans from one column left of the pen to one column right of the message's first
      // column, and 24 font heights down.
      theApp->dirtyRect = {e.penX - kColumnPitch, 18, e.balloonWidth + kColumnPitch, 24 * FontHeight() + 18};
    }
    msgpage::CompletePage(e, atOnce, !skipped);
  } else if (!atOnce && theSettings.textSpeed <= 99) {
    e.glyphTime = modes::NowMs();
    // Mode 4 waits out the typing delay before the next character.
    e.modeStep = 4;
  }
}

// Space hides the page (its sounds keep playing); any click or Space brings it back.
bool HideOrShowPage(ScriptEngine& e) {
  Picture* screen = PictureTable[PictureSlot::Screen];
  Picture* stage = PictureTable[PictureSlot::Stage];
  if (e.windowHidden != 0) {
    // While hidden, the frame is consumed until a click or Space.
    if (!(msgpage::RightClick() || msgpage::LeftClick() || msgpage::SpaceKey())) return true;
    msgpage::ClearInputs();
    theApp->dirtyRect = kWholeScreen;
    // Stage and Screen both get back the snapshot, which held Stage with the typed columns.
    if (ScreenSnapshot != nullptr) {
      for (Picture* to : {screen, stage}) {
        if (to != nullptr) to->BlitKeyed(ScreenSnapshot, 0, 0, nullptr, nullptr, nullptr);
      }
    }
    delete ScreenSnapshot;
    ScreenSnapshot = nullptr;
    if (e.hwnd != nullptr) e.hwnd->Invalidate(kWholeScreen);
    e.windowHidden = 0;
    e.windowShown = 1;
    return true;
  }
  // Returns false so the caller can try to advance the page.
  if (!msgpage::SpaceKey()) return false;
  e.windowHidden = 1;
  // The press is consumed here, so it does not count again.
  theKeyState->space = 0;
  theApp->dirtyRect = kWholeScreen;
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
  ScreenSnapshot->image->SetColorKey(0, 255, 0);
  if (stage != nullptr) ScreenSnapshot->BlitKeyed(stage, 0, 0, nullptr, nullptr, nullptr);
  // The screen shows the scene without the text while Stage stays untouched.
  if (Picture* clean = PictureTable[PictureSlot::BackgroundWithCharacters]; clean != nullptr && screen != nullptr) {
    screen->BlitKeyed(clean, 0, 0, nullptr, nullptr, nullptr);
  }
  e.windowShown = 0;
  if (e.hwnd != nullptr) e.hwnd->Invalidate(kWholeScreen);
  return true;
}

}  // namespace

bool ScriptEngine::RunVerticalText(const char* text) {
  HandleMessageRightClick();
  if (theApp->mode != AppMode::Message) return true;  // the menu or the scene list took over
  previousButton = hoveredButton;
  hoveredButton = HitTestSystemIcons();
  switch (modeStep) {
    case 0:
      // When the text was taken as a speaker line, this frame ends here.
      if (msgpage::TakeSpeakerLine(*this, text)) return true;
      windowShown = 1;
      modeStep = 1;
      break;
    case 1:
      // The speaker's name is drawn as its own column. A byte count of 0 stops the loop so a bad
      // name cannot spin.
      if (!speakerName.empty()) {
        penY = kColumnTop;
        const char* name = speakerName.c_str();
        for (int i = 0; name[i] != '\0';) {
          const int n = CharacterBytes(name + i);
          if (n == 0) break;
          DrawCell(*this, name + i, false);
          i += n;
        }
        penX = static_cast<int16_t>(penX - kColumnPitch);
      }
      penY = kColumnTop;
      textIndex = 0;
      lineBytes = 0;
      rubyOpen = 0;
      hoveredButton = previousButton = 0;
      theApp->backlogCount += 1;
      lineCount += 1;
      // ShowColumns uses this to size the area marked after typing at once.
      balloonWidth = penX;  // the message's first column
      modeStep = 2;
      break;
    case 2:
      ShowColumns(*this, text);
      break;
    case 3:
      // Hiding or showing the page takes precedence over advancing it.
      if (!HideOrShowPage(*this)) msgpage::TryAdvance(*this);
      break;
    case 4:
      msgpage::TypingDelay(*this);
      break;
    default:
      break;
  }
  return true;
}
