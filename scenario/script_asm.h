// Script assembler and disassembler: a readable text form to and from the compiled command bytes.
//
// Text form, one item a line ('#' starts a comment outside strings):
//   label:                          a jump target at the next command
//   Opcode name=value name=value    a command; operands left out are 0
//   raw 06 10 ff                    bytes as they stand (hex), for damaged-script tests
// Values are decimal or 0x-hex integers, labels for jump targets, and strings in double quotes: UTF-8 text stored as
// Shift-JIS, with \" \\ and \xHH (one byte stored as it is). Operand names per opcode are in kOpcodeLayouts
// (scenario/opcode_table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scriptasm {

// Plain (not complemented) command bytes, or nothing with a message "line N: ..." in *error.
std::optional<std::vector<uint8_t>> Assemble(std::string_view text, std::string* error);

// The text form of plain command bytes; assembling it gives the same bytes back. Commands that the named form cannot
// reproduce exactly (an unusual header length, bytes that no operand reads, a damaged tail) come out as raw lines.
std::string Disassemble(std::span<const uint8_t> plain);

// Stored scripts hold every byte complemented; the same operation turns them back.
std::vector<uint8_t> Complement(std::span<const uint8_t> bytes);

}  // namespace scriptasm
