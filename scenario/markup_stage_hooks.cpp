// What the "#f" and "#p" tags need from the stage: a slot's face cell and the clearing of every character slot.
#include <iterator>

#include "engine/graphics/picture.h"
#include "engine/runtime/app.h"
#include "scenario/script_engine.h"

namespace {

// Face cells (x, y, w, h in the body picture) of the sprites whose rows are known so far; the full table of every
// sprite comes with the character pictures.
struct KnownFaceCell {
  int16_t sprite;
  int16_t cell[4];
};
constexpr KnownFaceCell kKnownFaceCells[] = {
    {0, {190, 160, 118, 98}},
    {32, {210, 180, 100, 80}},
    {52, {200, 120, 110, 90}},
    {216, {210, 160, 120, 100}},
};

}  // namespace

bool ScriptEngine::MarkupFaceCell(int slot, int16_t (&cell)[4]) const {
  if (slot < 0 || slot >= 10) return false;
  for (const KnownFaceCell& known : kKnownFaceCells) {
    if (known.sprite != SlotSpriteIds[slot]) continue;
    for (int i = 0; i < 4; ++i) cell[i] = known.cell[i];
    return true;
  }
  return false;  // sprite id 384 (a name outside the sprite table) has no cell
}

void ScriptEngine::MarkupClearCharacters() {
  App& app = *theApp;
  for (int i = 0; i < 10; ++i) {
    app.slotX[i] = 0;
    app.slotShown[i] = 0;
    app.slotFace[i] = 0;
  }
  for (Picture*& layer : OverlayLayers) {
    delete layer;
    layer = nullptr;
  }
  overlayEffect = 0;
  blackOut = 0;
  tintColour = 0;
}
