// The ending and the developer's script check: the staff roll's background, credits strip and music, the ending
// script, the script check's grid background and a stub for every listed script that no other area writes (the
// developer tour that plays them is demo/tour-dev.txt). Runs after the other areas, so it sees what they wrote.
#include <algorithm>
#include <string>

#include "demo/demo.h"
#include "screens/script_name_table.h"

namespace demo {
namespace {

bool Has(const DemoGame& game, Folder folder, const std::string& name) {
  auto found = game.Files().find(folder);
  return found != game.Files().end() && found->second.count(name) != 0;
}

Canvas StaffRollBackground() {
  Canvas c(800, 600);
  for (int y = 0; y < 600; ++y) {
    const uint32_t v = uint32_t(16 + 40 * y / 599);
    c.FillRect(0, y, 800, 1, 0xFF000000u | v << 16 | (v / 2) << 8 | (v + 24));
  }
  c.FillRect(316, 0, 2, 600, 0xFF8080A0u);  // frames of the column the credits pass through
  c.FillRect(482, 0, 2, 600, 0xFF8080A0u);
  for (int i = 0; i < 60; ++i) {  // snow over the night on both sides of the credits
    const int x = (i * 211 + 17) % 800;
    if (x < 300 || x > 500) Ellipse(c, x, (i * 83 + 29) % 600, 1 + i % 3, 1 + i % 3, 0x70FFFFFFu);
  }
  return c;
}

// 160 x 1622 on a half-transparent band: a credit every 90 rows, and the first and last rows marked.
Canvas CreditsStrip() {
  Canvas c(160, 1622, 0xA0101020u);
  const char* kCredits[][2] = {{"原作", "雪見 ゆき"},   {"脚本", "雪見 ゆき"},       {"原画", "冬野 まどか"},
                               {"背景", "白石 はるか"}, {"音楽", "鈴木 そら"},       {"効果音", "鈴木 そら"},
                               {"演出", "森 かなめ"},   {"プログラム", "森 かなめ"}, {"カド", "青井 かずと"},
                               {"ナン", "赤坂 ななみ"}, {"ゆり", "黒田 ゆりこ"},     {"協力", "雪の日の友人たち"},
                               {"制作", "MORIVANE"},    {"", "ありがとう"}};
  int y = 60;
  for (int i = 0; y + 60 < 1560; ++i, y += 105) {
    const auto& credit = kCredits[i % std::size(kCredits)];
    StampText(c, 8, y, credit[0], 16, 0xFFC0C8E0u);
    StampText(c, 20, y + 28, credit[1], 18, 0xFFFFFFFFu);
  }
  // The strip's first and last rows in their own colours: every row of the strip passes through.
  c.FillRect(0, 0, 160, 1, 0xFFFF4040u);
  c.FillRect(0, 1621, 160, 1, 0xFF40A0FFu);
  return c;
}

Canvas GridBackground() {
  Canvas c(800, 600, 0xFF182030u);
  for (int y = 0; y < 600; y += 17) c.FillRect(0, y, 800, 1, 0xFF283448u);
  for (int x = 0; x < 800; x += 100) c.FillRect(x, 0, 1, 578, 0xFF283448u);
  return c;
}

// A listed script that the story does not tell: a plain background, one message, the end.
std::string Stub(const std::string& name, int messageId) {
  return "# Stub of " + name + " for the script check.\nFillPicture picture=1 colour=0x304050\n" +
         "Transition code=39 time=300\nSetMessageId id=" + std::to_string(messageId) + "\n" +
         "Message text=\"準備中のシナリオです（" + name + "）。\"\nEndScript\n";
}

}  // namespace

void AddEndingAndScriptCheck(DemoGame& game) {
  game.Add(Folder::System, "staff_roll_bg.bmp", EncodeBmp24(StaffRollBackground()));
  game.Add(Folder::System, "staff_roll_font.bmp", EncodeBmp32(CreditsStrip()));
  game.Add(Folder::System, "scene_Dug.bmp", EncodeBmp24(GridBackground()));
  if (!Has(game, Folder::Bgm, "ama22.ogg")) game.Add(Folder::Bgm, "ama22.ogg", Tone(392.0, 105.0, 44100, 2, false));
  // Message ids from 50,000 up are the stubs' own: no story script uses them.
  const auto& table = ScriptNameTable();
  for (int i = 1; i <= kScriptNameCount; ++i) {
    if (!Has(game, Folder::Script, table[i])) game.Add(Folder::Script, table[i], Script(Stub(table[i], 50000 + i)));
  }
}

}  // namespace demo
