// The prologue's 24 working steps as data: each step's length, the panel it clears and repaints, and the pieces it
// draws (captions, the panned picture, the frame over it) with their places, weights and pan paths.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace prologue {

// How a piece is drawn onto Screen.
enum class Draw : uint8_t {
  None,
  CrossFade,  // the caption cross-faded over Stage (black) at the weight
  Keyed,      // the caption copied keyed
  Blend,      // copy-then-blend on Screen with Screen itself as the base, from the source position
  BlitBlend,  // a plain blend of the caption at the weight
  Faded,      // the frame faded by its alpha at the weight
  Drawn,      // the frame drawn by its alpha
};

// The weight of a piece from the step's level L.
enum class Weight : uint8_t {
  Level,    // L
  Full,     // 255
  Rising,   // L - 1
  Fall255,  // 255 - L
  Fall254,  // 254 - L
};

// A panned source position: (x, y) at the step's start, moved by (dx * e / length, dy * e / length) after e ms.
struct PanPath {
  int16_t x = 0, y = 0, dx = 0, dy = 0;
};

struct Piece {
  Draw draw = Draw::None;
  Weight weight = Weight::Level;
  uint8_t entry = 0;
  int16_t x = 0, y = 0, w = 0, h = 0;  // place on Screen and size: constants of the step
  PanPath source;                      // the rectangle's start in the entry; (0, 0) for captions and frames
};

struct End {
  bool freeOpening = false;       // entries 3, 4, 5 and 1 deleted, Stage filled black
  const char* picture = nullptr;  // entry 1 := this file
  const char* frame = nullptr;    // entry 2 := this file
  bool showStage = false;         // Screen := Stage
  plat::Rect cleared{};           // a last repaint of the panel: cleared, then `redraw`
  Piece redraw[2];
};

struct Step {
  int32_t length = 0;
  plat::Rect dirty{};    // App::dirtyRect := it, when not empty
  plat::Rect cleared{};  // Screen := Stage there every frame, when not empty
  Piece pieces[3];
  End end;
};

inline constexpr int kWorkingSteps = 24;
// Steps 1-24; entry 0 is unused.
extern const Step kSteps[kWorkingSteps + 1];

// The entries and their files at the set-up.
struct Entry {
  int index;
  const char* file;
};
inline constexpr Entry kOpeningEntries[] = {
    {1, "bmp\\f003a.bmp"},   {2, "bmp\\pro0003a.bmp"}, {3, "bmp\\pro0001.bmp"}, {4, "bmp\\pro0002.bmp"},
    {5, "bmp\\pro0004.bmp"}, {6, "bmp\\pro0006.bmp"},  {7, "bmp\\pro0008.bmp"}, {8, "bmp\\pro0010.bmp"},
    {9, "bmp\\pro0012.bmp"}, {10, "bmp\\pro0013.bmp"},
};

inline constexpr const char* kMusic = "ama06a.ogg";

}  // namespace prologue
