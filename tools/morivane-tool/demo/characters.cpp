// chara\: a body and a face sheet for every sprite of the sprite table, with the face cells of the engine's own face
// table. A body is the person's figure in their palette (the pose number shades the coat and moves an arm); a face
// sheet holds faces 0-9 of the same head, each with its own expression, so a face drawn over the body changes only the
// face. Bodies are the same for one code and pose and sheets for one code and cell, so the archive stores each once.
#include <map>
#include <stdexcept>
#include <string>

#include "demo/demo.h"
#include "scenario/character_tables.h"

namespace demo {
namespace {

constexpr int kBodyW = 340, kBodyH = 600;

}  // namespace

void AddCharacters(DemoGame& game) {
  const SpriteNames& names = SpriteNameTable();
  std::map<std::string, std::vector<uint8_t>> sheets;  // by code and cell size
  std::map<std::string, std::vector<uint8_t>> bodies;  // by code and pose
  for (int id = 0; id < kSpriteCount; ++id) {
    const std::string name = names[id];
    const FaceCell* cell = FaceCellOf(id);
    if (cell == nullptr) throw std::runtime_error("sprite " + name + " has no face cell");
    const std::string code = name.substr(0, 3);
    const int pose = name[3] >= '1' && name[3] <= '4' ? name[3] - '1' : 0;
    // One figure per person and pose: the variants of a pose share it, and the archive stores it once.
    const std::string bodyKey = code + char('0' + pose);
    auto found = bodies.find(bodyKey);
    if (found == bodies.end()) {
      Canvas body(kBodyW, kBodyH, kTransparent);
      DrawFigure(body, LookOf(code), cell->faceX, cell->faceY, cell->cellWidth, cell->cellHeight, pose, 0, 0, 0, false);
      found = bodies.emplace(bodyKey, EncodeBmp32(body)).first;
    }
    game.Add(Folder::Chara, name, found->second);
    const std::string key = code + std::to_string(cell->cellWidth) + "x" + std::to_string(cell->cellHeight);
    auto sheet = sheets.find(key);
    if (sheet == sheets.end()) {
      const int cw = cell->cellWidth, ch = cell->cellHeight;
      Canvas faces(5 * cw, 2 * ch, kTransparent);
      for (int n = 0; n < 10; ++n) {
        // The head drawn as on the body, shifted so that the face cell lands on cell n of the sheet.
        Canvas one(cw, ch, kTransparent);
        DrawFigure(one, LookOf(code), cell->faceX, cell->faceY, cw, ch, 0, n, -cell->faceX, -cell->faceY, true);
        for (int y = 0; y < ch; ++y)
          for (int x = 0; x < cw; ++x) faces.At(cw * (n % 5) + x, ch * (n / 5) + y) = one.At(x, y);
      }
      sheet = sheets.emplace(key, EncodeBmp32(faces)).first;
    }
    game.Add(Folder::Chara, name.substr(0, name.rfind('.')) + "f.bmp", sheet->second);
  }
}

}  // namespace demo
