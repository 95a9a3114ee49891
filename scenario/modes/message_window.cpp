// The horizontal message window: speaker line, typing with markup and line breaks, the click wait, skip and auto,
// hiding with Space; and the right click shared with the vertical text.
#include <cstring>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "platform/window.h"
#include "scenario/message_markup.h"
#include "scenario/modes/message_page.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/skip_rules.h"

namespace msgpage {

// A missing mouse or key state reads as no input, so these tests never fail on a null state.
bool LeftClick() { return theMouseState != nullptr && theMouseState->left != 0; }
bool RightClick() { return theMouseState != nullptr && theMouseState->right != 0; }
bool SpaceKey() { return theKeyState != nullptr && theKeyState->space != 0; }
bool CtrlHeld() { return theMouseState != nullptr && theMouseState->ctrl != 0; }

void ClearInputs() {
  if (theMouseState != nullptr) theMouseState->left = theMouseState->right = 0;
  if (theKeyState != nullptr) theKeyState->space = 0;
}

namespace {

// Only the left button is cleared, so a right click or Space seen in the same frame is still there
// for the right-click and hide handlers.
void ClearLeft() {
  if (theMouseState != nullptr) theMouseState->left = 0;
}

// Ends the page and returns to the interpreter at step 0. A click or skip stops the voice and
// effect slot; the auto timer only deletes a voice that has finished.
void Advance(ScriptEngine& engine, bool byAuto) {
  ClearLeft();
  if (byAuto) {
    // The auto timer leaves a playing voice and the effects alone.
    if (voiceChannel != nullptr && voiceChannel->IsFinished()) DeleteVoiceSlot();
  } else {
    StopPageSounds();
  }
  // Only ids inside the read table are recorded, so an id of -1 or one past the table marks
  // nothing.
  if (engine.messageId >= 0 && engine.messageId < static_cast<int32_t>(std::size(theSettings.messageRead))) {
    theSettings.messageRead[engine.messageId] = 1;
  }
  engine.modeStep = 0;
  theApp->mode = AppMode::Script;
  engine.speakerName.clear();
  if (engine.windowStyle != 0) engine.screenEffect = 0;
}

}  // namespace

// On a speaker mark the mode goes back to Script while modeStep stays 0, so the next message
// starts at step 0 again with the name set. On false the caller goes on with this text as the
// page.
bool TakeSpeakerLine(ScriptEngine& engine, const char* text) {
  if (!IsSpeakerMark(text)) return false;
  // The name is everything after the two bytes the mark takes.
  engine.speakerName.assign(text + 2);
  ClearLeft();
  theApp->mode = AppMode::Script;
  return true;
}

void StopPageSounds() {
  DeleteVoiceSlot();
  DeleteEffectSlot(0);
}

void AskToStopReplay(ScriptEngine& engine) {
  // "中断しますか？"
  static constexpr char kStopReplay[] = "\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
  plat::Dialogs* dialogs = plat::host().dialogs;
  // With no dialog host this counts as Cancel, and the replay goes on.
  const bool ok = dialogs != nullptr && dialogs->Show(kStopReplay, kWindowTitle, plat::BoxKind::OkCancelQuestion,
                                                      true) == plat::BoxAnswer::Ok;
  if (ok) {
    StopPageSounds();
    // The whole screen is marked dirty so the scene list redraws all of it.
    theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
    theApp->mode = AppMode::SceneReplay;
    engine.speakerName.clear();
    // The ambient loop goes with the name that would restart it.
    for (int slot : {2, 1}) DeleteEffectSlot(slot);
    std::memset(theApp->loopSoundName, 0, sizeof theApp->loopSoundName);
    // Step 0, so a later message starts from the beginning.
    engine.modeStep = 0;
  }
  theMouseState->right = 0;
}

// Callers pass clearLeft when the click that hurried the page must not also advance it.
// takeEndTime restarts the auto clock used by TryAdvance.
void CompletePage(ScriptEngine& engine, bool clearLeft, bool takeEndTime) {
  engine.modeStep = 3;
  engine.ResetClickWait();
  if (clearLeft) ClearLeft();
  if (takeEndTime) engine.textEndTime = modes::NowMs();
}

// The order matters. A click counts only when no icon is busy and none is hovered, so pressing a
// system button does not turn the page. Next come skip and at-once pages, and auto comes last.
bool TryAdvance(ScriptEngine& engine) {
  if (LeftClick() && engine.iconBusy == 0 && engine.hoveredButton == 0) {
    Advance(engine, false);
    return true;
  }
  if (PageSkipped(SkipStateOf(engine)) || engine.pageAtOnce != 0) {
    Advance(engine, false);
    return true;
  }
  if (engine.autoOn == 0) return false;
  if (voiceChannel != nullptr) {
    if (!voiceChannel->IsFinished()) return false;
  } else if (modes::NowMs() - engine.textEndTime <= static_cast<uint32_t>(3000 - 30 * theSettings.autoSpeed)) {
    return false;
  }
  Advance(engine, true);
  return true;
}

// The delay is 100 - textSpeed ms, so speed 60 waits 40 ms. A click is not cleared here, so back
// at step 2 ShowText sees it and shows the rest of the page at once.
void TypingDelay(ScriptEngine& engine) {
  if (modes::NowMs() - engine.glyphTime > static_cast<uint32_t>(100 - theSettings.textSpeed) || LeftClick() ||
      CtrlHeld()) {
    engine.modeStep = 2;
  }
}

}  // namespace msgpage

namespace {

constexpr int kWindowX = 9, kWindowTop = 429;
constexpr int kLineStartX = 62, kFirstLineY = 480, kSpeakerX = 48, kSpeakerY = 441;
// kLineBytes counts bytes, so a line holds 23 double-byte glyphs.
constexpr int kLinePitch = 39, kLineBytes = 46;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr plat::Rect kWholeScreen{0, 0, 800, 600};

void NewLine(ScriptEngine& e) {
  e.penY = static_cast<int16_t>(e.penY + kLinePitch);
  e.penX = kLineStartX;
  e.lineBytes = 0;
}

// Glyphs go into the window composite, not the screen, so the screen-space pen y is moved up by
// the window top: the first line at 480 lands at 51. With no font the advance is 0 and the pen
// stays put.
int DrawGlyph(ScriptEngine& e, const char* p) {
  if (theTextFont == nullptr) return 0;
  const int advance =
      theTextFont->DrawGlyphDense(EnginePictures.windowComposite, e.penX, e.penY - kWindowTop, p, kWhite);
  e.penX = static_cast<int16_t>(e.penX + advance);
  return advance;
}

// The line rules after a glyph: a "＄" that follows it, or the 46-byte break with a forbidden character hung at the
// end of the full line. After a typed single-byte glyph only the 46-byte break applies.
void AfterGlyph(ScriptEngine& e, const char* text, bool singleTyped, bool eatBlank) {
  int i = e.textIndex;
  // The line-break mark is two bytes, checked at the index just after the glyph. With eatBlank, a
  // second mark right after it is taken as well.
  if (!singleTyped && IsLineBreakMark(text + i)) {
    NewLine(e);
    i += 2;
    if (eatBlank && IsLineBreakMark(text + i)) {
      NewLine(e);
      i += 2;
    }
    e.textIndex = i;
    return;
  }
  if (e.lineBytes < kLineBytes) return;
  // A forbidden character is drawn past the limit at the end of the full line and skipped, so it
  // cannot open the next line. NewLine resets the byte count either way.
  if (!singleTyped && IsLineStartForbidden(text + i)) {
    DrawGlyph(e, text + i);
    e.textIndex = i + 2;
  }
  NewLine(e);
}

// Mark is a tag or ruby delimiter that draws no glyph. VoiceWait stops the walk with textIndex
// kept, so a later frame resumes there.
enum class Item { Glyph, Mark, VoiceWait, End };

// One item of the text at the index: a tag, a ruby delimiter or a glyph with its line rules.
Item WalkOne(ScriptEngine& e, const char* text, int length, bool typing, bool eatBlank) {
  const int i = e.textIndex;
  if (i >= length) return Item::End;
  if (text[i] == '#') {
    e.textIndex = e.RunTextTag(text + i, i);
    // The chained-voice flag is taken here, so only one VoiceWait comes from it.
    if (e.voiceChained != 0) {
      e.voiceChained = 0;
      return Item::VoiceWait;
    }
    return Item::Mark;
  }
  if (text[i] == '<') {
    // The first '<' notes where the ruby goes, 12 px above the line. The second '<' notes the base
    // text's end x and lets DrawRuby consume the reading, returning the index after it.
    if (e.rubyOpen == 0) {
      e.rubyX = e.penX;
      e.rubyY = static_cast<int16_t>(e.penY - 12);
      e.rubyOpen = 1;
      e.textIndex = i + 1;
    } else {
      e.rubyEndX = e.penX;
      e.textIndex = e.DrawRuby(text + i, i);
      e.rubyOpen = 0;
    }
    return Item::Mark;
  }
  const int n = CharacterBytes(text + i);
  if (n == 0) {
    e.textIndex = length;  // a lead byte without its partner ends the text
    return Item::End;
  }
  DrawGlyph(e, text + i);
  e.textIndex = i + n;
  e.lineBytes = static_cast<uint8_t>(e.lineBytes + n);
  AfterGlyph(e, text, typing && n == 1, eatBlank);
  return Item::Glyph;
}

// The pen is left after the name, but step 1 resets it right away.
void ShowSpeaker(ScriptEngine& e, int16_t x, int16_t y) {
  e.speakerLength = static_cast<int32_t>(e.speakerName.size());
  e.penX = x;
  e.penY = y;
  const char* name = e.speakerName.c_str();
  for (int i = 0; i < e.speakerLength;) {
    const int n = CharacterBytes(name + i);
    if (n == 0) break;
    DrawGlyph(e, name + i);
    i += n;
  }
}

void ShowText(ScriptEngine& e, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  // Skipping, an at-once page, a click with no icon busy, or speed 100 shows the page in one
  // frame. A skipped page does not restart the auto clock.
  const bool skipped = PageSkipped(SkipStateOf(e)) || e.pageAtOnce != 0;
  const bool atOnce = skipped || (msgpage::LeftClick() && e.iconBusy == 0) || theSettings.textSpeed == 100;
  if (atOnce) {
    const bool eatBlank = skipped && SkipEatsBlankLine(SkipStateOf(e));
    for (;;) {
      const Item item = WalkOne(e, text, length, false, eatBlank);
      // modeStep stays 2, so the walk resumes from textIndex on a later frame.
      if (item == Item::VoiceWait) return;
      if (item == Item::End) break;
    }
    msgpage::CompletePage(e, true, !skipped);
    return;
  }
  // Marks cost no frame: the loop goes on until one glyph is drawn or the text ends.
  for (;;) {
    const Item item = WalkOne(e, text, length, true, false);
    if (item == Item::VoiceWait) return;
    if (item != Item::Mark) break;
  }
  if (e.textIndex >= length) {
    msgpage::CompletePage(e, false, true);
  } else if (theSettings.textSpeed <= 99) {
    e.glyphTime = modes::NowMs();
    e.modeStep = 4;
  }
}

// acted is true whenever the window is hidden, even with no input, so a hidden window never
// advances the page. Any click or Space restores the saved screen.
void HideOrShowWindow(ScriptEngine& e, bool& acted) {
  acted = true;
  Picture* screen = PictureTable[PictureSlot::Screen];
  if (e.windowHidden != 0) {
    if (!(msgpage::RightClick() || msgpage::LeftClick() || msgpage::SpaceKey())) return;
    msgpage::ClearInputs();
    if (screen != nullptr && ScreenSnapshot != nullptr) {
      screen->BlitKeyed(ScreenSnapshot, 0, 0, nullptr, nullptr, nullptr);
    }
    delete ScreenSnapshot;
    ScreenSnapshot = nullptr;
    theApp->dirtyRect = kWholeScreen;
    e.windowHidden = 0;
    e.windowShown = 1;
    return;
  }
  if (msgpage::SpaceKey()) {
    msgpage::StopPageSounds();
    delete ScreenSnapshot;
    // The snapshot keeps the screen with the window, and the screen is replaced by Stage, which
    // has none.
    ScreenSnapshot = new Picture();
    ScreenSnapshot->CreateKeyed(800, 600);
    ScreenSnapshot->image->SetColorKey(0, 255, 0);
    if (screen != nullptr) {
      ScreenSnapshot->BlitKeyed(screen, 0, 0, nullptr, nullptr, nullptr);
      if (Picture* stage = PictureTable[PictureSlot::Stage]) screen->BlitKeyed(stage, 0, 0, nullptr, nullptr, nullptr);
    }
    theApp->dirtyRect = kWholeScreen;
    e.windowHidden = 1;
    e.windowShown = 0;
    theKeyState->space = 0;
    return;
  }
  acted = false;
}

}  // namespace

bool ScriptEngine::RunMessageWindow(const char* text) {
  // The right click is handled first because it may switch to the system menu or the scene list.
  HandleMessageRightClick();
  if (theApp->mode != AppMode::Message) return true;  // the menu or the scene list took over
  previousButton = hoveredButton;
  hoveredButton = HitTestSystemIcons();
  switch (modeStep) {
    case 0:
      if (Picture* composite = EnginePictures.windowComposite) {
        // Redrawing the skin over the composite wipes the previous page's text.
        composite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
      }
      if (msgpage::TakeSpeakerLine(*this, text)) return true;
      windowShown = 1;
      modeStep = 1;
      break;
    case 1:
      if (!speakerName.empty()) ShowSpeaker(*this, kSpeakerX, kSpeakerY);
      textIndex = 0;
      lineBytes = 0;
      lineCount = 0;
      rubyOpen = 0;  // a ruby left open by the last page must not close on this one
      penX = kLineStartX;
      penY = kFirstLineY;
      // Counted once per page, at the page's setup.
      theApp->backlogCount += 1;
      modeStep = 2;
      break;
    case 2:
      ShowText(*this, text);
      break;
    case 3: {
      bool acted = false;
      HideOrShowWindow(*this, acted);
      if (!acted) msgpage::TryAdvance(*this);
      break;
    }
    case 4:
      msgpage::TypingDelay(*this);
      break;
    default:
      break;
  }
  return true;
}

bool ScriptEngine::HandleMessageRightClick() {
  // The click is ignored before step 2, while an icon is busy, or while the window is hidden; in
  // the hidden case HideOrShowWindow takes it instead.
  if (!msgpage::RightClick() || iconBusy != 0 || windowHidden != 0 || modeStep < 2) return true;
  if (replayMode != 0) {
    msgpage::AskToStopReplay(*this);
    return true;
  }
  msgpage::StopPageSounds();
  delete ScreenSnapshot;
  ScreenSnapshot = new Picture();
  ScreenSnapshot->CreateKeyed(800, 600);
  ScreenSnapshot->image->SetColorKey(0, 255, 0);
  Picture* screen = PictureTable[PictureSlot::Screen];
  Picture* stage = PictureTable[PictureSlot::Stage];
  if (screen != nullptr) {
    // Only the window rectangle, sized by the skin at (9, 429), is restored from Stage. The
    // snapshot then holds the scene without the window, and returnMode lets the menu come back to
    // this page.
    if (stage != nullptr && EnginePictures.windowSkin != nullptr) {
      const int w = EnginePictures.windowSkin->Width(), h = EnginePictures.windowSkin->Height();
      const plat::Rect window{kWindowX, kWindowTop, kWindowX + w, kWindowTop + h};
      screen->BlitKeyed(stage, kWindowX, kWindowTop, &window, nullptr, nullptr);
    }
    ScreenSnapshot->BlitKeyed(screen, 0, 0, nullptr, nullptr, nullptr);
  }
  theApp->returnMode = theApp->mode;
  theApp->mode = AppMode::SystemMenu;
  theMouseState->right = 0;
  speakerName.clear();
  return true;
}
