// What the "#f" and "#p" tags need from the stage: a slot's face cell, from the same face table the stage commands
// draw by.
#include "scenario/character_tables.h"
#include "scenario/script_engine.h"

bool ScriptEngine::MarkupFaceCell(int slot, int16_t (&cell)[4]) const {
  if (slot < 0 || slot >= 10) return false;
  const FaceCell* row = FaceCellOf(SlotSpriteIds[slot]);
  if (row == nullptr) return false;  // sprite id 384 (a name outside the sprite table) has no cell
  cell[0] = row->faceX;
  cell[1] = row->faceY;
  cell[2] = row->cellWidth;
  cell[3] = row->cellHeight;
  return true;
}
