// Copies text into the fixed character fields of the App and the engine (script name, backlog rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/shift_jis.h"

// At most N - 1 bytes, never splitting a double-byte character, zero-terminated.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] != '\0') {
    const size_t width = plat::IsShiftJisLead(static_cast<uint8_t>(text[n])) ? 2 : 1;
    if (n + width > N - 1 || n + width > text.size()) break;
    n += width;
  }
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}
