// Pieces the settings screen's two pages share: cells of the parts sheet and the volume digits.
#pragma once

class Picture;

namespace settings_parts {

// A cell of the parts sheet: its top-left and size.
struct Cell {
  int x, y, w, h;
};

// The cell drawn by its alpha at (x, y), from the parts sheet (entry 25).
void Draw(Picture* to, const Cell& cell, int x, int y);

// A volume in digits from a sheet of cellW x cellH cells (digit d at (cellW d, 0)): 100 as 1, 0, 0 at x100, + pitch,
// + 2 pitch; any other value as its tens (left out when 0) at x100 + pitch and its units at x100 + 2 pitch.
void DrawDigits(Picture* to, Picture* sheet, int value, int cellW, int cellH, int x100, int pitch, int y);

}  // namespace settings_parts
