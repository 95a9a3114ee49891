// Fuzz target: the assembler's text form. Text it accepts must disassemble to text that assembles to the same
// bytes; text it refuses must say why. Either way nothing is read or written outside the input.
#include <cstdint>
#include <string>
#include <string_view>

#include "scenario/script_asm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto plain = scriptasm::Assemble(text, &error);
  if (!plain) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const std::string back = scriptasm::Disassemble(*plain);
  std::string again;
  const auto reassembled = scriptasm::Assemble(back, &again);
  if (!reassembled || *reassembled != *plain) __builtin_trap();
  return 0;
}
