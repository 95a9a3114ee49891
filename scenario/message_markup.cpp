// Message markup: the layout tests, the five tags ("#s" size, "#f" face, "#p" stage, "#b" sound, "#v" voice) and the
// ruby reading.
#include "scenario/message_markup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/picture.h"
#include "engine/resource/resource_paths.h"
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
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"
#include "scenario/skip_rules.h"

// Any byte from 0x80 up counts as a lead byte, so the trail byte is never examined here.
bool IsLeadByte(const char* p) { return static_cast<uint8_t>(*p) >= 0x80; }

bool IsLineBreakMark(const char* p) { return static_cast<uint8_t>(p[0]) == 0x81 && static_cast<uint8_t>(p[1]) == 0x90; }

bool IsLineStartForbidden(const char* p) {
  if (p[0] == '\0') return false;
  const uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
  return std::find(std::begin(KinsokuChars), std::end(KinsokuChars), code) != std::end(KinsokuChars);
}

bool IsSpeakerMark(const char* p) { return static_cast<uint8_t>(p[0]) == 0x81 && static_cast<uint8_t>(p[1]) == 0xF2; }

// A lead byte whose next byte is the terminator gives 0, so callers stop before reading past the
// end.
int CharacterBytes(const char* p) {
  if (p[0] == '\0') return 0;
  if (!IsLeadByte(p)) return 1;
  return p[1] == '\0' ? 0 : 2;
}

// An out-of-range value saturates: "99999999999" clamps to 2147483647.
int32_t ParseLong32(const char* digits) {
  errno = 0;
  const long long v = std::strtoll(digits, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

namespace {

constexpr int kFieldMax = 127;  // bytes a tag field keeps
// Ruby y is given in screen coordinates; subtracting this converts it to the window composite's
// coordinates.
constexpr int kWindowTop = 429;
constexpr plat::Rect kWholeScreen{0, 0, 800, 600};

// The tag copied into a zeroed work buffer; reads past the copy see zeros, so a scan ends at the message's end.
struct TagScan {
  char work[256] = {};
  int pos = 1;

  explicit TagScan(const char* text) {
    for (int i = 0; i < 255 && text[i] != '\0'; ++i) work[i] = text[i];
  }
  char At() const { return pos < 256 ? work[pos] : '\0'; }
  bool AtEnd() const { return At() == '\0'; }

  // "(" n ")": each byte before ")" replaces the last, so only the one before ")" counts. False at the end.
  bool LastDigitField(char close, int32_t& value) {
    // The second byte stays zero, so number is always a one-character string: "(12)" reads as 2.
    char number[2] = {};
    // An opening "(" (for ")") or "[" (for any other close) is skipped only if present, so the
    // digits may also follow the letter directly.
    if (At() == (close == ')' ? '(' : '[')) ++pos;
    while (!AtEnd() && At() != close) number[0] = work[pos++];
    if (AtEnd()) return false;
    ++pos;  // the close
    value = ParseLong32(number);
    return true;
  }
  // Every byte up to one of the stops, kept in order (at most kFieldMax). The stop found, or '\0' at the end.
  char RunField(const char* stops, std::string& field) {
    field.clear();
    while (!AtEnd() && std::strchr(stops, At()) == nullptr) {
      if (static_cast<int>(field.size()) < kFieldMax) field.push_back(work[pos]);
      ++pos;
    }
    return At();
  }
};

void ShowBox(const char* text, const char* caption) {
  if (plat::Dialogs* dialogs = plat::host().dialogs) dialogs->Show(text, caption, plat::BoxKind::Ok, true);
}

// Slot x is the body's centre: a 200-pixel-wide body at x 400 starts at 300. With no body picture,
// x itself is returned.
int16_t BodyLeft(int slot, int16_t x) {
  Picture* body = PictureTable[slot];
  const int w = body != nullptr ? body->Width() : 0;
  return static_cast<int16_t>(x - w / 2);
}

// The face cell of face `face` from the slot's face sheet onto one picture, at the face's place in the body.
void DrawFace(Picture* target, int slot, int face, int16_t x0, const int16_t (&cell)[4]) {
  if (target == nullptr || FaceFrame[slot] == nullptr) return;
  // Faces sit five to a row on the sheet, where cell[2] and cell[3] are the cell size and cell[0]
  // and cell[1] the offset in the body. For example, face 7 with cell {10, 20, 64, 64} takes (128,
  // 64)-(192, 128) and draws it at (x0 + 10, 20).
  const int column = face % 5, row = face / 5;
  const plat::Rect src{column * cell[2], row * cell[3], column * cell[2] + cell[2], row * cell[3] + cell[3]};
  target->BlitAlpha(FaceFrame[slot], x0 + cell[0], cell[1], &src, nullptr, nullptr);
}

// The face area put back from the clean background before a new face is drawn over it.
void RestoreFaceArea(Picture* target, int16_t x0, const int16_t (&cell)[4]) {
  Picture* backUp = PictureTable[PictureSlot::BackUp];
  if (target == nullptr || backUp == nullptr) return;
  const int x = x0 + cell[0], y = cell[1];
  const plat::Rect src{x, y, x + cell[2], y + cell[3]};
  target->BlitKeyed(backUp, x, y, &src, nullptr, nullptr);
}

void InvalidateWholeScreen(ScriptEngine& engine) {
  theApp->dirtyRect = kWholeScreen;
  if (engine.hwnd != nullptr) engine.hwnd->Invalidate(kWholeScreen);
}

}  // namespace

TextTagExtent MeasureTextTag(const char* text) {
  TextTagExtent extent;
  TagScan scan(text);
  // Position 0 must be '#' and position 1 one of the five letters; the field scans begin at
  // position 2.
  const char letter = scan.work[1];
  if (scan.work[0] != '#' || letter == '\0' || std::strchr("sfpbv", letter) == nullptr) return extent;
  scan.pos = 2;
  std::string field;
  int32_t number = 0;
  switch (letter) {
    case 's':
      if (scan.RunField("#", field) != '#') return extent;
      extent.isSize = true;
      extent.size = ParseLong32(field.c_str());
      break;
    case 'f':
      if (!scan.LastDigitField(')', number) || scan.AtEnd()) return extent;
      ++scan.pos;
      if (scan.RunField("]", field) != ']') return extent;
      ++scan.pos;
      if (scan.RunField("#", field) != '#') return extent;
      break;
    case 'p':
      for (;;) {
        if (!scan.LastDigitField(')', number) || scan.AtEnd()) return extent;
        ++scan.pos;
        if (!scan.LastDigitField(']', number)) return extent;
        const char stop = scan.RunField(":#", field);
        if (stop == '\0') return extent;
        if (stop == '#') break;
        ++scan.pos;
      }
      break;
    default:  // "b", "v"
      if (!scan.LastDigitField(')', number) || scan.RunField("#", field) != '#') return extent;
      break;
  }
  // pos sits on the closing '#', so the tag spans pos + 1 bytes: "#s20#" closes at 4 and measures
  // 5.
  extent.length = scan.pos + 1;
  return extent;
}

int ScriptEngine::RunTextTag(const char* text, int index) {
  TagScan scan(text);
  const char letter = scan.work[1];
  // A non-tag skips only the '#' and its letter, the same 2 bytes as a tag left open.
  if (scan.work[0] != '#' || std::strchr("sfpbv", letter) == nullptr || letter == '\0') return index + 2;
  scan.pos = 2;
  const int unclosed = index + 2;
  std::string field;

  switch (letter) {
    case 's': {
      if (scan.RunField("#", field) != '#') return unclosed;
      // The new size stays in force until the next "#s" or until a ruby resets it to 26.
      if (theTextFont != nullptr) theTextFont->Create(ParseLong32(field.c_str()), FontKind::Mincho);
      break;
    }
    case 'f': {
      int32_t slot = 0;
      if (!scan.LastDigitField(')', slot)) return unclosed;
      if (scan.AtEnd()) return unclosed;
      ++scan.pos;  // the "[" is passed over unread
      if (scan.RunField("]", field) != ']') return unclosed;
      ++scan.pos;
      std::string rest;
      if (scan.RunField("#", rest) != '#') return unclosed;
      const int32_t face = ParseLong32(field.c_str());
      if (slot < 0 || slot >= 10) break;  // one digit always names a slot; a sign or letter reads as 0
      // The face number is cut to a byte: 300 is stored as 44.
      const auto faceByte = static_cast<uint8_t>(face);
      theApp->slotFace[slot] = faceByte;
      const int16_t x0 = BodyLeft(slot, theApp->slotX[slot]);
      int16_t cell[4];
      if (MarkupFaceCell(slot, cell)) {
        if (FaceFrame[slot] == nullptr) ShowBox("Not FaceFrame", "Error:SetScrCharSet");
        // Screen and Stage both get the face, so a later restore from Stage keeps it. The old face
        // area is first restored from BackUp so a smaller new face leaves no remnant.
        for (int target : {PictureSlot::Screen, PictureSlot::Stage}) {
          RestoreFaceArea(PictureTable[target], x0, cell);
          DrawFace(PictureTable[target], slot, faceByte, x0, cell);
        }
      }
      InvalidateWholeScreen(*this);
      break;
    }
    case 'p': {
      struct Entry {
        int32_t slot, face, x;
      } entries[3] = {};
      int count = 0;
      for (;;) {
        Entry e{};
        if (!scan.LastDigitField(')', e.slot)) return unclosed;
        if (scan.AtEnd()) return unclosed;
        ++scan.pos;  // "["
        if (!scan.LastDigitField(']', e.face)) return unclosed;
        const char stop = scan.RunField(":#", field);
        if (stop == '\0') return unclosed;
        e.x = ParseLong32(field.c_str());
        if (count < 3) entries[count++] = e;  // a fourth character has no place on the stage
        if (stop == '#') break;
        ++scan.pos;  // ":"
      }
      // The whole BackUp picture is copied over Screen and Stage, so any character not named in
      // this tag disappears from both.
      Picture* backUp = PictureTable[PictureSlot::BackUp];
      if (backUp != nullptr) {
        for (int target : {PictureSlot::Screen, PictureSlot::Stage}) {
          if (PictureTable[target] != nullptr) PictureTable[target]->BlitKeyed(backUp, 0, 0, nullptr, nullptr, nullptr);
        }
      } else {
        ShowBox("Not BackUp", "error");
      }
      MarkupClearCharacters();
      for (int k = 0; k < count; ++k) {
        const Entry& e = entries[k];
        // A sign or a letter reads as 0 in ParseLong32, so this rejects only out-of-range numbers.
        if (e.slot < 0 || e.slot >= 10) continue;
        const auto x = static_cast<int16_t>(e.x);
        theApp->slotX[e.slot] = x;
        theApp->slotShown[e.slot] = 1;
        theApp->slotFace[e.slot] = static_cast<uint8_t>(e.face);
        const int16_t x0 = BodyLeft(e.slot, x);
        int16_t cell[4];
        const bool hasCell = MarkupFaceCell(e.slot, cell);
        if (hasCell && FaceFrame[e.slot] == nullptr) ShowBox("Not FaceFrame", "Error:SetScrCharSet");
        for (int target : {PictureSlot::Screen, PictureSlot::Stage}) {
          Picture* to = PictureTable[target];
          Picture* body = PictureTable[e.slot];
          if (to == nullptr) continue;
          // The body is drawn first and the face over it, on each picture.
          if (body != nullptr) to->BlitAlpha(body, x0, 0, nullptr, nullptr, nullptr);
          if (hasCell) DrawFace(to, e.slot, static_cast<uint8_t>(e.face), x0, cell);
        }
      }
      InvalidateWholeScreen(*this);
      break;
    }
    case 'b':
    case 'v': {
      int32_t number = 0;
      if (!scan.LastDigitField(')', number)) return unclosed;
      if (scan.RunField("#", field) != '#') return unclosed;
      // The field's extension is replaced with ".ogg" for both the sound and the voice.
      const std::string name = StripExtension(field) + ".ogg";
      if (letter == 'b') {
        // Four effect slots; the tag never records a name for the ambient loop.
        if (number < 0 || number > 3 || theSettings.seOff != 0 || EffectSkipped(SkipStateOf(*this))) break;
        // The slot's previous channel is deleted before the new one is made. A channel whose file
        // fails to load stays in the slot but is never started.
        DeleteEffectSlot(number);
        SeChannel*& slot = effectChannels[number];
        slot = new SeChannel();
        if (slot->PlayFile(name)) {
          slot->Prepare();
          slot->SetVolume(theSettings.seVolume);
          slot->Start(false);
        }
        break;
      }
      // The buffer is zeroed and at most sizeof - 1 bytes are copied, so a long name is cut but
      // always terminated.
      std::memset(pendingVoice, 0, sizeof pendingVoice);
      std::memcpy(pendingVoice, name.data(), std::min(name.size(), sizeof pendingVoice - 1));
      if (!VoiceSilenced(SkipStateOf(*this), theSettings.voiceOff != 0)) {
        // The voice starts when the wait ends: decoded meanwhile.
        PredictSound(ResourceKind::Voice, name);
        theApp->mode = AppMode::VoiceWait;
        voiceChained = 1;
        modeStep = 0;
        stepStart = modes::NowMs();  // the wait's time-out counts from here
      }
      // A pending left click is cleared, so it is not taken as the wait's end.
      if (theMouseState != nullptr) theMouseState->left = 0;
      break;
    }
    default:
      return unclosed;
  }
  return index + scan.pos + 1;
}

int ScriptEngine::DrawRuby(const char* text, int index) {
  // The reading runs to ">"; without one, the "<" is passed and the rest shows as text.
  const char* close = std::strchr(text + 1, '>');
  if (close == nullptr) return index + 1;
  const int length = static_cast<int>(close - (text + 1));
  char reading[128] = {};
  // Readings longer than kFieldMax bytes are cut; the zeroed buffer keeps the copy terminated.
  std::memcpy(reading, text + 1, static_cast<size_t>(std::min(length, kFieldMax)));
  // The result steps past the '>': with "<abc>" the close is 4 bytes from the '<', so the result
  // is index + 5.
  const int result = index + static_cast<int>(close - text) + 1;
  if (rubyEndX < rubyX || theTextFont == nullptr) return result;  // the base was broken across lines

  const int l = static_cast<int>(std::strlen(reading));
  // Readings are drawn at size 12, each character 6 pixels wide.
  theTextFont->Create(12, FontKind::Mincho);
  // The reading is centred over the base. For example, with base 100 to 152 and 4 reading bytes, x
  // = 26 + 100 - 12 = 114.
  int x = ((rubyEndX - rubyX) >> 1) + rubyX - (l / 2) * 6;
  for (int i = 0; i < l;) {
    const int n = CharacterBytes(reading + i);
    // A lone lead byte at the end stops the drawing.
    if (n == 0) break;
    theTextFont->DrawGlyphLight(EnginePictures.windowComposite, x, rubyY - kWindowTop, reading + i, 0xFFFFFF);
    x += theTextFont->DrawGlyphLight(EnginePictures.windowComposite, x, rubyY - kWindowTop, reading + i, 0xFFFFFF);
    i += n;
  }
  // Size 26 is set back unconditionally, even if an "#s" tag had chosen another size.
  theTextFont->Create(26, FontKind::Mincho);
  return result;
}
