// The Shift-JIS (CP932) lead-byte rule: 0x81-0x9F and 0xE0-0xFC start a two-byte character.
#pragma once

#include <cstdint>

namespace plat {

inline bool IsShiftJisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace plat
