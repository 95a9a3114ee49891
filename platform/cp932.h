// Shift-JIS (code page 932) conversion for boxes, titles, file names and glyph lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

std::string Cp932ToUtf8(std::string_view s);                 // an invalid byte becomes U+FFFD
std::optional<std::string> Utf8ToCp932(std::string_view s);  // nullopt if any character has no CP932 form
char32_t Cp932CodeToUnicode(uint16_t code);                  // _mbsnextc value; 0 when unmapped

}  // namespace plat
