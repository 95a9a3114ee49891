// What every picture of the demo must be: its kind, its size and the cells the program reads from it. The output checks
// hold each picture against the first rule whose folder and pattern match. The values are written here from what the
// program reads, never taken from the code that draws the pictures.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "demo/demo.h"

namespace demo {

enum class PictureKind {
  Opaque,    // 24-bit, or 8/4-bit palettised; the key colour (0,255,0) nowhere
  Opaque24,  // opaque and 24-bit (the blend path of a layer)
  Alpha,     // 32-bit, every alpha-0 pixel exactly the bytes 00 FF 00 00
  Mask,      // 8-bit with a 256-entry grey palette
};

struct Rect {
  int x, y, w, h;
};

// A part of the picture whose alpha must stay within [minAlpha, maxAlpha].
struct AlphaRegion {
  Rect rect;
  uint8_t minAlpha, maxAlpha;
};

struct PictureRule {
  Folder folder;
  std::string_view pattern;  // compared without case; '*' any run of characters, '?' one character
  PictureKind kind;
  bool exact;  // the size is exactly width x height; otherwise at most that
  int width, height;
  std::vector<Rect> cells;          // every one inside the picture
  std::vector<Rect> separateCells;  // inside the picture and no two overlapping
  std::vector<AlphaRegion> alphaRegions;
  // Parts that must be of one colour (every pixel the bytes of the region's top-left pixel): a piece the program
  // reads out of a larger picture that also shows whole, where any edge or mark of the piece would show inside it.
  std::vector<Rect> plainRegions = {};
  // Cells of text the player must read: in each, the rows with ink (alpha 128 and up, and on a plate of a colour
  // apart from the plate's) span at least `inkRows`.
  std::vector<Rect> textCells = {};
  int inkRows = 0;
};

// The rules in matching order (a specific name before the pattern that would also take it).
const std::vector<PictureRule>& PictureRules();

// Pictures drawn centred on one column at fixed heights, which must not overlap vertically: the date card's day
// number, month and logo.
struct StackedPicture {
  std::string_view pattern;  // "DD" stands for the day, 01-29
  int centreY;
};
const std::vector<std::vector<StackedPicture>>& StackedPictures();

// Whether `name` matches a rule pattern, without case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace demo
