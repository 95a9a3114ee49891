/*
 * Helpers over the shared PictureTable and the keyed and alpha blits. Each entry helper frees the
 * old picture before storing a new one, so a slot never keeps two. The copies return early on a
 * null picture or an empty area. Each weighted draw is either skipped, done as a plain keyed copy
 * or done as a faded alpha blit, depending on its weight. The flake clean-up copies small squares
 * back from a clean picture at the current flake positions of theScriptEngine's snow.
 */
#include "screens/screen_art.h"

#include "engine/runtime/input.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "scenario/script_engine.h"

namespace screens {

// Before any mouse state exists this reports Ctrl as not held.
bool CtrlHeld() { return theMouseState != nullptr && theMouseState->ctrl != 0; }

void FreeEntry(int index) {
  delete PictureTable[index];
  PictureTable[index] = nullptr;
}

Picture* RemakeEntry(int index) {
  FreeEntry(index);
  auto* picture = new Picture();
  // If Create fails, the picture is still stored in the entry, but without the color key.
  if (picture->image->Create(800, 600)) picture->image->SetColorKey(0, 255, 0);
  PictureTable[index] = picture;
  return picture;
}

Picture* LoadEntry(int index, const char* path) {
  FreeEntry(index);
  auto* picture = new Picture();
  picture->Load(path, 0);
  PictureTable[index] = picture;
  return picture;
}

void CopyWhole(Picture* dst, Picture* src) {
  if (dst == nullptr || src == nullptr) return;
  dst->BlitKeyed(src, 0, 0, nullptr, nullptr, nullptr);
}

void CopyArea(Picture* dst, Picture* src, int x, int y, int w, int h) {
  if (dst == nullptr || src == nullptr || w <= 0 || h <= 0) return;
  BlitKeyedRect(dst, x, y, src, x, y, w, h);
}

void DrawWeighted(Picture* dst, Picture* src, const Rect& from, int x, int y, int64_t weight) {
  if (dst == nullptr || weight <= 0) return;
  Rect r = from;
  if (weight >= 255) {
    dst->BlitKeyed(src, x, y, &r, nullptr, nullptr);
    return;
  }
  const auto w = static_cast<uint32_t>(weight);
  // The same weight goes into each byte of the two multipliers, one byte per channel. For example,
  // weight 64 gives a destination factor of 191 * 0x010101 = 0xBFBFBF and a source factor of
  // 0x404040.
  dst->BlitAlphaFaded(src, x, y, (255 - w) * 0x010101u, w * 0x010101u, &r, nullptr, nullptr);
}

void DrawWeightedScaled(Picture* dst, Picture* src, const Rect& from, int x, int y, int w, int h, int64_t weight) {
  if (dst == nullptr || weight <= 0 || w <= 0 || h <= 0) return;
  Rect r = from;
  const Size size{w, h};
  if (weight >= 255) {
    dst->BlitKeyed(src, x, y, &r, &size, nullptr);
    return;
  }
  const auto l = static_cast<uint32_t>(weight);
  dst->BlitAlphaFaded(src, x, y, (255 - l) * 0x010101u, l * 0x010101u, &r, &size, nullptr);
}

void DrawAlphaWeights(Picture* dst, Picture* src, const Rect& from, int x, int y, int destWeight, int srcWeight) {
  if (dst == nullptr) return;
  Rect r = from;
  dst->BlitAlphaFaded(src, x, y, uint32_t(destWeight) * 0x010101u, uint32_t(srcWeight) * 0x010101u, &r, nullptr,
                      nullptr);
}

void DrawAlpha(Picture* dst, Picture* src, const Rect& from, int x, int y) {
  if (dst == nullptr) return;
  Rect r = from;
  dst->BlitAlpha(src, x, y, &r, nullptr, nullptr);
}

void RestoreUnderFlakes(Picture* to, Picture* from) {
  ScriptEngine* engine = theScriptEngine;
  if (engine == nullptr || to == nullptr || from == nullptr) return;
  // Only the first 32, 32 and 4 flakes of the three groups are cleaned, as squares 8, 12 and 16
  // pixels on a side.
  constexpr int kUsed[3] = {32, 32, 4};
  constexpr int kSide[3] = {8, 12, 16};
  for (int g = 0; g < 3; ++g) {
    const SnowFlakeGroup& group = engine->snowFlakes.groups[g];
    for (int i = 0; i < kUsed[g]; ++i) CopyArea(to, from, group.x[i], group.y[i], kSide[g], kSide[g]);
  }
}

}  // namespace screens
