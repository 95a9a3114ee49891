// chara\: a body and a face sheet for every sprite of the sprite table, with the face cells of the engine's own face
// table. A body shows its name, a figure in its character's colour and the outline of its face box; a face sheet
// holds faces 0-9, each cell its own colour with its number. Sheets are the same for one character code and size, so
// the archive stores each once.
#include <map>
#include <stdexcept>
#include <string>

#include "demo/demo.h"
#include "scenario/character_tables.h"

namespace demo {
namespace {

constexpr int kBodyW = 340, kBodyH = 600;

// The character's colour from its three-letter code.
uint32_t CodeColour(const std::string& code) {
  uint32_t h = 2166136261u;
  for (char ch : code) h = (h ^ uint8_t(ch)) * 16777619u;
  return 0xFF000000u | (0x40 + (h & 0x7F)) << 16 | (0x40 + (h >> 8 & 0x7F)) << 8 | (0x40 + (h >> 16 & 0x7F));
}

Canvas Body(const std::string& name, const FaceCell& cell, uint32_t colour) {
  Canvas c(kBodyW, kBodyH, kTransparent);
  c.FillRect(120, 60, 100, 100, colour);  // head
  c.FillRect(60, 150, 220, 450, colour);  // shoulders and body
  c.FillRect(cell.faceX - 2, cell.faceY - 2, cell.cellWidth + 4, cell.cellHeight + 4, 0xFFFFFFFFu);
  c.FillRect(cell.faceX, cell.faceY, cell.cellWidth, cell.cellHeight, colour);
  std::string stem = name.substr(0, name.size() - 4);
  DrawLabel(c, 70, 420, stem, 28, 0xFFFFFF);
  return c;
}

}  // namespace

void AddCharacters(DemoGame& game) {
  const SpriteNames& names = SpriteNameTable();
  static const std::vector<uint32_t> kFaceColours = {0xFFC04040u, 0xFF40A040u, 0xFF4060C0u, 0xFFC0A030u, 0xFF9040B0u,
                                                     0xFF30A0A0u, 0xFFD07030u, 0xFF707070u, 0xFFB04080u, 0xFF6080D0u};
  std::map<std::string, std::vector<uint8_t>> sheets;  // by code and cell size
  for (int id = 0; id < kSpriteCount; ++id) {
    const std::string name = names[id];
    const FaceCell* cell = FaceCellOf(id);
    if (cell == nullptr) throw std::runtime_error("sprite " + name + " has no face cell");
    const std::string code = name.substr(0, 3);
    game.Add(Folder::Chara, name, EncodeBmp32(Body(name, *cell, CodeColour(code))));
    const std::string key = code + std::to_string(cell->cellWidth) + "x" + std::to_string(cell->cellHeight);
    auto sheet = sheets.find(key);
    if (sheet == sheets.end()) {
      Canvas faces = LabelledCells(5 * cell->cellWidth, 2 * cell->cellHeight, cell->cellWidth, cell->cellHeight,
                                   kFaceColours, code + " ");
      sheet = sheets.emplace(key, EncodeBmp32(faces)).first;
    }
    game.Add(Folder::Chara, name.substr(0, name.rfind('.')) + "f.bmp", sheet->second);
  }
}

}  // namespace demo
