// Drawing pieces shared by the scripted sequences (date card, eyecatch, prologue, chapter curtain, ann sequence,
// game over): picture entries loaded by name, the faded and alpha blits at a level, the whole-screen cross-fade and
// the clock of a timed step. A missing picture is an empty one and draws nothing; a level of 0 or below draws
// nothing, so weights made by subtraction never reach a blit as a huge unsigned value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/graphics/transition.h"
#include "scenario/modes/mode_pictures.h"
#include "scenario/step_level.h"

namespace seq {

// The entry's old picture is deleted and a new one loaded from `path` (below the game directory).
inline void LoadEntry(int index, const std::string& path) {
  modes::DeleteSlot(index);
  auto* picture = new Picture();
  picture->Load(path, 0);  // a missing or refused file leaves the picture empty
  PictureTable[index] = picture;
}

// A name formatted with one int, as the sequences build their file names ("system\02%02d.bmp").
inline std::string NameOf(const char* format, int value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// (x, y, w, h) as a rectangle.
inline Rect Area(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

inline uint32_t Weight(int level) { return uint32_t(level) * 0x010101u; }

// Faded at `level`: destination weight 255 - level, source weight level; nothing at 0 or below.
inline void Faded(Picture* dst, Picture* src, int x, int y, int level, const Rect* part = nullptr) {
  if (dst == nullptr || src == nullptr || level <= 0) return;
  level = std::min(level, 255);
  dst->BlitAlphaFaded(src, x, y, Weight(255 - level), Weight(level), part, nullptr, nullptr);
}

// Drawn with the source's alpha.
inline void Drawn(Picture* dst, Picture* src, int x, int y, const Rect* part = nullptr) {
  if (dst == nullptr || src == nullptr) return;
  dst->BlitAlpha(src, x, y, part, nullptr, nullptr);
}

// The top-left corner that centres the picture at (400, y).
inline int CentredX(Picture* p) { return p != nullptr ? 400 - p->Width() / 2 : 400; }
inline int CentredY(Picture* p, int y) { return p != nullptr ? y - p->Height() / 2 : y; }

// The whole screen cross-faded from `from` to `to` at the level.
inline void CrossFadeScreen(Picture* from, Picture* to, int level) {
  RunTransition(TransitionEffect::CrossFade, modes::Slot(PictureSlot::Screen), to, from, 0, 0, 0, 0, 800, 600, level,
                0);
}

// Screen := a keyed copy of the entry's stage rectangle.
inline void ShowOnScreen(Picture* picture) { modes::CopyStage(modes::Slot(PictureSlot::Screen), picture); }

// The entry made again as an 800x600 keyed picture of one colour (a new picture is black already).
inline Picture* RemakeFilled(int index, uint32_t rgb) {
  Picture* p = modes::RemakeSlot(index);
  if (rgb != 0) p->FillRect(0, 0, 800, 600, rgb);
  return p;
}

// RemakeFilled, then ShowOnScreen of the entry: the screen is filled with the colour rather than copied from a picture
// that holds nothing else. Not for the key colour, which the copy would leave out.
inline void RemakeFilledAndShow(int index, uint32_t rgb) {
  Picture* p = RemakeFilled(index, rgb);
  Picture* screen = modes::Slot(PictureSlot::Screen);
  if (screen != nullptr && p->Width() > 0 && p->Height() > 0) screen->FillRect(0, 0, p->Width(), p->Height(), rgb);
}

// One frame of a timed step: its level and whether it is over (the level reached its end, or a skip).
struct StepClock {
  int64_t elapsed = 0;
  int32_t level = 0;  // min(elapsed x scale / length, scale)
  bool over = false;
};

inline StepClock Measure(uint32_t start, int64_t length, int32_t scale, bool skip) {
  const uint32_t elapsed = modes::NowMs() - start;
  const StepProgress p = MeasureStep(elapsed, length, scale);
  return StepClock{elapsed, p.stored, p.done || skip};
}

}  // namespace seq
