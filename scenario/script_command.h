// The compiled script command: opcode values, the byte layout of one command and the fixed length of each opcode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

// Opcode values 0-74 of a compiled script; 31 and 32 are not valid commands.
enum class Opcode : uint8_t {
  Message = 0,
  EndScript = 1,
  LoadScript = 2,
  SetAppMode = 3,
  SetVar = 4,
  AddVar = 5,
  JumpIfEqual = 6,
  JumpIfNotEqual = 7,
  JumpIfGreater = 8,
  JumpIfLess = 9,
  JumpIfGreaterEqual = 10,
  JumpIfLessEqual = 11,
  SetMessageId = 12,
  Jump = 13,
  Wait = 14,
  LoadBackground = 15,
  LoadDayBackground = 16,
  ClearCharacters = 17,
  LoadCharacter = 18,
  ShowCharacter = 19,
  Transition = 20,
  Quake = 21,
  FillPicture = 22,
  TintStage = 23,
  Pan = 24,
  CopyRect = 25,
  CreatePicture = 26,
  ShowChoices = 27,
  ClearChoices = 28,
  AddChoice = 29,
  SetFlag = 30,
  Invalid31 = 31,
  Invalid32 = 32,
  SetGlobalFlag = 33,
  PlayBgm = 34,
  StopBgm = 35,
  FadeOutBgm = 36,
  PlayBgmFadeIn = 37,
  LowerBgm = 38,
  PlayVoice = 39,
  PlaySe = 40,
  StopSe = 41,
  FadeOutAmbient = 42,
  PlaySeFadeIn = 43,
  SetDay = 44,
  SetSnowStyle = 45,
  Eyecatch = 46,
  BlackOut = 47,
  Reserved48 = 48,
  Reserved49 = 49,
  Reserved50 = 50,
  SetScriptTag = 51,
  JumpIfGlobalFlag = 52,
  LoadOverlay = 53,
  SetLayerTarget = 54,
  BalloonMessage = 55,
  SetScreenEffect = 56,
  SetWindowStyle = 57,
  ReleaseOverlays = 58,
  SetLayerMotion = 59,
  FadeLayer = 60,
  TintFade = 61,
  WaitTimer = 62,
  ResetLayerMotion = 63,
  StartTimer = 64,
  DrawLayer = 65,
  Reserved66 = 66,
  ShowCharacterFaded = 67,
  EmoteIcon = 68,
  ShowSelectBase = 69,
  SelectBackdrop = 70,
  ChapterCurtain = 71,
  HideWindow = 72,
  StartShake = 73,
  StopShake = 74,
};

inline constexpr int kOpcodeCount = 75;

// The first word of every command; further operands follow at byte 4 and the string, if any, at the header length.
// Multi-byte operands are little-endian and may sit at any byte position, so they are read with ScriptCommand::Word
// and friends rather than through a struct overlay.
struct ScriptCommand {
  uint8_t opcode;        // byte 0
  uint8_t headerLength;  // byte 1: distance to the byte after the fixed operands, where a string starts
  uint8_t b2;            // byte 2: picture, slot, layer, channel, mode or kind
  uint8_t b3;            // byte 3: string length, loop flag, face, flag number or variant

  static uint8_t Byte(const uint8_t* command, size_t offset) { return command[offset]; }
  static int16_t Int16(const uint8_t* command, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(command[offset] | (command[offset + 1] << 8)));
  }
  static uint16_t Uint16(const uint8_t* command, size_t offset) {
    return static_cast<uint16_t>(command[offset] | (command[offset + 1] << 8));
  }
  static uint32_t Uint32(const uint8_t* command, size_t offset) {
    return static_cast<uint32_t>(command[offset]) | (static_cast<uint32_t>(command[offset + 1]) << 8) |
           (static_cast<uint32_t>(command[offset + 2]) << 16) | (static_cast<uint32_t>(command[offset + 3]) << 24);
  }
  static int32_t Int32(const uint8_t* command, size_t offset) { return static_cast<int32_t>(Uint32(command, offset)); }
  // Word n (1-5) sits at byte 4 n.
  static int32_t Word(const uint8_t* command, int n) { return Int32(command, static_cast<size_t>(n) * 4); }
};
static_assert(sizeof(ScriptCommand) == 4);
static_assert(offsetof(ScriptCommand, opcode) == 0 && offsetof(ScriptCommand, headerLength) == 1 &&
              offsetof(ScriptCommand, b2) == 2 && offsetof(ScriptCommand, b3) == 3);

// What the interpreter needs to know of each opcode before it runs the command: the fixed bytes it reads (which the
// header length must cover) and, for commands with a string, the byte that holds the string's length.
struct OpcodeLayout {
  std::string_view name;    // empty for the invalid values 31 and 32
  uint8_t fixedBytes;       // 0 for the invalid values
  int8_t stringLengthByte;  // -1: no string
};

inline constexpr std::array<OpcodeLayout, kOpcodeCount> kOpcodeLayouts = {{
    {"Message", 4, 3},
    {"EndScript", 4, -1},
    {"LoadScript", 4, 3},
    {"SetAppMode", 4, -1},
    {"SetVar", 8, -1},
    {"AddVar", 8, -1},
    {"JumpIfEqual", 16, -1},
    {"JumpIfNotEqual", 16, -1},
    {"JumpIfGreater", 16, -1},
    {"JumpIfLess", 16, -1},
    {"JumpIfGreaterEqual", 16, -1},
    {"JumpIfLessEqual", 16, -1},
    {"SetMessageId", 8, -1},
    {"Jump", 8, -1},
    {"Wait", 8, -1},
    {"LoadBackground", 4, 3},
    {"LoadDayBackground", 4, 3},
    {"ClearCharacters", 4, -1},
    {"LoadCharacter", 4, 3},
    {"ShowCharacter", 8, -1},
    {"Transition", 8, -1},
    {"Quake", 8, -1},
    {"FillPicture", 8, -1},
    {"TintStage", 8, -1},
    {"Pan", 20, -1},
    {"CopyRect", 20, -1},
    {"CreatePicture", 8, -1},
    {"ShowChoices", 4, -1},
    {"ClearChoices", 4, -1},
    {"AddChoice", 8, 2},
    {"SetFlag", 4, -1},
    {"", 0, -1},
    {"", 0, -1},
    {"SetGlobalFlag", 4, -1},
    {"PlayBgm", 8, 7},
    {"StopBgm", 4, -1},
    {"FadeOutBgm", 8, -1},
    {"PlayBgmFadeIn", 12, 8},
    {"LowerBgm", 4, -1},
    {"PlayVoice", 8, 7},
    {"PlaySe", 8, 7},
    {"StopSe", 4, -1},
    {"FadeOutAmbient", 8, -1},
    {"PlaySeFadeIn", 12, 8},
    {"SetDay", 4, -1},
    {"SetSnowStyle", 4, -1},
    {"Eyecatch", 4, -1},
    {"BlackOut", 4, -1},
    {"Reserved48", 12, -1},
    {"Reserved49", 8, -1},
    {"Reserved50", 8, -1},
    {"SetScriptTag", 4, -1},
    {"JumpIfGlobalFlag", 8, -1},
    {"LoadOverlay", 4, 3},
    {"SetLayerTarget", 24, -1},
    {"BalloonMessage", 10, 8},
    {"SetScreenEffect", 4, -1},
    {"SetWindowStyle", 4, -1},
    {"ReleaseOverlays", 4, -1},
    {"SetLayerMotion", 24, -1},
    {"FadeLayer", 8, -1},
    {"TintFade", 12, -1},
    {"WaitTimer", 8, -1},
    {"ResetLayerMotion", 4, -1},
    {"StartTimer", 4, -1},
    {"DrawLayer", 4, -1},
    {"Reserved66", 8, -1},
    {"ShowCharacterFaded", 8, -1},
    {"EmoteIcon", 8, -1},
    {"ShowSelectBase", 4, -1},
    {"SelectBackdrop", 4, -1},
    {"ChapterCurtain", 4, -1},
    {"HideWindow", 4, -1},
    {"StartShake", 12, -1},
    {"StopShake", 5, -1},
}};

inline bool IsValidOpcode(uint8_t value) { return value < kOpcodeCount && value != 31 && value != 32; }

// Where one command ends inside a script, or nothing when the command cannot run there: an invalid opcode, a header
// length of 0 (the program counter would not move), or fixed bytes or a string reaching past the end of the script.
struct CommandExtent {
  size_t headerLength;  // where the string starts
  size_t stringLength;  // 0 for commands without a string
  size_t next;          // offset of the next command
};
std::optional<CommandExtent> MeasureCommand(std::span<const uint8_t> script, size_t offset);
