// The stage commands: backgrounds (from a file, a plain colour, a black-out, a day background with its band and
// label), character sprites with their faces, overlay pictures, the whole-stage tint and the removal of the window.
#include <iterator>

#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "platform/byte_order.h"
#include "platform/dialogs.h"
#include "platform/host.h"
#include "platform/window.h"
#include "scenario/cg_name_table.h"
#include "scenario/character_tables.h"
#include "scenario/commands/command.h"
#include "scenario/commands/command_support.h"
#include "scenario/script_engine.h"

using commands::CopyField;
using commands::CopyStage;
using commands::DrawBandAndDay;
using commands::InstallPicture;
using commands::LoadPicture;
using commands::NewStagePicture;
using commands::StageCopyOf;
using commands::StringOperand;

namespace {

// Picture indices below this are the character slots whose name, x, shown flag and face the App
// records. Character commands accept only these slots, and the picture commands record a name only
// for them.
constexpr int kSlotCount = 10;
// OpLoadOverlay accepts overlay layers 0-4 and skips any other layer number.
constexpr int kLayerCount = 5;
const char kCharCaption[] = "Error:SetScrCharSet";

// When the host has no dialogs object, no box appears and the command still proceeds as usual.
void ShowBox(const char* text, const char* caption, bool owned) {
  if (plat::Dialogs* dialogs = plat::host().dialogs) dialogs->Show(text, caption, plat::BoxKind::Ok, owned);
}

// Only the place, shown flag and face of each slot are zeroed. Slot names and the loaded pictures
// stay.
void ClearSlotPlaces() {
  App& app = *theApp;
  std::fill(std::begin(app.slotX), std::end(app.slotX), 0);
  std::fill(std::begin(app.slotShown), std::end(app.slotShown), 0);
  std::fill(std::begin(app.slotFace), std::end(app.slotFace), 0);
}

// Each pointer is set to null after its delete, so a repeat call, or the delete in OpLoadOverlay,
// never frees the same layer twice.
void ReleaseOverlayLayers() {
  for (Picture*& layer : OverlayLayers) {
    delete layer;
    layer = nullptr;
  }
}

// The gallery byte of the first table entry with this name.
void MarkSeen(std::string_view name) {
  const int entry = FindCgEntry(name);
  // cgSeen is indexed as one flat byte array by the table entry. A name missing from the table
  // (entry below 0) marks nothing.
  if (entry >= 0) (&theSettings.cgSeen[0][0][0])[entry] = 1;
}

// Without a window, nothing is invalidated. The dirty rectangle is still left as the caller set
// it.
void InvalidateDirty(plat::Window* window) {
  if (window != nullptr) window->Invalidate(theApp->dirtyRect);
}

}  // namespace

// Every Op handler ends here. It sets the mode for the next frame and moves the program counter to
// the command after this one.
void ScriptEngine::ProceedPast(const CommandExtent& extent, AppMode mode) {
  theApp->mode = mode;
  programCounter = scriptBase + extent.next;
}

// A new background starts a clean stage: no character places, no overlays, no overlay effect, no
// day band. For BaseFrame, the BackUp and BackgroundWithCharacters copies are taken after the
// install, so they hold the new picture.
void ScriptEngine::OpLoadBackground(uint8_t* command, const CommandExtent& extent) {
  const uint8_t picture = command[2];
  const std::string_view name = StringOperand(command, extent);
  // Past the picture table the command has nowhere to go; past the ten slots it has no name to record.
  if (commands::IsPictureIndex(picture)) {
    ClearSlotPlaces();
    ReleaseOverlayLayers();
    overlayEffect = 0;
    dayBandShown = 0;
    if (picture < kSlotCount) CopyField(theApp->slotNames[picture], FileNameOf(name));
    MarkSeen(name);
    InstallPicture(picture, LoadPicture(ResourceKind::Bmp, name));
    if (picture == PictureSlot::BaseFrame) {
      InstallPicture(PictureSlot::BackUp, StageCopyOf(PictureTable[1]));
      InstallPicture(PictureSlot::BackgroundWithCharacters, StageCopyOf(PictureTable[1]));
    }
    // A freshly loaded picture carries neither a tint nor a black-out, so both flags drop.
    tintColour = 0;
    blackOut = 0;
  }
  // A rejected picture index is skipped rather than stopping the script.
  ProceedPast(extent, AppMode::Script);
}

// Unlike OpLoadBackground, it leaves the gallery byte unmarked, can draw snow over the whole
// 800x600 picture, and draws the band and day label on the picture.
void ScriptEngine::OpLoadDayBackground(uint8_t* command, const CommandExtent& extent) {
  const uint8_t picture = command[2];
  const std::string_view name = StringOperand(command, extent);
  if (commands::IsPictureIndex(picture)) {
    ClearSlotPlaces();
    ReleaseOverlayLayers();
    overlayEffect = 0;
    dayBandShown = 1;
    if (picture < kSlotCount) CopyField(theApp->slotNames[picture], FileNameOf(name));
    InstallPicture(picture, LoadPicture(ResourceKind::Bmp, name));
    if (screenEffect != 0) {
      snowArea = {0, 0, 800, 600};
      DrawSnowOnto(PictureTable[picture]);
      DrawSnowOnto(PictureTable[picture]);
    }
    if (picture == PictureSlot::BaseFrame) {
      InstallPicture(PictureSlot::BackgroundWithCharacters, StageCopyOf(PictureTable[1]));
    }
    // The band goes onto BackgroundWithCharacters whatever the index. DrawBandAndDay skips a null
    // target.
    DrawBandAndDay(PictureTable[PictureSlot::BackgroundWithCharacters], day);
    DrawBandAndDay(PictureTable[picture], day);
    // BackUp is copied only after the band is drawn. OpClearCharacters restores BaseFrame from
    // BackUp, so the band and day label survive a clear.
    if (picture == PictureSlot::BaseFrame) InstallPicture(PictureSlot::BackUp, StageCopyOf(PictureTable[1]));
    tintColour = 0;
    blackOut = 0;
  }
  ProceedPast(extent, AppMode::Script);
}

// The old layer is deleted before its replacement loads. With a screen effect on, the snow area
// shrinks to the new overlay's width and height.
void ScriptEngine::OpLoadOverlay(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  const std::string_view name = StringOperand(command, extent);
  if (layer < kLayerCount) {
    MarkSeen(name);
    delete OverlayLayers[layer];
    OverlayLayers[layer] = LoadPicture(ResourceKind::Bmp, name);
    if (screenEffect != 0) snowArea = {0, 0, OverlayLayers[layer]->Width(), OverlayLayers[layer]->Height()};
  }
  ProceedPast(extent, AppMode::Script);
}

// The clearing shared by op ClearCharacters and the "#p" tag: no character placed, no overlay, tint or black-out.
// The tag redraws only the character layer, so the base frame and the snow area stay as the page left them.
void ScriptEngine::MarkupClearCharacters() {
  ClearSlotPlaces();
  ReleaseOverlayLayers();
  overlayEffect = 0;
  blackOut = 0;
  tintColour = 0;
}

// BaseFrame is rebuilt from BackUp, which still holds the background before any character was
// drawn. BackUp stays in place for the next clear. Without a BackUp, BaseFrame keeps its
// characters.
void ScriptEngine::OpClearCharacters(uint8_t*, const CommandExtent& extent) {
  if (Picture* clean = PictureTable[PictureSlot::BackUp]) InstallPicture(PictureSlot::BaseFrame, StageCopyOf(clean));
  MarkupClearCharacters();
  snowArea = {0, 0, 800, 600};
  ProceedPast(extent, AppMode::Script);
}

// Both the stage and the screen are refilled from BaseFrame. The whole 800x600 rectangle is marked
// dirty, so the window repaints without the overlays.
void ScriptEngine::OpReleaseOverlays(uint8_t*, const CommandExtent& extent) {
  ReleaseOverlayLayers();
  theApp->dirtyRect = {0, 0, 800, 600};
  CopyStage(PictureTable[PictureSlot::Stage], PictureTable[PictureSlot::BaseFrame]);
  CopyStage(PictureTable[PictureSlot::Screen], PictureTable[PictureSlot::BaseFrame]);
  InvalidateDirty(hwnd);
  ProceedPast(extent, AppMode::Script);
}

// The window area starts at (9,429) and takes the window composite's size. Without a composite, w
// and h are 0, nothing is copied and the dirty rectangle is empty. Example: a 782x160 composite
// gives a dirty rectangle of {9, 429, 791, 589}.
void ScriptEngine::OpHideWindow(uint8_t*, const CommandExtent& extent) {
  windowShown = 0;
  const int w = EnginePictures.windowComposite ? EnginePictures.windowComposite->Width() : 0;
  const int h = EnginePictures.windowComposite ? EnginePictures.windowComposite->Height() : 0;
  BlitKeyedRect(PictureTable[PictureSlot::Screen], 9, 429, PictureTable[PictureSlot::Stage], 9, 429, w, h);
  theApp->dirtyRect = {9, 429, 9 + w, 429 + h};
  InvalidateDirty(hwnd);
  ProceedPast(extent, AppMode::Script);
}

// Loading only prepares the slot. The body goes into the slot's picture, the sprite id comes from
// the name, and a face sheet is loaded from the name with its extension replaced. Nothing is drawn
// until ShowCharacter or ShowCharacterFaded.
void ScriptEngine::OpLoadCharacter(uint8_t* command, const CommandExtent& extent) {
  const uint8_t slot = command[2];
  const std::string_view name = StringOperand(command, extent);
  if (slot < kSlotCount) {
    App& app = *theApp;
    CopyField(app.slotNames[slot], name);
    app.slotX[slot] = 0;
    app.slotShown[slot] = 0;
    app.slotFace[slot] = 0;
    InstallPicture(slot, LoadPicture(ResourceKind::Chara, name));
    SlotSpriteIds[slot] = SpriteIdOf(name);
    delete FaceFrame[slot];
    FaceFrame[slot] = LoadPicture(ResourceKind::Chara, commands::ReplaceExtension(name, "f.bmp"));
  }
  ProceedPast(extent, AppMode::Script);
}

// The body is drawn first. A missing face sheet leaves the body drawn without a face and shows a
// box.
void ScriptEngine::DrawCharacter(Picture* target, int slot, uint8_t face, int left, int top) {
  Picture* body = PictureTable[slot];
  commands::DrawWholeByAlpha(target, body, left, top);
  if (FaceFrame[slot] == nullptr) {
    ShowBox("Not FaceFrame", kCharCaption, true);
    return;
  }
  // A name outside the sprite table has no face row; a face outside its sheet draws nothing.
  const FaceCell* cell = FaceCellOf(SlotSpriteIds[slot]);
  if (cell == nullptr || target == nullptr) return;
  // Face sheets hold five cells per row. Example: face 7 with 100x120 cells reads from (200,120),
  // column 2 and row 1, and lands at (left + faceX, top + faceY).
  BlitAlphaRect(target, left + cell->faceX, top + cell->faceY, FaceFrame[slot], (face % 5) * cell->cellWidth,
                (face / 5) * cell->cellHeight, cell->cellWidth, cell->cellHeight);
}

// The slot is byte 2 and the face byte 3. Word 1 is saved as lastShowPosition before the body
// check, for a later ShowCharacterFaded.
void ScriptEngine::SetScrCharSet(uint8_t* command, const CommandExtent& extent) {
  const uint8_t slot = command[2];
  const uint8_t face = command[3];
  const int32_t position = ScriptCommand::Word(command, 1);
  if (slot < kSlotCount) {
    lastShowPosition = position;
    Picture* body = PictureTable[slot];
    if (body == nullptr) {
      ShowBox("Not Base", "Error", false);
    } else {
      // A missing BaseFrame only shows a box. The slot's place is still recorded and drawing still
      // goes ahead.
      if (PictureTable[PictureSlot::BaseFrame] == nullptr) ShowBox("Not BaseFrame", kCharCaption, true);
      const int16_t x = ScriptCommand::Int16(command, 4);
      const int16_t y = ScriptCommand::Int16(command, 6);
      App& app = *theApp;
      app.slotX[slot] = x;
      app.slotShown[slot] = 1;
      app.slotFace[slot] = face;
      // x is the body's horizontal centre. Example: x 400 with a 300-wide body gives left 250.
      const int left = x - body->Width() / 2;
      DrawCharacter(PictureTable[PictureSlot::BaseFrame], slot, face, left, y);
      if (Picture* withCharacters = PictureTable[PictureSlot::BackgroundWithCharacters]) {
        DrawCharacter(withCharacters, slot, face, left, y);
      }
    }
  }
  ProceedPast(extent, AppMode::Script);
}

// index, type and duration are stored for the CrossFade mode. That mode is entered even when the
// body is missing.
void ScriptEngine::OpShowCharacterFaded(uint8_t* command, const CommandExtent& extent) {
  const uint8_t slot = command[2];
  const uint8_t face = command[3];
  if (slot >= kSlotCount) {
    ProceedPast(extent, AppMode::Script);
    return;
  }
  index = slot;
  type = face;
  duration = ScriptCommand::Word(command, 1);
  Picture* body = PictureTable[slot];
  if (body == nullptr) {
    ShowBox("Not Frame", kCharCaption, true);
  } else {
    // The place is that of the last ShowCharacter, whatever slot it showed; word 1 here is only the fade time.
    const auto x = static_cast<int16_t>(lastShowPosition & 0xFFFF);
    const auto y = static_cast<int16_t>(static_cast<uint32_t>(lastShowPosition) >> 16);
    App& app = *theApp;
    app.slotX[slot] = x;
    app.slotShown[slot] = 1;
    app.slotFace[slot] = face;
    // Unlike SetScrCharSet, only BaseFrame is drawn on. BackgroundWithCharacters is left as it
    // was.
    DrawCharacter(PictureTable[PictureSlot::BaseFrame], slot, face, x - body->Width() / 2, y);
  }
  ProceedPast(extent, AppMode::CrossFade);
}

void ScriptEngine::OpFillPicture(uint8_t* command, const CommandExtent& extent) {
  const uint8_t picture = command[2];
  const auto colour = static_cast<uint32_t>(ScriptCommand::Word(command, 1));
  if (commands::IsPictureIndex(picture)) {
    Picture* filled = NewStagePicture(colour);
    // Whether the new picture got pixels is read before InstallPicture takes it.
    const bool made = filled->image->pixels != nullptr;
    InstallPicture(picture, filled);
    // The screen and the stage keep their picture when no new one could be made: it is filled instead.
    if (!made && PictureTable[picture] != nullptr) PictureTable[picture]->image->Fill(colour, nullptr);
    // Overlays and the day band are left untouched, unlike the background loads. The fill colour
    // is recorded in backgroundColour.
    backgroundColour = static_cast<int32_t>(colour);
    if (picture == PictureSlot::BaseFrame) InstallPicture(PictureSlot::BackUp, StageCopyOf(PictureTable[1]));
    ClearSlotPlaces();
    overlayEffect = 0;
    // A filled slot records this fixed marker as its name in place of a file name.
    if (picture < kSlotCount) CopyField(theApp->slotNames[picture], "\x01");
    blackOut = 0;
    tintColour = 0;
    snowArea = {0, 0, 800, 600};
  }
  ProceedPast(extent, AppMode::Script);
}

// Whatever index is given, the black-out is built from BackUp, the background without characters.
// The black picture is then drawn over it by alpha.
void ScriptEngine::OpBlackOut(uint8_t* command, const CommandExtent& extent) {
  const uint8_t picture = command[2];
  if (commands::IsPictureIndex(picture)) {
    InstallPicture(picture, NewStagePicture());
    CopyStage(PictureTable[picture], PictureTable[PictureSlot::BackUp]);
    commands::DrawWholeByAlpha(PictureTable[picture], EnginePictures.black, 0, 0);
    blackOut = 1;
    tintColour = 0;
  }
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpTintStage(uint8_t* command, const CommandExtent& extent) {
  Picture* stage = PictureTable[PictureSlot::BaseFrame];
  if (stage != nullptr) {
    // The colour is taken from bytes 4-7, most significant first. Example: bytes 80 FF 00 00 give
    // 0x80FF0000.
    const uint8_t alpha = command[4];
    tintColour = static_cast<int32_t>((uint32_t{alpha} << 24) | (uint32_t{command[5]} << 16) |
                                      (uint32_t{command[6]} << 8) | command[7]);
    Picture tint;
    if (tint.image->CreateFilled(800, 600, static_cast<uint32_t>(tintColour))) {
      if (alpha != 0) {
        // The weights repeat the byte in three channels. Example: alpha 0x40 keeps 0xBFBFBF of the
        // stage and adds 0x404040 of the tint. Alpha 0 draws nothing, but tintColour is still
        // recorded.
        stage->BlitBlend(&tint, 0, 0, (255u - alpha) * 0x010101u, alpha * 0x010101u, nullptr, nullptr, nullptr);
      }
    }
    // Without a BaseFrame, neither the tint nor blackOut changes.
    blackOut = 0;
  }
  ProceedPast(extent, AppMode::Script);
}

// The command table's entries for these commands.
namespace commands {

// The band, and for days 1-29 the day label and strip, drawn by source alpha.
void DrawBandAndDay(Picture* target, uint8_t day) {
  // A null target draws nothing. Day 0 or 30 and above draws the band alone.
  if (target == nullptr) return;
  commands::DrawWholeByAlpha(target, EnginePictures.band, 0, 0);
  if (day > 0 && day < 30) {
    const int d = day - 1;
    // Labels sit ten to a column, 150x30 each. Example: day 13 gives d 12, reading from (150,60).
    // Its strip row starts at y 144.
    BlitAlphaRect(target, 6, 16, EnginePictures.dayLabels, (d / 10) * 150, (d % 10) * 30, 150, 30);
    BlitAlphaRect(target, 20, 45, EnginePictures.dayStrips, 0, d * 12, 65, 12);
  }
}

void Wait(const Command& c) {
  c.engine.duration = c.Word(1);
  // This uses the platform screen size rather than the stage's literal 800x600.
  theApp->dirtyRect = {0, 0, plat::kScreenWidth, plat::kScreenHeight};
  c.Proceed(AppMode::Wait);
}

void Transition(const Command& c) {
  c.engine.type = c.B2();
  // The type and time are stored on the engine before the mode changes.
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::Transition);
}

void Quake(const Command& c) {
  c.engine.type = c.B2();
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::Quake);
}

void Pan(const Command& c) {
  ScriptEngine& e = c.engine;
  e.index = c.B2();
  e.type = c.B3();
  e.panBlend = c.bytes[4];
  // The from point is read from bytes 8 and 10, the to point from bytes 12 and 14, and the time
  // from byte 16. Bytes 5-7 are not read.
  e.panFrom[0] = ScriptCommand::Int16(c.bytes, 8);
  e.panFrom[1] = ScriptCommand::Int16(c.bytes, 10);
  e.panTo[0] = ScriptCommand::Int16(c.bytes, 12);
  e.panTo[1] = ScriptCommand::Int16(c.bytes, 14);
  e.panTime = ScriptCommand::Uint32(c.bytes, 16);
  c.Proceed(AppMode::Pan);
}

void SetDay(const Command& c) {
  // Byte 3 is read as signed. Example: 1-127 sets the day, 0 clears it, and 0xFF (-1) leaves the
  // day unchanged.
  const auto value = static_cast<int8_t>(c.B3());
  if (value > 0) c.engine.day = c.B3();
  if (value == 0) c.engine.day = 0;
  c.Proceed();
}

void SetSnowStyle(const Command& c) {
  c.engine.snowStyle = c.B3();
  c.Proceed();
}

void Eyecatch(const Command& c) {
  c.engine.type = c.B3();
  c.Proceed(AppMode::Eyecatch);
}

void TintFade(const Command& c) {
  c.engine.index = c.B2();
  c.engine.duration = c.Word(1);
  // Unlike TintStage, the colour is read from byte 8 as one 32-bit value.
  c.engine.tintArgb = plat::ReadBe32(c.bytes + 8);
  c.Proceed(AppMode::TintFade);
}

void EmoteIcon(const Command& c) {
  c.engine.index = c.B2();
  c.engine.type = c.B3();
  c.engine.duration = c.Word(1);
  c.Proceed(AppMode::EmoteIcon);
}

void SelectBackdrop(const Command& c) {
  // Pen x and the mode step are reset, so SelectBackdrop starts from the same state each time.
  c.engine.penX = 712;
  c.engine.modeStep = 0;
  c.Proceed(AppMode::SelectBackdrop);
}

// The table entries forward the command bytes and extent to the engine. ShowCharacter goes to
// SetScrCharSet.
void LoadBackground(const Command& c) { c.engine.OpLoadBackground(c.bytes, c.extent); }
void LoadDayBackground(const Command& c) { c.engine.OpLoadDayBackground(c.bytes, c.extent); }
void ClearCharacters(const Command& c) { c.engine.OpClearCharacters(c.bytes, c.extent); }
void LoadCharacter(const Command& c) { c.engine.OpLoadCharacter(c.bytes, c.extent); }
void ShowCharacter(const Command& c) { c.engine.SetScrCharSet(c.bytes, c.extent); }
void FillPicture(const Command& c) { c.engine.OpFillPicture(c.bytes, c.extent); }
void TintStage(const Command& c) { c.engine.OpTintStage(c.bytes, c.extent); }
void CopyRect(const Command& c) { c.engine.OpCopyRect(c.bytes, c.extent); }
void CreatePicture(const Command& c) { c.engine.OpCreatePicture(c.bytes, c.extent); }
void BlackOut(const Command& c) { c.engine.OpBlackOut(c.bytes, c.extent); }
void SetScreenEffect(const Command& c) { c.engine.OpSetScreenEffect(c.bytes, c.extent); }
void ShowCharacterFaded(const Command& c) { c.engine.OpShowCharacterFaded(c.bytes, c.extent); }
void ChapterCurtain(const Command& c) { c.engine.OpChapterCurtain(c.bytes, c.extent); }
void StartShake(const Command& c) { c.engine.OpStartShake(c.bytes, c.extent); }
void StopShake(const Command& c) { c.engine.OpStopShake(c.bytes, c.extent); }

}  // namespace commands
