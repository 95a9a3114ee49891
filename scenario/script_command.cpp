// Bounds of one compiled command inside its script.
#include "scenario/script_command.h"

std::optional<CommandExtent> MeasureCommand(std::span<const uint8_t> script, size_t offset) {
  if (offset >= script.size()) return std::nullopt;
  const uint8_t opcode = script[offset];
  if (!IsValidOpcode(opcode)) return std::nullopt;
  const OpcodeLayout& layout = kOpcodeLayouts[opcode];
  const size_t room = script.size() - offset;
  if (layout.fixedBytes > room) return std::nullopt;
  const size_t headerLength = script[offset + 1];
  if (headerLength == 0) return std::nullopt;
  size_t stringLength = 0;
  if (layout.stringLengthByte >= 0) stringLength = script[offset + static_cast<size_t>(layout.stringLengthByte)];
  // The next command may start exactly at the end: fetching it then stops the script, not this command.
  if (headerLength + stringLength > room) return std::nullopt;
  return CommandExtent{headerLength, stringLength, offset + headerLength + stringLength};
}
