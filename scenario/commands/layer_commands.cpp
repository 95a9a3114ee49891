// The layer and screen-state commands: overlay layer geometry, levels, fades, tweens and timers; one-off drawing of
// a layer or a rectangle; empty pictures; the message style and its skin; the text backdrop; the screen effect; the
// chapter curtain; the screen shake.
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/runtime/settings.h"
#include "engine/text/text_font.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/commands/command.h"
#include "scenario/commands/command_support.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/script_engine.h"

using commands::CopyStage;
using commands::DrawWholeByAlpha;
using commands::InstallPicture;
using commands::IsPictureIndex;
using commands::StageCopyOf;

namespace {

// Every per-layer table (the layerMotion columns, the fade, tween and timer arrays, OverlayLayers)
// has this many entries, so each handler checks byte 2 against it before indexing and otherwise
// only proceeds.
constexpr int kLayerCount = 5;

// The eight int16 geometry operands at bytes 4-19 into rows first..first + 7 of a layer's column.
void ReadGeometry(const uint8_t* command, int16_t (&motion)[27][5], int first, int layer) {
  // Operand k is the int16 at byte 4 + 2k. With first = 9, bytes 4-5 land in row 9 and bytes 6-7
  // in row 10, which OpDrawLayer reads as x and y. Bytes 12-19 land in rows 13-16: the source x,
  // y, width and height.
  for (int k = 0; k < 8; ++k) motion[first + k][layer] = ScriptCommand::Int16(command, 4 + 2 * k);
}

// The caller owns the returned picture; OpSetWindowStyle deletes the previous skin before storing
// a new one.
Picture* LoadSystemSkin(const char* path) {
  auto* picture = new Picture();
  picture->Load(path, 0);  // a missing skin stays an empty picture, which draws nothing
  return picture;
}

}  // namespace

// The same eight geometry values fill rows 0-7 and rows 9-16, so both blocks start equal. index
// records byte 2 even when it is past the five layers.
void ScriptEngine::OpSetLayerMotion(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  index = layer;
  if (layer < kLayerCount) {
    ReadGeometry(command, layerMotion, 0, layer);
    ReadGeometry(command, layerMotion, 9, layer);
    const uint32_t level = ScriptCommand::Uint32(command, 20);
    // 255 - L taken in 32 bits and then cut to the row's 16 bits, as the level row always was.
    layerMotion[8][layer] = static_cast<int16_t>(static_cast<uint32_t>(255 - static_cast<int64_t>(level)));
    // The level L comes from bytes 20-23. Row 17 gets its low 16 bits and row 8 gets 255 - L. L =
    // 200 gives row 8 = 55 and row 17 = 200. L = 300 gives row 8 = -45 and row 17 = 300, which
    // OpDrawLayer treats as a keyed copy.
    layerMotion[17][layer] = static_cast<int16_t>(level & 0xFFFFu);
  }
  ProceedPast(extent, AppMode::Script);
}

// Rows 18-25 get the eight geometry values and tweenTime gets bytes 20-23. type takes byte 3
// whether or not the layer is in range.
void ScriptEngine::OpSetLayerTarget(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  type = command[3];
  index = layer;
  if (layer < kLayerCount) {
    ReadGeometry(command, layerMotion, 18, layer);
    tweenTime[layer] = ScriptCommand::Uint32(command, 20);
  }
  ProceedPast(extent, AppMode::Script);
}

// Marks the layer active and stamps its timer with the current time in milliseconds.
void ScriptEngine::OpStartTimer(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  index = layer;
  if (layer < kLayerCount) {
    layerActive[layer] = 1;
    timerStart[layer] = modes::NowMs();
  }
  ProceedPast(extent, AppMode::Script);
}

// Direction 1 sets the level row to 255 and any other value sets it to 0. The fade's length comes
// from word 1, and both the per-layer flag and anyFading are raised.
void ScriptEngine::OpFadeLayer(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  const uint8_t direction = command[3];
  index = layer;
  if (layer < kLayerCount) {
    fadeOut[layer] = direction;
    fadeTime[layer] = static_cast<uint32_t>(ScriptCommand::Word(command, 1));
    layerMotion[17][layer] = direction == 1 ? 255 : 0;
    fadeStart[layer] = modes::NowMs();
    anyFading = 1;
    fading[layer] = 1;
  }
  ProceedPast(extent, AppMode::Script);
}

// Clears every table of all five layers and deletes their overlays, nulling each pointer so a
// later OpDrawLayer skips the layer. Then it rebuilds BackgroundWithCharacters from a copy of
// Stage; InstallPicture deletes the copy it replaces.
void ScriptEngine::OpResetLayerMotion(uint8_t*, const CommandExtent& extent) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    for (auto& row : layerMotion) row[layer] = 0;
    fadeOut[layer] = 0;
    fadeTime[layer] = 0;
    tweenTime[layer] = 0;
    timerStart[layer] = 0;
    timerLength[layer] = 0;
    fadeStart[layer] = 0;
    layerActive[layer] = 0;
    fading[layer] = 0;
    delete OverlayLayers[layer];
    OverlayLayers[layer] = nullptr;
  }
  windowShown = 0;
  theApp->dirtyRect = {0, 0, 800, 600};
  InstallPicture(PictureSlot::BackgroundWithCharacters, StageCopyOf(PictureTable[PictureSlot::Stage]));
  ProceedPast(extent, AppMode::Script);
}

// Draws the layer once into Stage, using the current geometry (rows 9-16) and the level (row 17).
// The source rectangle's right and bottom edges are sx + row 15 and sy + row 16, so sx = 10 with
// width 100 gives a right edge of 110.
void ScriptEngine::OpDrawLayer(uint8_t* command, const CommandExtent& extent) {
  const uint8_t layer = command[2];
  if (layer >= kLayerCount) {
    ProceedPast(extent, AppMode::Script);
    return;
  }
  Picture* picture = OverlayLayers[layer];
  Picture* stage = PictureTable[PictureSlot::Stage];
  if (picture != nullptr && stage != nullptr) {
    const int x = layerMotion[9][layer], y = layerMotion[10][layer];
    const int sx = layerMotion[13][layer], sy = layerMotion[14][layer];
    const Rect source{sx, sy, sx + layerMotion[15][layer], sy + layerMotion[16][layer]};
    const int level = layerMotion[17][layer];
    // A picture read from a 32-bit file blends by its own alpha one level lower; others blend plainly.
    const int weight = picture->image->bitDepth == 32 ? level - 1 : level;
    if (level >= 256) {
      stage->BlitKeyed(picture, x, y, &source, nullptr, nullptr);
    } else if (weight > 0) {
      // Multiplying by 0x010101 repeats the weight in three bytes. For a 24-bit picture at level
      // 128, the destination weight is 0x7F7F7F and the source weight 0x808080. On a 32-bit
      // picture, levels 0 and 1 give a weight of 0 or less and draw nothing.
      const uint32_t destWeight = uint32_t(255 - weight) * 0x010101u, srcWeight = uint32_t(weight) * 0x010101u;
      if (picture->image->bitDepth == 32) {
        stage->BlitAlphaFaded(picture, x, y, destWeight, srcWeight, &source, nullptr, nullptr);
      } else {
        stage->BlitBlend(picture, x, y, destWeight, srcWeight, &source, nullptr, nullptr);
      }
    }
  }
  // Cleared after drawing whether or not anything was drawn.
  windowShown = 0;
  ProceedPast(extent, AppMode::Script);
}

// The target index is byte 2, the target x and y are at bytes 4 and 6, and the source index is
// byte 8. The four int16 values at bytes 12-18 describe the source area. Both indices must be
// inside the picture table.
void ScriptEngine::OpCopyRect(uint8_t* command, const CommandExtent& extent) {
  const uint8_t target = command[2];
  const uint8_t source = command[8];
  if (IsPictureIndex(target) && IsPictureIndex(source)) {
    BlitKeyedRect(PictureTable[target], ScriptCommand::Int16(command, 4), ScriptCommand::Int16(command, 6),
                  PictureTable[source], ScriptCommand::Int16(command, 12), ScriptCommand::Int16(command, 14),
                  ScriptCommand::Int16(command, 16), ScriptCommand::Int16(command, 18));
  }
  ProceedPast(extent, AppMode::Script);
}

// Bytes 4-7 pack the width in the low half and the height in the high half: 0x02580320 gives 800 x
// 600. InstallPicture discards an empty result when the slot is Stage.
void ScriptEngine::OpCreatePicture(uint8_t* command, const CommandExtent& extent) {
  const uint8_t picture = command[2];
  // Screen is the window's own picture and keeps its size.
  if (IsPictureIndex(picture) && picture != PictureSlot::Screen) {
    const uint32_t size = ScriptCommand::Uint32(command, 4);
    auto* created = new Picture();
    // Sizes of up to 65535 x 65535 are computed in 64 bits; pixels that cannot be had leave the picture empty.
    if (created->image->Create(static_cast<int>(size & 0xFFFFu), static_cast<int>(size >> 16))) {
      created->image->SetColorKey(0, 255, 0);
    }
    InstallPicture(picture, created);
  }
  ProceedPast(extent, AppMode::Script);
}

// Only stores byte 3; byte 2 is not read.
void ScriptEngine::OpSetScreenEffect(uint8_t* command, const CommandExtent& extent) {
  screenEffect = command[3];
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpReserved66(uint8_t* command, const CommandExtent& extent) {
  reserved66 = command[3];
  ProceedPast(extent, AppMode::Script);
}

// Style 1 snapshots Screen into BackgroundWithCharacters, switches to the vertical font, and puts
// the pen at x 712 with no lines. It then goes to WindowFadeIn. Style 2 loads window2.bmp, and 0
// and any other value load window.bmp.
void ScriptEngine::OpSetWindowStyle(uint8_t* command, const CommandExtent& extent) {
  const uint8_t style = command[2];
  windowStyle = style;
  delete EnginePictures.windowSkin;
  EnginePictures.windowSkin = nullptr;
  if (style == 1) {
    InstallPicture(PictureSlot::BackgroundWithCharacters, StageCopyOf(PictureTable[PictureSlot::Screen]));
    EnginePictures.windowSkin = LoadSystemSkin("system\\window3.bmp");
    if (theTextFont != nullptr) theTextFont->Create(26, FontKind::VerticalMincho);
    penX = 712;
    lineCount = 0;
  } else {
    EnginePictures.windowSkin = LoadSystemSkin(style == 2 ? "system\\window2.bmp" : "system\\window.bmp");
    if (theTextFont != nullptr) theTextFont->Create(26, FontKind::Mincho);
  }
  // Style 2 draws into the composite of the style before it.
  if (style == 0 || style == 1) {
    delete EnginePictures.windowComposite;
    EnginePictures.windowComposite = new Picture();
    // The composite takes the skin's size and holds a keyed copy of it. Styles other than 0 and 1
    // leave the previous composite in place.
    EnginePictures.windowComposite->CreateKeyed(EnginePictures.windowSkin->Width(),
                                                EnginePictures.windowSkin->Height());
    EnginePictures.windowComposite->BlitKeyed(EnginePictures.windowSkin, 0, 0, nullptr, nullptr, nullptr);
  }
  if (style == 1) {
    theApp->dirtyRect = {0, 0, 800, 600};
    ProceedPast(extent, AppMode::WindowFadeIn);
  } else {
    ProceedPast(extent, AppMode::Script);
  }
}

// The order matters. Stage is first restored from workCopy, then the select base is drawn at the
// origin and the window skin at (22, 19); only then is the finished frame copied to Screen. A
// missing picture skips its step.
void ScriptEngine::OpShowSelectBase(uint8_t*, const CommandExtent& extent) {
  penX = 712;
  lineCount = 0;
  Picture* stage = PictureTable[PictureSlot::Stage];
  CopyStage(stage, EnginePictures.workCopy);
  DrawWholeByAlpha(stage, EnginePictures.selectBase, 0, 0);
  DrawWholeByAlpha(stage, EnginePictures.windowSkin, 22, 19);
  CopyStage(PictureTable[PictureSlot::Screen], stage);
  theApp->dirtyRect = {0, 0, 800, 600};
  ProceedPast(extent, AppMode::Script);
}

void ScriptEngine::OpChapterCurtain(uint8_t* command, const CommandExtent& extent) {
  modeStep = 0;
  // Byte 2 counts from 1, so 1 gives chapter 0 and 0 wraps to 255. modeStep is reset so the
  // curtain mode begins at its first step.
  chapter = static_cast<uint8_t>(command[2] - 1);
  ProceedPast(extent, AppMode::ChapterCurtain);
}

// When Ctrl is held or layer animations are skipped, nothing is written and the previous shake
// state, active or not, stays. Kinds 2 and 4 start at phase 1, kinds 3 and 5 at phase 2, and all
// others at phase 0.
void ScriptEngine::OpStartShake(uint8_t* command, const CommandExtent& extent) {
  const bool ctrl = theMouseState != nullptr && theMouseState->ctrl != 0;
  if (!ctrl && theSettings.skipLayerAnimations == 0) {
    const uint8_t kind = command[2];
    shake.kind = kind;
    shake.loop = command[3];
    shake.amplitude = ScriptCommand::Int16(command, 4);
    shake.period = ScriptCommand::Uint32(command, 8);
    shake.startTime = modes::NowMs();
    shake.active = 1;
    shake.phase = kind == 2 || kind == 4 ? 1 : kind == 3 || kind == 5 ? 2 : 0;
  }
  ProceedPast(extent, AppMode::Script);
}

// Only the active flag is cleared; the other shake fields keep their values.
void ScriptEngine::OpStopShake(uint8_t*, const CommandExtent& extent) {
  shake.active = 0;
  ProceedPast(extent, AppMode::Script);
}

// The command table's entries for these commands.
namespace commands {

void WaitTimer(const Command& c) {
  const uint8_t layer = c.B2();
  c.engine.waitLayer = layer;
  // A layer past the five tables is not written; its wait then ends at once.
  if (layer < 5) c.engine.timerLength[layer] = static_cast<uint32_t>(c.Word(1));
  // Entered even when the layer was not written.
  c.Proceed(AppMode::LayerWait);
}

// Each entry forwards the command's bytes and extent to the engine member of the same name.
void LoadOverlay(const Command& c) { c.engine.OpLoadOverlay(c.bytes, c.extent); }
void SetLayerTarget(const Command& c) { c.engine.OpSetLayerTarget(c.bytes, c.extent); }
void ReleaseOverlays(const Command& c) { c.engine.OpReleaseOverlays(c.bytes, c.extent); }
void SetLayerMotion(const Command& c) { c.engine.OpSetLayerMotion(c.bytes, c.extent); }
void FadeLayer(const Command& c) { c.engine.OpFadeLayer(c.bytes, c.extent); }
void ResetLayerMotion(const Command& c) { c.engine.OpResetLayerMotion(c.bytes, c.extent); }
void StartTimer(const Command& c) { c.engine.OpStartTimer(c.bytes, c.extent); }
void DrawLayer(const Command& c) { c.engine.OpDrawLayer(c.bytes, c.extent); }
void Reserved66(const Command& c) { c.engine.OpReserved66(c.bytes, c.extent); }

}  // namespace commands
