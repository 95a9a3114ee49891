// The saved game: the record's file form, its building from the story and its application after a load.
#include "scenario/save_record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/graphics/picture.h"
#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/interface_sound.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_channel.h"
#include "engine/text/text_font.h"
#include "platform/byte_order.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "scenario/character_tables.h"
#include "scenario/commands/command_support.h"
#include "scenario/fixed_field.h"
#include "scenario/message_markup.h"
#include "scenario/save_load.h"
#include "scenario/script_engine.h"

SaveRecord theSaveRecord{};

namespace {

// Every field in file order, padding included; reader and writer walk the same list.
template <class Record, class Visit>
void EachField(Record& r, Visit&& f) {
  f(r.screenshot), f(r.resumeOffset), f(r.returnMode), f(r.slotNames), f(r.bgmName), f(r.scriptName);
  f(r.loopSoundName), f(r.slotFace), f(r.padding1), f(r.slotX), f(r.slotShown), f(r.backgroundColour);
  f(r.tintColour), f(r.blackOut), f(r.comment), f(r.plainTextNoRuby), f(r.speakerName), f(r.variables);
  f(r.engineBytes), f(r.reservedByte), f(r.snowStyle), f(r.day), f(r.overlayEffect), f(r.padding2);
  f(r.backlogCount), f(r.dayBandShown), f(r.scriptTag), f(r.screenEffect), f(r.windowStyle), f(r.penX), f(r.penY);
  f(r.lineCount), f(r.backlogText), f(r.backlogSpeaker), f(r.backlogVoice), f(r.padding3), f(r.snowArea);
  f(r.saveDate), f(r.padding4);
}

struct FieldWriter {
  uint8_t* out;
  size_t at = 0;
  template <class T>
  void operator()(const T& value) {
    if constexpr (std::is_array_v<T>) {
      if constexpr (sizeof(std::remove_all_extents_t<T>) == 1) {
        std::memcpy(out + at, &value, sizeof value);
        at += sizeof value;
      } else {
        for (const auto& element : value) (*this)(element);
      }
    } else {
      plat::WriteLe(out + at, sizeof(T), static_cast<uint32_t>(value));
      at += sizeof(T);
    }
  }
};

struct FieldReader {
  const uint8_t* in;
  size_t at = 0;
  template <class T>
  void operator()(T& value) {
    if constexpr (std::is_array_v<T>) {
      if constexpr (sizeof(std::remove_all_extents_t<T>) == 1) {
        std::memcpy(&value, in + at, sizeof value);
        at += sizeof value;
      } else {
        for (auto& element : value) (*this)(element);
      }
    } else {
      const uint32_t raw = plat::ReadLe(in + at, sizeof(T));
      if constexpr (sizeof(T) == 2) {
        value = static_cast<T>(static_cast<uint16_t>(raw));
      } else {
        value = static_cast<T>(raw);
      }
      at += sizeof(T);
    }
  }
};

// A fixed field of a record read as at most its size.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kWindowX = 9, kWindowTop = 429;

// Sixty-four bytes a step: the three tables are 192 KB a record each way.
void ComplementBytes(void* to, const void* from, size_t bytes) {
  static_assert(sizeof(App::backlogText) % 64 == 0);
  auto* out = static_cast<uint8_t*>(to);
  const auto* in = static_cast<const uint8_t*>(from);
  for (size_t at = 0; at < bytes; at += 64) {
    uint64_t words[8];
    std::memcpy(words, in + at, 64);
    for (uint64_t& word : words) word = ~word;
    std::memcpy(out + at, words, 64);
  }
}

void ComplementRows(uint8_t (&to)[SaveRecord::kBacklogRows][256], const char (&from)[App::kBacklogRows][256]) {
  static_assert(SaveRecord::kBacklogRows == App::kBacklogRows && sizeof to == sizeof from);
  ComplementBytes(to, from, sizeof to);
}

// The rows back, complemented; the last byte of each stays zero so that every reader of a row finds its end.
void RestoreRows(char (&to)[App::kBacklogRows][256], const uint8_t (&from)[SaveRecord::kBacklogRows][256]) {
  ComplementBytes(to, from, sizeof to);
  for (auto& row : to) row[255] = 0;
}

Picture* LoadSystemPicture(const char* path) {
  auto* picture = new Picture();
  picture->Load(path, 0);  // a missing file stays an empty picture, which draws nothing
  return picture;
}

// A new 800x600 picture holding the record's screenshot.
Picture* ScreenshotPicture(const SaveRecord& r) {
  // A stage picture whose every pixel the rows below write: its block is not zeroed first.
  auto* picture = new Picture();
  picture->image->Allocate(800, 600, false);
  if (picture->Width() >= 800 && picture->Height() >= 600) {
    picture->image->SetColorKey(0, 255, 0);
    for (int y = 0; y < 600; ++y) std::memcpy(picture->image->PixelAddress(0, y), r.screenshot + y * 3200, 3200);
  }
  return picture;
}

// A looping music or ambient channel started again from its name.
template <class Channel>
void Restart(Channel& channel, std::string_view name, int32_t volume) {
  if (channel.PlayFile(name)) {
    channel.Prepare();
    channel.SetVolume(volume);
    channel.Start(true);
  }
}

// The tint as op TintStage lays it over the stage.
void DrawTint(Picture* stage, uint32_t argb) {
  const uint32_t alpha = argb >> 24;
  Picture tint;
  if (stage == nullptr || alpha == 0 || !tint.image->CreateFilled(800, 600, argb)) return;
  stage->BlitBlend(&tint, 0, 0, (255u - alpha) * 0x010101u, alpha * 0x010101u, nullptr, nullptr, nullptr);
}

// The horizontal window of the last message: the skin, the record's speaker and plain text, then the composite laid
// over picture 1. The engine's pen is borrowed for the tags and rubies and put back afterwards.
void DrawRecordWindow(ScriptEngine& e, const SaveRecord& r) {
  Picture* composite = EnginePictures.windowComposite;
  if (composite != nullptr) composite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  if (theTextFont != nullptr) {
    const std::string speaker(FieldText(r.speakerName));
    int x = 48;
    for (size_t i = 0; i < speaker.size();) {
      const int n = CharacterBytes(speaker.c_str() + i);
      if (n == 0) break;
      x += theTextFont->DrawGlyphDense(composite, x, 12, speaker.c_str() + i, kWhite);
      i += static_cast<size_t>(n);
    }
  }
  char text[257] = {};
  std::memcpy(text, e.plainTextNoRuby, 255);
  const int length = static_cast<int>(std::strlen(text));
  const int16_t savedX = e.penX, savedY = e.penY;
  constexpr int kLineStartX = 62, kFirstLineY = kWindowTop + 51, kLinePitch = 39, kLineBytes = 46;
  e.penX = kLineStartX;
  e.penY = kFirstLineY;
  e.rubyOpen = 0;
  int lineBytes = 0;
  auto newLine = [&] {
    e.penX = kLineStartX;
    e.penY = static_cast<int16_t>(e.penY + kLinePitch);
    lineBytes = 0;
  };
  auto draw = [&](const char* p) {
    if (theTextFont != nullptr) {
      e.penX =
          static_cast<int16_t>(e.penX + theTextFont->DrawGlyphDense(composite, e.penX, e.penY - kWindowTop, p, kWhite));
    }
  };
  for (int i = 0; i < length;) {
    if (text[i] == '#') {
      i = std::max(i + 1, e.RunTextTag(text + i, i));
      continue;
    }
    if (text[i] == '<') {
      if (e.rubyOpen == 0) {
        e.rubyX = e.penX;
        e.rubyY = static_cast<int16_t>(e.penY - 12);
        e.rubyOpen = 1;
        ++i;
      } else {
        e.rubyEndX = e.penX;
        i = std::max(i + 1, e.DrawRuby(text + i, i));
        e.rubyOpen = 0;
      }
      continue;
    }
    const int n = CharacterBytes(text + i);
    if (n == 0) break;
    draw(text + i);
    i += n;
    lineBytes += n;
    if (IsLineBreakMark(text + i)) {
      newLine();
      i += 2;
    } else if (lineBytes >= kLineBytes) {
      if (IsLineStartForbidden(text + i)) {
        const int m = CharacterBytes(text + i);
        draw(text + i);
        i += m;
      }
      newLine();
    }
  }
  e.penX = savedX;
  e.penY = savedY;
  e.rubyOpen = 0;
  e.voiceChained = 0;  // a voice tag of a damaged record must not turn the next page's first tag into a voice wait
  commands::DrawWholeByAlpha(PictureTable[PictureSlot::BaseFrame], composite, kWindowX, kWindowTop);
}

// The page of the vertical text again: the backdrop and the last lineCount backlog rows as columns.
void DrawRecordColumns(ScriptEngine& e) {
  Picture* stage = PictureTable[PictureSlot::BaseFrame];
  delete EnginePictures.workCopy;
  EnginePictures.workCopy = commands::StageCopyOf(stage);
  commands::DrawWholeByAlpha(stage, EnginePictures.selectBase, 0, 0);
  commands::DrawWholeByAlpha(stage, EnginePictures.windowComposite, 22, 19);
  constexpr int kFirstColumnX = 712, kColumnPitch = 42, kColumnTop = 52, kCellOffsetY = 19, kColumnBytes = 32;
  const App& app = *theApp;
  int x = kFirstColumnX;
  for (int row = std::max(0, app.backlogCount - e.lineCount); row < app.backlogCount; ++row) {
    const char* text = app.backlogText[row];
    const int length = static_cast<int>(strnlen(text, 256));
    int y = kColumnTop, bytes = 0;
    auto cell = [&](const char* p) {
      if (theTextFont != nullptr) y += theTextFont->DrawGlyphFixed(stage, x, y - kCellOffsetY, p, kWhite);
    };
    auto nextColumn = [&] {
      x -= kColumnPitch;
      y = kColumnTop;
      bytes = 0;
    };
    for (int i = 0; i + 1 < length;) {
      cell(text + i);
      i += 2;
      bytes += 2;
      if (IsLineBreakMark(text + i)) {
        nextColumn();
        i += 2;
      } else if (bytes >= kColumnBytes) {
        if (i + 1 < length && IsLineStartForbidden(text + i)) {
          cell(text + i);
          i += 2;
        }
        nextColumn();
      }
    }
    if (bytes != 0) nextColumn();
  }
  commands::CopyStage(PictureTable[PictureSlot::Stage], stage);
}

}  // namespace

std::vector<uint8_t> SaveRecordBytes(const SaveRecord& record) {
  std::vector<uint8_t> bytes;
  SaveRecordBytes(record, bytes);
  return bytes;
}

void SaveRecordBytes(const SaveRecord& record, std::vector<uint8_t>& bytes) {
  bytes.resize(kSaveRecordSize);
  SaveRecordBytes(record, std::span<uint8_t, kSaveRecordSize>(bytes.data(), kSaveRecordSize));
}

void SaveRecordBytes(const SaveRecord& record, std::span<uint8_t, kSaveRecordSize> bytes) {
  // Every field is written in place, paddings included, so the 2 MB are not cleared first: only what might follow
  // the last field is.
  FieldWriter writer{bytes.data()};
  EachField(record, writer);
  std::memset(bytes.data() + writer.at, 0, bytes.size() - writer.at);
}

bool ReadSaveRecord(std::span<const uint8_t> bytes, SaveRecord& into) {
  if (bytes.size() < kSaveRecordSize) return false;
  FieldReader reader{bytes.data()};
  EachField(into, reader);
  into.padding1 = 0;
  std::memset(into.padding2, 0, sizeof into.padding2);
  std::memset(into.padding3, 0, sizeof into.padding3);
  std::memset(into.padding4, 0, sizeof into.padding4);
  return true;
}

void BuildSaveRecord() {
  TakeRecordBuffers();
  SaveRecord& r = theSaveRecord;
  const App& app = *theApp;
  const ScriptEngine& e = *theScriptEngine;
  // Every byte is set once: the screenshot's from the snapshot, the rest zeroed (a record is 2 MB).
  static_assert(offsetof(SaveRecord, screenshot) == 0);
  const bool shot = ScreenSnapshot != nullptr && ScreenSnapshot->Width() >= 800 && ScreenSnapshot->Height() >= 600;
  const size_t from = shot ? sizeof r.screenshot : 0;
  std::memset(reinterpret_cast<uint8_t*>(&r) + from, 0, sizeof r - from);
  if (shot) {
    for (int y = 0; y < 600; ++y) std::memcpy(r.screenshot + y * 3200, ScreenSnapshot->image->PixelAddress(0, y), 3200);
  }
  r.resumeOffset = e.resumePosition != nullptr && e.scriptBase != nullptr
                       ? static_cast<int32_t>(e.resumePosition - e.scriptBase)
                       : 0;
  r.returnMode = static_cast<uint8_t>(app.returnMode);

  std::memcpy(r.slotNames, app.slotNames, sizeof r.slotNames);
  std::memcpy(r.slotFace, app.slotFace, sizeof r.slotFace);
  std::memcpy(r.slotX, app.slotX, sizeof r.slotX);
  std::memcpy(r.slotShown, app.slotShown, sizeof r.slotShown);
  std::memcpy(r.bgmName, app.bgmName, sizeof r.bgmName);
  std::memcpy(r.scriptName, app.scriptName, sizeof r.scriptName);
  std::memcpy(r.loopSoundName, app.loopSoundName, sizeof r.loopSoundName);

  std::memcpy(r.variables, e.variables, sizeof r.variables);
  std::memcpy(r.plainTextNoRuby, e.plainTextNoRuby, sizeof r.plainTextNoRuby);
  r.windowStyle = e.windowStyle;
  r.penX = e.penX;
  r.penY = e.penY;
  r.lineCount = e.lineCount;
  r.snowArea[0] = e.snowArea.left;
  r.snowArea[1] = e.snowArea.top;
  r.snowArea[2] = e.snowArea.right;
  r.snowArea[3] = e.snowArea.bottom;
  // The right click that opens the menu has released the speaker already; the page's own backlog row still names it.
  if (!e.speakerName.empty()) {
    CopyField(r.speakerName, e.speakerName);
  } else if (app.returnMode == AppMode::Message && app.backlogCount > 0 && app.backlogCount <= App::kBacklogMax) {
    CopyField(r.speakerName, std::string_view(app.backlogSpeaker[app.backlogCount - 1],
                                              strnlen(app.backlogSpeaker[app.backlogCount - 1], 256)));
  }
  r.scriptTag = e.scriptTag;
  r.screenEffect = e.screenEffect;
  r.dayBandShown = e.dayBandShown;

  ComplementRows(r.backlogText, app.backlogText);
  ComplementRows(r.backlogSpeaker, app.backlogSpeaker);
  ComplementRows(r.backlogVoice, app.backlogVoice);
  r.backlogCount = app.backlogCount;

  r.backgroundColour = e.backgroundColour;
  r.tintColour = e.tintColour;
  r.blackOut = e.blackOut;
  r.snowStyle = e.snowStyle;
  r.day = e.day;
  r.reservedByte = e.reservedByte;
  r.overlayEffect = e.overlayEffect;
  std::memcpy(r.saveDate, e.saveDate, sizeof r.saveDate);
}

bool ApplySaveRecord() {
  TakeRecordBuffers();
  const SaveRecord& r = theSaveRecord;
  App& app = *theApp;
  ScriptEngine& e = *theScriptEngine;

  // 1. The App's names and character slots.
  for (int slot = 0; slot < 10; ++slot) CopyField(app.slotNames[slot], FieldText(r.slotNames[slot]));
  std::memcpy(app.slotFace, r.slotFace, sizeof app.slotFace);
  std::memcpy(app.slotX, r.slotX, sizeof app.slotX);
  std::memcpy(app.slotShown, r.slotShown, sizeof app.slotShown);
  CopyField(app.bgmName, FieldText(r.bgmName));
  CopyField(app.scriptName, FieldText(r.scriptName));
  CopyField(app.loopSoundName, FieldText(r.loopSoundName));

  // 2. The engine's saved state, with the page and the colours, so that a save right after the load keeps them.
  std::memcpy(e.variables, r.variables, sizeof e.variables);
  e.scriptTag = r.scriptTag;
  e.screenEffect = r.screenEffect;
  e.snowStyle = r.snowStyle;
  e.day = r.day;
  e.dayBandShown = r.dayBandShown;
  e.windowStyle = r.windowStyle;
  e.lineCount = r.lineCount;
  e.penX = r.penX;
  e.penY = r.penY;
  e.snowArea = {r.snowArea[0], r.snowArea[1], r.snowArea[2], r.snowArea[3]};
  CopyField(e.plainTextNoRuby, FieldText(r.plainTextNoRuby));
  e.backgroundColour = r.backgroundColour;
  e.tintColour = r.tintColour;
  e.blackOut = r.blackOut;
  e.overlayEffect = r.overlayEffect;

  // 3. The script at the saved place; a save made right after the load resumes there too.
  if (e.LoadScript(FieldText(r.scriptName)) == nullptr) return false;
  const bool inside = r.resumeOffset >= 0 && r.resumeOffset < e.scriptSize;
  e.programCounter = e.scriptBase + (inside ? r.resumeOffset : e.scriptSize);
  e.resumePosition = e.programCounter;

  // 4. The background.
  const std::string_view background = FieldText(r.slotNames[1]);
  if (!background.empty()) {
    if (background == "\x01") {
      commands::InstallPicture(PictureSlot::BaseFrame,
                               commands::NewStagePicture(static_cast<uint32_t>(r.backgroundColour)));
    } else {
      CopyField(app.slotNames[1], FileNameOf(background));
      commands::InstallPicture(PictureSlot::BaseFrame, commands::LoadPicture(ResourceKind::Bmp, background));
      if (e.dayBandShown != 0) commands::DrawBandAndDay(PictureTable[PictureSlot::BaseFrame], e.day);
    }
    commands::InstallPicture(PictureSlot::BackUp, commands::StageCopyOf(PictureTable[PictureSlot::BaseFrame]));
    commands::InstallPicture(PictureSlot::BackgroundWithCharacters,
                             commands::StageCopyOf(PictureTable[PictureSlot::BaseFrame]));
  }

  // 5. The characters, on the stage and on the background kept for the vertical text.
  bool anyCharacter = false;
  for (int slot = 2; slot < 10; ++slot) anyCharacter = anyCharacter || r.slotNames[slot][0] != 0;
  if (anyCharacter) {
    e.RestoreCharacters(PictureTable[PictureSlot::BaseFrame]);
    e.RestoreCharacters(PictureTable[PictureSlot::BackgroundWithCharacters]);
  }

  // 6. Music: the name is kept even while music is off, so that a later save still names the track.
  DeleteMusicSlot();
  const std::string_view bgm = FieldText(r.bgmName);
  if (!bgm.empty()) {
    const std::string file = commands::ReplaceExtension(bgm, ".ogg");
    if (theSettings.bgmOff == 0) {
      musicChannel = new BgmChannel();
      Restart(*musicChannel, file, theSettings.bgmVolume);
    }
    CopyField(app.bgmName, bgm);
    e.currentBgmName.assign(app.bgmName);
  } else {
    e.currentBgmName.clear();
  }

  // 7. The ambient loop in effect slot 1.
  DeleteEffectSlot(1);
  const std::string_view loop = FieldText(r.loopSoundName);
  if (!loop.empty()) {
    if (theSettings.seOff == 0) {
      SeChannel* channel = effectChannels[1] = new SeChannel();
      Restart(*channel, commands::ReplaceExtension(loop, ".ogg"), theSettings.seVolume);
    }
    CopyField(app.loopSoundName, loop);
  }

  // 8-10. Black-out and tint drawn as their commands draw them; the overlay step lays the empty (black) entry 31.
  if (r.blackOut != 0) {
    commands::InstallPicture(PictureSlot::BaseFrame, commands::NewStagePicture());
    commands::CopyStage(PictureTable[PictureSlot::BaseFrame], PictureTable[PictureSlot::BackUp]);
    commands::DrawWholeByAlpha(PictureTable[PictureSlot::BaseFrame], EnginePictures.black, 0, 0);
  }
  if (r.tintColour != 0) DrawTint(PictureTable[PictureSlot::BaseFrame], static_cast<uint32_t>(r.tintColour));
  if (r.overlayEffect == 1 || r.overlayEffect == 2) {
    constexpr int kOverlayEntry = 31;
    commands::InstallPicture(kOverlayEntry, commands::NewStagePicture());
    if (Picture* stage = PictureTable[PictureSlot::BaseFrame]) {
      stage->BlitKeyed(PictureTable[kOverlayEntry], 0, 0, nullptr, nullptr, nullptr);
    }
    delete PictureTable[kOverlayEntry];
    PictureTable[kOverlayEntry] = nullptr;
  }

  // 11-12. A page of the message window comes back from its screenshot; the stage is that picture.
  if (r.returnMode == SaveRecord::kMessageMode) {
    commands::InstallPicture(PictureSlot::BaseFrame, ScreenshotPicture(r));
  }
  commands::InstallPicture(PictureSlot::Stage, commands::StageCopyOf(PictureTable[PictureSlot::BaseFrame]));
  if (e.windowStyle == 1 && PictureTable[PictureSlot::BaseFrame] != nullptr) {
    PictureTable[PictureSlot::BaseFrame]->BlitKeyed(PictureTable[PictureSlot::BackgroundWithCharacters], 0, 0, nullptr,
                                                    nullptr, nullptr);
  }

  // 13. The backlog; a count outside the table's rows in use is clamped.
  app.backlogCount = std::clamp(r.backlogCount, 0, App::kBacklogMax);
  RestoreRows(app.backlogText, r.backlogText);
  RestoreRows(app.backlogSpeaker, r.backlogSpeaker);
  RestoreRows(app.backlogVoice, r.backlogVoice);

  // 14. The skin of the style and the font that goes with it.
  delete EnginePictures.windowSkin;
  if (e.windowStyle == 1) {
    EnginePictures.windowSkin = LoadSystemPicture("system\\window3.bmp");
    if (theTextFont != nullptr) theTextFont->Create(26, FontKind::VerticalMincho);
  } else {
    EnginePictures.windowSkin = LoadSystemPicture(e.windowStyle == 2 ? "system\\window2.bmp" : "system\\window.bmp");
    if (theTextFont != nullptr) theTextFont->Create(26, FontKind::Mincho);
  }
  if (e.windowStyle == 0 || e.windowStyle == 1) {
    delete EnginePictures.windowComposite;
    EnginePictures.windowComposite = new Picture();
    EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(),
                                                EnginePictures.windowSkin->Height());
    EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  }

  // 15-16. The last message.
  if (r.returnMode == SaveRecord::kMessageMode) {
    if (e.windowStyle == 0) {
      DrawRecordWindow(e, r);
      e.windowShown = 1;
      e.modeStep = 3;
    } else if (e.windowStyle == 1) {
      DrawRecordColumns(e);
      e.windowShown = 1;
      e.modeStep = 3;
    }
  } else {
    DrawRecordWindow(e, r);
    e.modeStep = 0;
  }

  // 17.
  app.dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  return true;
}

bool ScriptEngine::RestoreCharacters(Picture* picture) {
  App& app = *theApp;
  for (int slot = 2; slot < 10; ++slot) {
    const std::string_view name = FieldText(app.slotNames[slot]);
    if (name.empty()) continue;
    commands::InstallPicture(slot, commands::LoadPicture(ResourceKind::Chara, name));
    SlotSpriteIds[slot] = SpriteIdOf(name);
    delete FaceFrame[slot];
    FaceFrame[slot] = commands::LoadPicture(ResourceKind::Chara, commands::ReplaceExtension(name, "f.bmp"));
    Picture* body = PictureTable[slot];
    if (body == nullptr) {
      if (plat::Dialogs* dialogs = plat::host().dialogs) {
        dialogs->Show("Not Frame", "Error:SetScrCharSet", plat::BoxKind::Ok, true);
      }
      continue;
    }
    if (app.slotShown[slot] != 0) {
      const int left = app.slotX[slot] - body->Width() / 2;
      DrawCharacter(picture, slot, app.slotFace[slot], left, 0);
    }
  }
  return true;
}
