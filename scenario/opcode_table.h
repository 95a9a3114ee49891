// Every opcode's layout, declared once: its name in the text form, the fixed bytes its header covers, the byte that
// holds its string's length, and its named operands. The interpreter measures commands by it, and the assembler and
// disassembler read and write operands by it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Each opcode byte from 0 up to 74 has a row, so the table can be indexed directly by a command's
// first byte. Consistent below checks that every row sits at the index equal to its value.
inline constexpr int kOpcodeCount = 75;

// How an operand is stored. Multi-byte values are little-endian at any byte position.
enum class OperandKind : uint8_t { U8, I8, U16, I16, U32, I32, Hex32, Target, Text };

// Consistent below takes an operand's width from its kind: 1 byte for U8 and I8, 2 for U16 and
// I16, and 4 for all other kinds.
struct Operand {
  std::string_view name;
  uint8_t offset;  // byte inside the command; for Text unused (the string follows the header)
  OperandKind kind;
};

// The operands live in a fixed-size array with a count so that a whole row stays a compile-time
// literal. Slots past operandCount keep their empty defaults.
struct OpcodeLayout {
  // SetLayerTarget fills all 11 slots, so a row with more operands than this would not fit.
  static constexpr int kMaxOperands = 11;

  // Must equal the row's position in kOpcodeLayouts. The static_assert below enforces this.
  uint8_t value;
  std::string_view name;    // empty for the invalid values 31 and 32
  uint8_t fixedBytes;       // 0 for the invalid values
  // Otherwise this is the index of the header byte holding the string's length. Message uses byte
  // 3, AddChoice byte 2 and PlayBgm byte 7, so the byte varies by opcode.
  int8_t stringLengthByte;  // -1: no string
  std::array<Operand, kMaxOperands> operands;
  // Only the first operandCount entries are real. begin and end stop there, so a range-for over a
  // layout visits just the declared operands.
  uint8_t operandCount;

  // begin and end let a layout be walked with a range-for, as Consistent does.
  constexpr const Operand* begin() const { return operands.data(); }
  constexpr const Operand* end() const { return operands.data() + operandCount; }
};

namespace opcode_table_detail {
using K = OperandKind;
// Builds one row, copying the listed operands into the fixed array in the order they are written.
constexpr OpcodeLayout Op(uint8_t value, std::string_view name, uint8_t fixedBytes, int8_t stringLengthByte,
                          std::initializer_list<Operand> operands) {
  // The operand array starts value-initialised and the count starts at 0. The loop below then
  // fills slots 0 up to n-1.
  OpcodeLayout layout{value, name, fixedBytes, stringLengthByte, {}, 0};
  for (const Operand& o : operands) layout.operands[layout.operandCount++] = o;
  return layout;
}
}  // namespace opcode_table_detail

// An immediately invoked lambda builds the whole table at compile time. That lets Consistent check
// it in a static_assert.
inline constexpr std::array<OpcodeLayout, kOpcodeCount> kOpcodeLayouts = [] {
  using namespace opcode_table_detail;
  // Rows must appear in value order. The empty rows for 31 and 32 hold their places, so that 33
  // lands at index 33.
  return std::array<OpcodeLayout, kOpcodeCount>{{
      Op(0, "Message", 4, 3, {{"text", 0, K::Text}}),
      Op(1, "EndScript", 4, -1, {}),
      Op(2, "LoadScript", 4, 3, {{"name", 0, K::Text}}),
      Op(3, "SetAppMode", 4, -1, {{"mode", 2, K::U8}}),
      Op(4, "SetVar", 8, -1, {{"var", 2, K::U16}, {"value", 4, K::I32}}),
      Op(5, "AddVar", 8, -1, {{"var", 2, K::U16}, {"value", 4, K::I32}}),
      Op(6, "JumpIfEqual", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(7, "JumpIfNotEqual", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(8, "JumpIfGreater", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(9, "JumpIfLess", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(10, "JumpIfGreaterEqual", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(11, "JumpIfLessEqual", 16, -1, {{"var", 4, K::I32}, {"value", 8, K::I32}, {"target", 12, K::Target}}),
      Op(12, "SetMessageId", 8, -1, {{"id", 4, K::I32}}),
      Op(13, "Jump", 8, -1, {{"target", 4, K::Target}}),
      Op(14, "Wait", 8, -1, {{"time", 4, K::I32}}),
      Op(15, "LoadBackground", 4, 3, {{"picture", 2, K::U8}, {"name", 0, K::Text}}),
      Op(16, "LoadDayBackground", 4, 3, {{"picture", 2, K::U8}, {"name", 0, K::Text}}),
      Op(17, "ClearCharacters", 4, -1, {}),
      Op(18, "LoadCharacter", 4, 3, {{"slot", 2, K::U8}, {"name", 0, K::Text}}),
      Op(19, "ShowCharacter", 8, -1, {{"slot", 2, K::U8}, {"face", 3, K::U8}, {"x", 4, K::I16}, {"y", 6, K::I16}}),
      Op(20, "Transition", 8, -1, {{"code", 2, K::U8}, {"time", 4, K::I32}}),
      Op(21, "Quake", 8, -1, {{"kind", 2, K::U8}, {"time", 4, K::I32}}),
      Op(22, "FillPicture", 8, -1, {{"picture", 2, K::U8}, {"colour", 4, K::Hex32}}),
      Op(23, "TintStage", 8, -1, {{"alpha", 4, K::U8}, {"red", 5, K::U8}, {"green", 6, K::U8}, {"blue", 7, K::U8}}),
      Op(24, "Pan", 20, -1,
         {{"picture", 2, K::U8},
          {"easing", 3, K::U8},
          {"blend", 4, K::U8},
          {"fromX", 8, K::I16},
          {"fromY", 10, K::I16},
          {"toX", 12, K::I16},
          {"toY", 14, K::I16},
          {"time", 16, K::U32}}),
      Op(25, "CopyRect", 20, -1,
         {{"picture", 2, K::U8},
          {"x", 4, K::I16},
          {"y", 6, K::I16},
          {"source", 8, K::U8},
          {"sx", 12, K::I16},
          {"sy", 14, K::I16},
          {"w", 16, K::I16},
          {"h", 18, K::I16}}),
      Op(26, "CreatePicture", 8, -1, {{"picture", 2, K::U8}, {"width", 4, K::U16}, {"height", 6, K::U16}}),
      Op(27, "ShowChoices", 4, -1, {{"set", 2, K::U8}}),
      Op(28, "ClearChoices", 4, -1, {}),
      Op(29, "AddChoice", 8, 2, {{"text", 0, K::Text}, {"target", 4, K::Target}}),
      Op(30, "SetFlag", 4, -1, {{"scene", 3, K::U8}}),
      Op(31, "", 0, -1, {}),  // not a command
      Op(32, "", 0, -1, {}),  // not a command
      Op(33, "SetGlobalFlag", 4, -1, {{"flag", 2, K::I8}}),
      Op(34, "PlayBgm", 8, 7, {{"loop", 3, K::U8}, {"name", 0, K::Text}}),
      Op(35, "StopBgm", 4, -1, {}),
      Op(36, "FadeOutBgm", 8, -1, {{"b3", 3, K::U8}, {"time", 4, K::I32}}),
      Op(37, "PlayBgmFadeIn", 12, 8, {{"loop", 2, K::U8}, {"time", 4, K::I32}, {"name", 0, K::Text}}),
      Op(38, "LowerBgm", 4, -1, {}),
      Op(39, "PlayVoice", 8, 7, {{"loop", 3, K::U8}, {"name", 0, K::Text}}),
      Op(40, "PlaySe", 8, 7, {{"channel", 2, K::U8}, {"loop", 3, K::U8}, {"name", 0, K::Text}}),
      Op(41, "StopSe", 4, -1, {}),
      Op(42, "FadeOutAmbient", 8, -1, {{"b3", 3, K::U8}, {"time", 4, K::I32}}),
      Op(43, "PlaySeFadeIn", 12, 8, {{"channel", 2, K::U8}, {"time", 4, K::I32}, {"name", 0, K::Text}}),
      Op(44, "SetDay", 4, -1, {{"day", 3, K::I8}}),
      Op(45, "SetSnowStyle", 4, -1, {{"style", 3, K::U8}}),
      Op(46, "Eyecatch", 4, -1, {{"variant", 3, K::U8}}),
      Op(47, "BlackOut", 4, -1, {{"picture", 2, K::U8}}),
      Op(48, "Reserved48", 12, -1, {{"w1", 4, K::I32}, {"w2", 8, K::I32}}),
      Op(49, "Reserved49", 8, -1, {{"w1", 4, K::I32}}),
      Op(50, "Reserved50", 8, -1, {{"w1", 4, K::I32}}),
      Op(51, "SetScriptTag", 4, -1, {{"tag", 2, K::U8}}),
      Op(52, "JumpIfGlobalFlag", 8, -1, {{"flag", 2, K::I8}, {"target", 4, K::Target}}),
      Op(53, "LoadOverlay", 4, 3, {{"layer", 2, K::U8}, {"name", 0, K::Text}}),
      Op(54, "SetLayerTarget", 24, -1,
         {{"layer", 2, K::U8},
          {"easing", 3, K::U8},
          {"x", 4, K::I16},
          {"y", 6, K::I16},
          {"w", 8, K::I16},
          {"h", 10, K::I16},
          {"sx", 12, K::I16},
          {"sy", 14, K::I16},
          {"sw", 16, K::I16},
          {"sh", 18, K::I16},
          {"time", 20, K::U32}}),
      Op(55, "BalloonMessage", 10, 8, {{"x", 4, K::I16}, {"y", 6, K::I16}, {"text", 0, K::Text}}),
      Op(56, "SetScreenEffect", 4, -1, {{"effect", 3, K::U8}}),
      Op(57, "SetWindowStyle", 4, -1, {{"style", 2, K::U8}}),
      Op(58, "ReleaseOverlays", 4, -1, {}),
      Op(59, "SetLayerMotion", 24, -1,
         {{"layer", 2, K::U8},
          {"x", 4, K::I16},
          {"y", 6, K::I16},
          {"w", 8, K::I16},
          {"h", 10, K::I16},
          {"sx", 12, K::I16},
          {"sy", 14, K::I16},
          {"sw", 16, K::I16},
          {"sh", 18, K::I16},
          {"level", 20, K::U32}}),
      Op(60, "FadeLayer", 8, -1, {{"layer", 2, K::U8}, {"direction", 3, K::U8}, {"time", 4, K::I32}}),
      Op(61, "TintFade", 12, -1,
         {{"index", 2, K::U8},
          {"time", 4, K::I32},
          {"alpha", 8, K::U8},
          {"red", 9, K::U8},
          {"green", 10, K::U8},
          {"blue", 11, K::U8}}),
      Op(62, "WaitTimer", 8, -1, {{"layer", 2, K::U8}, {"time", 4, K::I32}}),
      Op(63, "ResetLayerMotion", 4, -1, {}),
      Op(64, "StartTimer", 4, -1, {{"layer", 2, K::U8}}),
      Op(65, "DrawLayer", 4, -1, {{"layer", 2, K::U8}}),
      Op(66, "Reserved66", 8, -1, {{"value", 3, K::U8}, {"w1", 4, K::I32}}),
      Op(67, "ShowCharacterFaded", 8, -1, {{"slot", 2, K::U8}, {"face", 3, K::U8}, {"time", 4, K::I32}}),
      Op(68, "EmoteIcon", 8, -1, {{"slot", 2, K::U8}, {"icon", 3, K::U8}, {"time", 4, K::I32}}),
      Op(69, "ShowSelectBase", 4, -1, {}),
      Op(70, "SelectBackdrop", 4, -1, {}),
      Op(71, "ChapterCurtain", 4, -1, {{"chapter", 2, K::U8}}),
      Op(72, "HideWindow", 4, -1, {}),
      Op(73, "StartShake", 12, -1,
         {{"kind", 2, K::U8}, {"loop", 3, K::U8}, {"amplitude", 4, K::I16}, {"period", 8, K::U32}}),
      Op(74, "StopShake", 5, -1, {}),
  }};
}();

namespace opcode_table_detail {
// Returns false if any row sits at the wrong index, or if any operand falls outside its command. A
// non-Text operand must end within fixedBytes: Pan's time is 4 bytes at offset 16, ending at
// exactly 20, so it passes; at offset 17 it would not. A Text operand instead needs a length byte.
constexpr bool Consistent() {
  for (int op = 0; op < kOpcodeCount; ++op) {
    const OpcodeLayout& l = kOpcodeLayouts[op];
    if (l.value != op) return false;
    for (const Operand& o : l) {
      // Hex32, Target and Text all count as 4 bytes here. Text's width never matters, because Text
      // takes the other branch below.
      const int width = o.kind == K::U8 || o.kind == K::I8 ? 1 : o.kind == K::U16 || o.kind == K::I16 ? 2 : 4;
      // A Text operand's offset is not checked. Only the presence of a length byte is checked.
      if (o.kind == K::Text ? l.stringLengthByte < 0 : o.offset + width > l.fixedBytes) return false;
    }
  }
  return true;
}
// Any row that breaks these rules stops the build rather than mis-sizing commands at run time.
static_assert(Consistent(), "rows in value order, every operand inside its command's fixed bytes");
}  // namespace opcode_table_detail
