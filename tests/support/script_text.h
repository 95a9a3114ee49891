// Scripts for the tests, written in the assembler's text form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/script_asm.h"

namespace testsupport {

// The plain script bytes of `text`; text the assembler refuses fails the test with its message and gives no bytes.
inline std::vector<uint8_t> AssembleScript(const std::string& text) {
  std::string error;
  auto plain = scriptasm::Assemble(text, &error);
  EXPECT_TRUE(plain.has_value()) << error << "\n" << text;
  return plain.value_or(std::vector<uint8_t>{});
}

// The same as a script file holds it (complemented).
inline std::vector<uint8_t> StoredScript(const std::string& text) {
  return scriptasm::Complement(AssembleScript(text));
}

}  // namespace testsupport
