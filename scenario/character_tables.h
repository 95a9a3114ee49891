// The character tables of the stage and voice commands: sprite file names and their face cells by sprite id, and the
// three-letter character codes that pick a voice's volume and on/off group.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct SettingsData;

inline constexpr int kSpriteCount = 384;
inline constexpr int16_t kNoSprite = 384;  // a name missing from the table; it has no face cell

// Index = sprite id.
using SpriteNames = std::array<const char*, kSpriteCount>;
const SpriteNames& SpriteNameTable();
// The first entry equal to `name` without regard to case, or kNoSprite.
int16_t SpriteIdOf(std::string_view name);

// Where a sprite's face sits in its body and how large the cells of its face sheet are.
struct FaceCell {
  int16_t faceX, faceY, cellWidth, cellHeight;
};
using FaceCells = std::array<FaceCell, kSpriteCount>;
const FaceCells& FaceCellTable();
// The row of a sprite id, or null for kNoSprite and anything else outside the table.
const FaceCell* FaceCellOf(int spriteId);

// The two voice code tables. First table: index i plays at voiceVolumes[i], group A for 0-11 and B for 12-16.
// Second table: all play at voiceVolumes[17], group A for 0-2 and B for 3-10.
struct VoiceCharacterCodes {
  static constexpr std::array<const char*, 17> first = {"kad", "hat", "nan", "tok", "uja", "tou", "tak", "rin", "oto",
                                                        "sis", "koy", "ser", "syu", "ari", "aka", "yag", "kei"};
  static constexpr std::array<const char*, 11> second = {"oba", "yur", "ryo", "cod", "cin", "kea",
                                                         "oya", "ten", "ita", "yaa", "yab"};
};

// The volume a voice file plays at by the first three letters of its name, or -1 when its group is switched off.
// A code in neither table plays at voiceVolumes[17] whatever the groups say.
int VoiceVolumeOf(std::string_view fileName, const SettingsData& settings);
