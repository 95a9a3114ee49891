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

// A name read from a file (a script, an archive entry, a comment), for people to read: UTF-8, with C0 controls, DEL
// and every byte that starts no CP932 character written as \xHH, so that no name moves a terminal's cursor, colours
// its text or splits a line. ShownNameCp932 gives the same text in CP932, for a box's text, which the box converts.
std::string ShownName(std::string_view cp932);
std::string ShownNameCp932(std::string_view cp932);
// The same for a UTF-8 text (a host file name, a word of an input file): converted to CP932 first, and shown byte by
// byte as CP932 when it is no UTF-8 or holds a character without a CP932 form.
std::string ShownUtf8(std::string_view utf8);

}  // namespace plat
