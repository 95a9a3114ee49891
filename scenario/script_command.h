// The compiled script command: opcode values, the byte layout of one command and where a command ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "platform/byte_order.h"
#include "scenario/opcode_table.h"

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
    return static_cast<int16_t>(plat::ReadLe16(command + offset));
  }
  static uint16_t Uint16(const uint8_t* command, size_t offset) { return plat::ReadLe16(command + offset); }
  static uint32_t Uint32(const uint8_t* command, size_t offset) { return plat::ReadLe32(command + offset); }
  static int32_t Int32(const uint8_t* command, size_t offset) { return static_cast<int32_t>(Uint32(command, offset)); }
  // Word n (1-5) sits at byte 4 n.
  static int32_t Word(const uint8_t* command, int n) { return Int32(command, static_cast<size_t>(n) * 4); }
};
static_assert(sizeof(ScriptCommand) == 4);
static_assert(offsetof(ScriptCommand, opcode) == 0 && offsetof(ScriptCommand, headerLength) == 1 &&
              offsetof(ScriptCommand, b2) == 2 && offsetof(ScriptCommand, b3) == 3);

constexpr bool IsValidOpcode(uint8_t value) { return value < kOpcodeCount && value != 31 && value != 32; }

// Where one command ends inside a script, or nothing when the command cannot run there: an invalid opcode, a header
// length of 0 (the program counter would not move), or fixed bytes or a string reaching past the end of the script.
struct CommandExtent {
  size_t headerLength;  // where the string starts
  size_t stringLength;  // 0 for commands without a string
  size_t next;          // offset of the next command
};
std::optional<CommandExtent> MeasureCommand(std::span<const uint8_t> script, size_t offset);
