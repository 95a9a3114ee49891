// The backlog screen: opening over the stage, the interactive page, the close button's flash and the fade back.
#include "screens/backlog_screen.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "scenario/message_markup.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/step_level.h"
#include "screens/menu_drawing.h"
#include "screens/screen_art.h"

namespace {

using modes::NowMs;

constexpr const char* kClickSound = "sys_a002.ogg";
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kViolet = 0xF000FF;
constexpr int kSlotPitch = 146, kLinePitch = 36, kLineBytes = 46, kTextX = 118;
constexpr int kRowBytes = 256;

// Controls in backlog_p.bmp.
struct Part {
  int x, y, w, h;
};
constexpr Part kPartTrack{0, 0, 18, 502}, kPartThumb{18, 0, 28, 30}, kPartThumbHovered{46, 0, 28, 30},
    kPartClose{18, 30, 52, 19}, kPartUp{18, 50, 56, 50}, kPartUpGlow{18, 100, 56, 50}, kPartDown{18, 150, 56, 50},
    kPartDownGlow{18, 200, 56, 50}, kPartCloseHovered{18, 250, 65, 30}, kPartCloseFlash{18, 280, 65, 30};

Picture* Entry(int i) { return PictureTable[i]; }
Picture* ScreenPicture() { return PictureTable[PictureSlot::Screen]; }

void Blit(Picture* to, int x, int y, const Part& part) {
  if (to != nullptr) BlitAlphaRect(to, x, y, Entry(BacklogScreen::kControls), part.x, part.y, part.w, part.h);
}
void Glow(Picture* to, int x, int y, const Part& part, int64_t level) {
  menu::AddGlow(to, x, y, Entry(BacklogScreen::kControls), part.x, part.y, part.w, part.h, level);
}

// The history in use: rows 0 to 249, whatever a damaged save put into the count.
int32_t HistoryCount() {
  return theApp != nullptr ? std::clamp<int32_t>(theApp->backlogCount, 0, App::kBacklogMax) : 0;
}

// A history row read as at most its 256 bytes into a zero-padded buffer, so that no walk over it, a tag or ruby left
// open included, reads past the row.
struct RowText {
  char bytes[2 * kRowBytes] = {};
  int length = 0;
  // Takes the row up to its first NUL, or all 256 bytes when none, and leaves the second half of
  // the buffer as zeros to end any walk.
  explicit RowText(const char (&row)[kRowBytes]) {
    length = static_cast<int>(strnlen(row, kRowBytes));
    std::memcpy(bytes, row, static_cast<size_t>(length));
  }
};

}  // namespace

void DrawBacklogBackground(Picture* picture) { screens::CopyWhole(picture, Entry(BacklogScreen::kCleanPage)); }

BacklogScreen::BacklogScreen() {
  // Four text slots 146 pixels apart: slot 1 spans y 8 to 148 and slot 4 spans y 446 to 586. Areas
  // 5 to 8 are the up arrow, the down arrow, the scroll track and the close button, matching the
  // Area enum.
  for (int k = 0; k < 4; ++k) areaRects[k] = {4, 8 + kSlotPitch * k, 740, 148 + kSlotPitch * k};
  areaRects[4] = {765, 44, 787, 64};
  areaRects[5] = {765, 569, 787, 588};
  areaRects[6] = {765, 66, 785, 568};
  areaRects[7] = {742, 15, 794, 34};
}

void BacklogScreen::Update(plat::Window* w) {
  window = w;
  // States 0 to 4 run once in order: open, fade in, interactive page, fade out, close. States 5
  // and 6 are the close button's flash rising and falling, and they lead into the fade out.
  switch (state) {
    case 0:
      Open();
      break;
    case 1:
      FadeIn();
      break;
    case 2:
      Run();
      break;
    case 3:
      FadeOut();
      break;
    case 4:
      Close();
      break;
    case 5:
      Highlight(true);
      break;
    case 6:
      Highlight(false);
      break;
    default:
      break;
  }
}

void BacklogScreen::Open() {
  if (theApp != nullptr) theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  delete PictureTable[kPage];
  Picture* page = PictureTable[kPage] = new Picture();
  page->CreateKeyed(plat::kScreenWidth, plat::kScreenHeight);
  screens::CopyWhole(page, PictureTable[PictureSlot::Stage]);
  page->BlitAlpha(screens::LoadEntry(kVoiceFrame, "system\\backlog_base.bmp"), 0, 0, nullptr, nullptr, nullptr);
  delete PictureTable[kCleanPage];
  Picture* clean = PictureTable[kCleanPage] = new Picture();
  clean->CreateKeyed(plat::kScreenWidth, plat::kScreenHeight);
  // The clean page is copied before any entry or control is drawn. It is the background that
  // DrawBacklogBackground and menu::Restore paint back.
  screens::CopyWhole(clean, page);
  screens::LoadEntry(kControls, "system\\backlog_p.bmp");
  screens::LoadEntry(kVoiceFrame, "system\\backlog_w.bmp");
  const int32_t count = HistoryCount();
  entryCount = wheelEntryCount = count;
  if (theTextFont != nullptr) theTextFont->Create(26, FontKind::Mincho);
  // Negative when fewer than four rows exist. The key, arrow and drag paths check entryCount >= 4
  // or maxFirstEntry != 0 before using it.
  maxFirstEntry = count - 4;
  // Opens on the newest page. With 10 rows, rows 6 to 9 are shown; with 2 rows, the page starts at
  // 0.
  firstEntry = std::max(count - 4, 0);
  DrawEntries(page, firstEntry);
  DrawScrollBar(window, page, firstEntry);
  stateStart = NowMs();
  state = 1;
}

void BacklogScreen::FadeIn() {
  const StepProgress level = MeasureStep(NowMs() - stateStart, 1000);
  // A skip jumps straight to the finished page and clears ctrl, so the same request does not also
  // cut the later fade out short.
  if (modes::SkipRequested()) {
    if (theMouseState != nullptr) theMouseState->ctrl = 0;
    screens::CopyWhole(ScreenPicture(), Entry(kPage));
    state = 2;
  } else if (!level.done) {
    RunTransition(TransitionEffect::InterlacedFade, ScreenPicture(), Entry(kPage), ScreenSnapshot, 0, 0, 0, 0,
                  plat::kScreenWidth, plat::kScreenHeight, level.stored, 0);
  } else {
    state = 2;
  }
}

void BacklogScreen::RedrawPage() {
  Picture* screen = ScreenPicture();
  DrawBacklogBackground(screen);
  DrawEntries(screen, firstEntry);
  DrawScrollBar(window, screen, firstEntry);
}

void BacklogScreen::Run() {
  if (theMouseState == nullptr) return;
  MouseState& mouse = *theMouseState;
  Picture* screen = ScreenPicture();
  previousArea = hoveredArea;

  // Keys. A scroll leaves the key's flag set, so a held key scrolls once a frame.
  if (maxFirstEntry != 0 && entryCount >= 4 && previousArea <= kSlot4 && theKeyState != nullptr) {
    KeyState& keys = *theKeyState;
    auto scrollTo = [this](int32_t first) {
      if (first == firstEntry) return;
      firstEntry = first;
      RedrawPage();
      hoveredArea = kSlot1;
      previousArea = kNone;
    };
    // Into a slot, the cursor kept one pixel inside its right edge so the next hit test finds it.
    auto select = [this](int slot) {
      hoveredArea = static_cast<uint8_t>(slot);
      const plat::Rect& r = areaRects[slot - 1];
      // For slot 1, r.left + 737 is 741 but r.right - 1 is 739, so the cursor lands at (739, 126).
      MoveCursorTo(window, std::min(r.left + 737, r.right - 1), r.top + 118);
    };
    if (keys.up != 0) {
      if (previousArea == kSlot1) {
        // Up on the top slot scrolls and leaves the flag set. Elsewhere it moves the selection one
        // slot up and clears the flag, so one press moves one slot. From no area it selects slot
        // 4.
        if (firstEntry > 0) scrollTo(firstEntry - 1);
      } else {
        select(previousArea == kNone ? kSlot4 : previousArea - 1);
        keys.up = 0;
      }
    }
    if (keys.down != 0) {
      if (hoveredArea == kSlot4) {
        scrollTo(std::min(firstEntry + 1, maxFirstEntry));
      } else {
        select(hoveredArea == kNone ? kSlot1 : std::min(hoveredArea + 1, 4));
        keys.down = 0;
      }
    }
    if (keys.pageUp != 0) scrollTo(std::max(firstEntry - 4, 0));
    if (keys.pageDown != 0) scrollTo(std::min(firstEntry + 4, maxFirstEntry));
  }

  // RectAt gives the 1-based area under the pointer, or 0 when none.
  hoveredArea = static_cast<uint8_t>(menu::RectAt(areaRects, 8, mouse.x, mouse.y));

  const int32_t count = HistoryCount();
  auto voiceOf = [this, count](int slot) -> const char* {
    const int64_t row = int64_t{firstEntry} + slot - 1;
    // Null for a row outside the history or one without a voice name.
    if (theApp == nullptr || row < 0 || row >= count || theApp->backlogVoice[row][0] == '\0') return nullptr;
    return theApp->backlogVoice[row];
  };

  // A frame that changes the hover only redraws and returns, so a click is handled on a later
  // frame.
  if (hoveredArea != previousArea) {
    if (hoveredArea >= kSlot1 && hoveredArea <= kSlot4) {
      DrawBacklogBackground(screen);
      if (voiceOf(hoveredArea) != nullptr && screen != nullptr && Entry(kVoiceFrame) != nullptr) {
        const plat::Rect& r = areaRects[hoveredArea - 1];
        Picture* frame = Entry(kVoiceFrame);
        BlitAlphaRect(screen, r.left, r.top, frame, 0, 0, frame->Width() - 12, frame->Height());
      }
      DrawEntries(screen, firstEntry);
      DrawScrollBar(window, screen, firstEntry);
    } else if (hoveredArea == kUpArrow && entryCount >= 4) {
      Glow(screen, 744, 30, kPartUpGlow, 255);
    } else if (hoveredArea == kDownArrow && entryCount >= 4) {
      Glow(screen, 744, 550, kPartDownGlow, 255);
    } else if (hoveredArea == kClose) {
      menu::Restore(screen, Entry(kCleanPage), 735, 10, 800, 29);
      Glow(screen, 735, 10, kPartCloseHovered, 255);
    }
    // Leaving a glowing arrow or close button restores the whole right column from the clean page
    // and redraws the bar, which removes the glow.
    if (previousArea == kUpArrow || previousArea == kDownArrow || previousArea == kClose) {
      menu::Restore(screen, Entry(kCleanPage), 730, 0, 800, 600);
      DrawScrollBar(window, screen, firstEntry);
    }
    return;
  }

  if (hoveredArea == kTrack && mouse.left != 0) {
    // The thumb is drawn at thumbOffset + 62, so y is on the same scale as thumbOffset.
    const int32_t y = mouse.y - 62;
    if (dragging == 0) {
      dragging = 1;
      dragStartOffset = thumbOffset;
      dragStartY = y;
    } else if (y != dragStartY) {
      const int64_t first = (int64_t{dragStartOffset} + y - dragStartY) * (int64_t{count} - 4) / 486;
      firstEntry = first < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(first, maxFirstEntry));
      RedrawPage();
    }
    return;
  }

  if (mouse.left != 0) {
    mouse.left = 0;
    if (hoveredArea >= kSlot1 && hoveredArea <= kSlot4) {
      const char* voice = voiceOf(hoveredArea);
      if (voice != nullptr && theSettings.voiceOff == 0) {
        // A copy ended inside RowText, so the name passed to PlayFile stops within the buffer even
        // if the row fills all 256 bytes.
        const RowText name(theApp->backlogVoice[firstEntry + hoveredArea - 1]);
        // Any voice still playing is deleted before the new channel replaces it.
        DeleteVoiceSlot();
        voiceChannel = new VoiceChannel();
        if (voiceChannel->PlayFile(name.bytes)) {
          voiceChannel->Prepare();
          voiceChannel->Start(false);
        }
      }
    } else if ((hoveredArea == kUpArrow || hoveredArea == kDownArrow) && entryCount >= 4) {
      PlayInterfaceSound(kClickSound);
      firstEntry = hoveredArea == kUpArrow ? std::max(firstEntry - 1, 0) : std::min(firstEntry + 1, maxFirstEntry);
      RedrawPage();
      if (hoveredArea == kUpArrow) {
        Glow(screen, 744, 30, kPartUpGlow, 255);
      } else {
        Glow(screen, 744, 550, kPartDownGlow, 255);
      }
    } else if (hoveredArea == kClose) {
      PlayInterfaceSound(kClickSound);
      state = 5;
      stateStart = NowMs();
    }
  }
  // Reached on every frame that does not hold the button on the track, which ends a drag.
  dragging = 0;
  if (mouse.right != 0) LeaveTowardsStory();
}

void BacklogScreen::LeaveTowardsStory() {
  DeleteVoiceSlot();
  // The page becomes the screen as it looks now, so the fade out starts from what is shown.
  if (Picture* page = Entry(kPage)) screens::CopyWhole(page, ScreenPicture());
  state = 3;
  if (theMouseState != nullptr) theMouseState->right = 0;
  stateStart = NowMs();
}

void BacklogScreen::Highlight(bool rising) {
  Picture* screen = ScreenPicture();
  // Each half of the flash takes 200 ms. State 5 rises and state 6 falls by 255 minus the level,
  // so the close takes about 400 ms before the fade out.
  const StepProgress level = MeasureStep(NowMs() - stateStart, 200);
  const bool ends = level.done || modes::SkipRequested();
  if (!ends) {
    menu::Restore(screen, Entry(kCleanPage), 735, 10, 800, 40);
    Blit(screen, 735, 10, kPartCloseHovered);
    Glow(screen, 735, 10, kPartCloseFlash, rising ? level.stored : 255 - level.stored);
    return;
  }
  if (rising) {
    state = 6;
    stateStart = NowMs();
    return;
  }
  LeaveTowardsStory();
}

void BacklogScreen::FadeOut() {
  const StepProgress level = MeasureStep(NowMs() - stateStart, 500);
  const bool skip = modes::SkipRequested();
  if (skip && theMouseState != nullptr) theMouseState->ctrl = 0;
  if (!skip && !level.done) {
    RunTransition(TransitionEffect::CrossFade, ScreenPicture(), ScreenSnapshot, Entry(kPage), 0, 0, 0, 0,
                  plat::kScreenWidth, plat::kScreenHeight, level.stored, 0);
    return;
  }
  screens::CopyWhole(ScreenPicture(), ScreenSnapshot);
  state = 4;
}

void BacklogScreen::Close() {
  // Returning to state 0 makes the next visit rebuild the page from the current stage and history.
  state = 0;
  if (theScriptEngine != nullptr && theScriptEngine->windowStyle != 0 && theTextFont != nullptr) {
    theTextFont->Create(26, FontKind::VerticalMincho);
  }
  // Frees the table from entry 10 on, which includes the page, clean page, controls and voice
  // frame.
  menu::FreeEntries(10, 47);
  if (theApp != nullptr) theApp->mode = theApp->returnMode;
}

void BacklogScreen::DrawScrollBar(plat::Window*, Picture* picture, int32_t first) {
  const int32_t count = HistoryCount();
  // Maps the first row onto a 478-pixel thumb range. With 54 rows, first 50 gives 50 × 478 / 50 =
  // 478, the bottom of the range.
  thumbOffset = count > 4 ? static_cast<int32_t>(int64_t{first} * 478 / (count - 4)) : 0;
  if (picture == nullptr) return;
  Blit(picture, 742, 15, kPartClose);
  Blit(picture, 766, 66, kPartTrack);
  if (count > 3) Blit(picture, 761, thumbOffset + 62, hoveredArea == kTrack ? kPartThumbHovered : kPartThumb);
  Blit(picture, 744, 30, kPartUp);
  Blit(picture, 744, 550, kPartDown);
}

void BacklogScreen::DrawEntries(Picture* picture, int32_t first) {
  if (theApp == nullptr || theTextFont == nullptr || picture == nullptr) return;
  const int32_t count = HistoryCount();
  for (int b = 0; b < 4; ++b) {
    const int64_t row = int64_t{first} + b;
    if (row < 0 || row >= count) continue;
    const RowText speaker(theApp->backlogSpeaker[row]);
    if (speaker.length > 0) {
      // Centres the speaker name around x 54. A 6-byte name gives 54 − 10 × 2 = 34.
      int pen = 54 - 10 * ((speaker.length - 2) / 2);
      for (int i = 0; i < speaker.length;) {
        const int n = CharacterBytes(speaker.bytes + i);
        if (n == 0) break;
        pen += theTextFont->DrawGlyphDense(picture, pen - 8, kSlotPitch * b + 10, speaker.bytes + i, kYellow);
        i += n;
      }
    }
    const RowText text(theApp->backlogText[row]);
    const auto* u = reinterpret_cast<const uint8_t*>(text.bytes);
    if (text.length >= 2 && u[0] == 0x81 && u[1] == 0xA6) {
      // A recorded choice ("※"), centred.
      int pen = 378 - 13 * ((text.length - 2) / 2);
      for (int i = 0; i < text.length;) {
        const int n = CharacterBytes(text.bytes + i);
        if (n == 0) break;
        pen += theTextFont->DrawGlyphDense(picture, pen - 8, kSlotPitch * b + 66, text.bytes + i, kViolet);
        i += n;
      }
    } else if (text.length > 0) {
      DrawText(picture, text.bytes, b);
    }
  }
}

void BacklogScreen::DrawText(Picture* picture, const char* text, int slot) {
  const int length = static_cast<int>(strnlen(text, kRowBytes));
  int pen = kTextX, y = kSlotPitch * slot + 34, lineBytes = 0;
  auto newLine = [&] {
    y += kLinePitch;
    pen = kTextX;
    lineBytes = 0;
  };
  for (int i = 0; i < length;) {
    // A size tag switches the font size for the rest of the row. Every tag is skipped as a whole
    // and never drawn.
    if (text[i] == '#') {
      const TextTagExtent tag = MeasureTextTag(text + i);
      if (tag.isSize) theTextFont->Create(tag.size, FontKind::Mincho);
      i += tag.length;
      continue;
    }
    if (text[i] == '<') {
      // A ruby has the form of a first '<', the base text, a second '<', then the reading up to
      // '>'. The first '<' records where the base starts.
      if (rubyOpen == 0) {
        rubyStartX = static_cast<int16_t>(pen);
        rubyY = static_cast<int16_t>(y - 12);
        rubyOpen = 1;
        ++i;
      } else {
        rubyEndX = static_cast<int16_t>(pen);
        rubyOpen = 0;
        const char* close = static_cast<const char*>(std::memchr(text + i + 1, '>', length - i - 1));
        if (close == nullptr) {
          ++i;  // without its ">" the reading is shown as text
          continue;
        }
        // The reading is capped at 127 bytes, so it always fits, with a terminator, in
        // DrawRubyReading's 128-byte copy.
        DrawRubyReading(picture, text + i + 1, std::min(static_cast<int>(close - (text + i + 1)), 127));
        i = static_cast<int>(close - text) + 1;
      }
      continue;
    }
    const int n = CharacterBytes(text + i);
    if (n == 0) break;
    pen += theTextFont->DrawGlyphDense(picture, pen - 8, y, text + i, kWhite);
    i += n;
    lineBytes += n;
    // The break mark is tested right after a two-byte character and consumed without being drawn.
    if (n == 2 && IsLineBreakMark(text + i)) {
      i += 2;
      newLine();
      continue;
    }
    // Wraps after 46 bytes on a line. A character that may not start a line is drawn at the end of
    // the current one before the wrap, without moving the pen.
    if (lineBytes >= kLineBytes) {
      if (CharacterBytes(text + i) == 2 && IsLineStartForbidden(text + i)) {
        theTextFont->DrawGlyphDense(picture, pen - 8, y, text + i, kWhite);
        i += 2;
      }
      newLine();
    }
  }
  // Keeps a ruby left open in one row from taking the next row's '<' as its closing marker.
  rubyOpen = 0;  // a ruby left open ends with its row
}

void BacklogScreen::DrawRubyReading(Picture* picture, const char* reading, int length) {
  char copy[128] = {};
  std::memcpy(copy, reading, static_cast<size_t>(length));
  theTextFont->Create(12, FontKind::Mincho);
  // Centres the reading over its base at 6 pixels per byte. A base from x 118 to 170 with a 4-byte
  // reading starts at 118 + 26 − 12 − 6 = 126.
  int x = rubyStartX + (rubyEndX - rubyStartX) / 2 - (length / 2) * 6 - 6;
  // An end before the start means the base wrapped onto a new line. The reading is then placed
  // just left of the start.
  if (rubyEndX < rubyStartX) {
    if (plat::Dialogs* dialogs = plat::host().dialogs) {
      dialogs->Show("Not Disp", "\x82\xe9\x82\xd1", plat::BoxKind::Ok, true);  // "るび"
    }
    x = rubyStartX - (length / 2) * 6 - 6;
  }
  for (int i = 0; i < length;) {
    const int n = CharacterBytes(copy + i);
    if (n == 0) break;
    theTextFont->DrawGlyphLight(picture, x, rubyY + 2, copy + i, kWhite);
    x += theTextFont->DrawGlyphLight(picture, x, rubyY + 2, copy + i, kWhite);
    i += n;
  }
  // Restores the size-26 text font for the rest of the row, which also drops any size set by a tag
  // earlier in it.
  theTextFont->Create(26, FontKind::Mincho);
}
