// The sprite name list expanded from its pose groups, the face cells by character code, the voice code lookup.
#include "scenario/character_tables.h"

#include <string>
#include <vector>

#include "engine/runtime/settings.h"
#include "scenario/name_compare.h"

namespace {

// Each group: a pose stem and its variant letters, in sprite id order.
struct PoseGroup {
  // The file name's prefix, placed before each variant letter.
  const char* stem;
  // One sprite per letter, in order.
  const char* variants;
};
// Sprite ids follow this list group by group, then letter by letter. kad100 gives ids 0 to 3 (a,
// b, c, e), kad200 gives ids 4 to 7, and so on.
constexpr PoseGroup kPoseGroups[] = {
    {"kad100", "abce"},    {"kad200", "abce"},    {"kad300", "abce"},    {"kad400", "abce"},    {"kad100k1", "abce"},
    {"kad200k1", "abce"},  {"kad300k1", "abce"},  {"kad400k1", "abce"},  {"nan100", "abcem"},   {"nan200", "abcem"},
    {"nan300", "abcem"},   {"nan400", "abcem"},   {"tou100", "abcd"},    {"tou200", "abcd"},    {"tou300", "abcd"},
    {"tou400", "abcd"},    {"hat100", "abcd"},    {"hat200", "abcd"},    {"hat300", "abcd"},    {"hat400", "abcd"},
    {"rin100", "abcm"},    {"rin200", "abcm"},    {"tok100", "abcm"},    {"tok100k1", "abcm"},  {"tok100k2", "abcm"},
    {"tok200", "abcm"},    {"tok200k1", "abcm"},  {"tok300", "abcm"},    {"tak100", "abce"},    {"tak200", "abce"},
    {"tak300", "abce"},    {"uja100", "abcd"},    {"uja200", "abcd"},    {"uja300", "abcd"},    {"ari100", "abcm"},
    {"ari200", "abcm"},    {"kei100", "abcm"},    {"oto100", "abcd"},    {"ser100", "abcd"},    {"koy100", "abcd"},
    {"sen100", "abcd"},    {"huk100", "abcd"},    {"huk200", "abcd"},    {"iku100", "abcd"},    {"iku100k1", "abcd"},
    {"iku200", "abcd"},    {"iku200k1", "abcd"},  {"yag100", "abcd"},    {"oto200", "abcd"},    {"tok300k1", "abcm"},
    {"tok300k2", "abcm"},  {"ara100", "abcd"},    {"shu100", "abcd"},    {"yur100", "abcd"},    {"kad100u", "abcd"},
    {"kad200u", "abcd"},   {"kad300u", "abcd"},   {"kad400u", "abcd"},   {"kad100uk1", "abcd"}, {"kad200uk1", "abcd"},
    {"kad300uk1", "abcd"}, {"kad400uk1", "abcd"}, {"hat100u", "abcd"},   {"hat200u", "abcd"},   {"hat300u", "abcd"},
    {"hat400u", "abcd"},   {"rin100u", "abcm"},   {"rin200u", "abcm"},   {"uja100u", "abcd"},   {"uja200u", "abcd"},
    {"uja300u", "abcd"},   {"oto100u", "abcd"},   {"oto200u", "abcd"},   {"tak100u", "abcd"},   {"tak200u", "abcd"},
    {"tak300u", "abcd"},   {"tok100u", "abcm"},   {"tok100uk1", "abcm"}, {"tok100uk2", "abcm"}, {"tok200u", "abcm"},
    {"tok200uk1", "abcm"}, {"tok300u", "abcm"},   {"tok300uk2", "abcm"}, {"nan100u", "abcem"},  {"nan200u", "abcem"},
    {"nan300u", "abcem"},  {"nan400u", "abcem"},  {"huk100u", "abcd"},   {"huk200u", "abcd"},   {"tou100u", "abcd"},
    {"tou200u", "abcd"},   {"tou300u", "abcd"},   {"tou400u", "abcd"},   {"yur100u", "abcd"},
};

// As with the event picture table, names owns the strings and table points into them. The pointers
// are taken only after names is complete.
struct ExpandedNames {
  std::vector<std::string> names;
  SpriteNames table{};
};

// Expanded once, on the first call. Every later call returns the same object.
const ExpandedNames& Names() {
  static const ExpandedNames expanded = [] {
    ExpandedNames e;
    for (const PoseGroup& g : kPoseGroups) {
      // Each name is stem + letter + ".bmp". For example, {"nan100", "abcem"} gives nan100a.bmp,
      // nan100b.bmp, nan100c.bmp, nan100e.bmp and nan100m.bmp.
      for (const char* v = g.variants; *v != '\0'; ++v) e.names.push_back(std::string(g.stem) + *v + ".bmp");
    }
    // The table is exactly the 384 names; a miscounted group list is caught by the sprite table test.
    for (size_t i = 0; i < e.names.size() && i < e.table.size(); ++i) e.table[i] = e.names[i].c_str();
    // Moving the vector keeps its element buffer, so the pointers in table stay valid.
    return e;
  }();
  return expanded;
}

// The face rows by character code; every code not listed has the first row's cells.
FaceCell CellOfCode(std::string_view code) {
  // Matched exactly, with case counting, against the first three characters of a sprite's file
  // name.
  if (code == "nan") return {210, 180, 100, 80};
  if (code == "tou") return {200, 120, 110, 90};
  if (code == "yur") return {210, 160, 120, 100};
  return {190, 160, 118, 98};
}

}  // namespace

const SpriteNames& SpriteNameTable() { return Names().table; }

// A linear, case-insensitive search on the full file name, ".bmp" included. The first matching
// index is the id; kNoSprite is returned when nothing matches.
int16_t SpriteIdOf(std::string_view name) {
  const SpriteNames& table = SpriteNameTable();
  for (int i = 0; i < kSpriteCount; ++i) {
    if (table[i] != nullptr && EqualsIgnoringCase(table[i], name)) return static_cast<int16_t>(i);
  }
  return kNoSprite;
}

// One cell per sprite id, fixed on the first call and taken from the character code that begins
// the sprite's name.
const FaceCells& FaceCellTable() {
  static const FaceCells cells = [] {
    FaceCells c{};
    const SpriteNames& names = SpriteNameTable();
    // A null name is read as an empty string, which gets the default cell. A name shorter than
    // three characters is used whole.
    for (int i = 0; i < kSpriteCount; ++i) c[i] = CellOfCode(std::string_view(names[i] ? names[i] : "").substr(0, 3));
    return c;
  }();
  return cells;
}

// Ids outside 0 to kSpriteCount - 1 give null. The pointer refers to the static table, so it stays
// valid.
const FaceCell* FaceCellOf(int spriteId) {
  if (spriteId < 0 || spriteId >= kSpriteCount) return nullptr;
  return &FaceCellTable()[spriteId];
}

// The volume for a voice file, found from the first three characters of its name. The result is -1
// when that voice's group is switched off.
int VoiceVolumeOf(std::string_view fileName, const SettingsData& settings) {
  const std::string_view code = fileName.substr(0, 3);
  const auto& first = VoiceCharacterCodes::first;
  for (size_t i = 0; i < first.size(); ++i) {
    if (!EqualsIgnoringCase(first[i], code)) continue;
    // In the first list, indexes 0 to 11 belong to group A and later ones to group B. Each code
    // has its own volume at the same index.
    const bool off = i <= 11 ? settings.voiceGroupAOff : settings.voiceGroupBOff;
    return off ? -1 : settings.voiceVolumes[i];
  }
  const auto& second = VoiceCharacterCodes::second;
  for (size_t i = 0; i < second.size(); ++i) {
    if (!EqualsIgnoringCase(second[i], code)) continue;
    // In the second list, indexes 0 to 2 belong to group A and the rest to group B. All of them
    // share volume slot 17.
    const bool off = i <= 2 ? settings.voiceGroupAOff : settings.voiceGroupBOff;
    return off ? -1 : settings.voiceVolumes[17];
  }
  // A code found in neither list also uses slot 17, and no group switch is checked for it.
  return settings.voiceVolumes[17];
}
