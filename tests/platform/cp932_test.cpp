// CP932 conversion: the mapping checks the layer relies on, invalid bytes, characters without a CP932 form.
#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp932, CodeTableMapsCp932NotShiftJis) {
  struct Case {
    uint16_t code;
    char32_t unicode;
  } cases[] = {
      {0x41, U'A'},        {0x5C, U'\\'},       {0xB1, U'\uFF71'},    // half-width katakana
      {0x83C3, U'\u03B5'}, {0x8740, U'\u2460'}, {0xFA40, U'\u2170'},  // NEC and IBM extensions
      {0x8160, U'\uFF5E'},                                            // CP932, not SHIFT_JIS's U+301C
      {0x835C, U'\u30BD'},                                            // trail byte 0x5C
      {0x80, 0},           {0xA0, 0},           {0x81, 0},           {0x8100, 0}, {0x85A0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::Cp932CodeToUnicode(c.code), c.unicode) << std::hex << c.code;
}

TEST(Cp932, ToUtf8ReplacesInvalidBytes) {
  EXPECT_EQ(plat::Cp932ToUtf8("\x83\x5C\x81\x5B\x83\x58.txt"), "\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt");
  EXPECT_EQ(plat::Cp932ToUtf8("a\x80"
                              "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(plat::Cp932ToUtf8("x\x83"), "x\xEF\xBF\xBD");  // a lead byte at the end
  EXPECT_EQ(plat::Cp932ToUtf8(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932, FromUtf8) {
  EXPECT_EQ(plat::Utf8ToCp932("\xE3\x80\x9C"), "\x81\x60");  // U+301C from an input method
  EXPECT_EQ(plat::Utf8ToCp932("\xEF\xBD\x9E"), "\x81\x60");  // U+FF5E
  EXPECT_EQ(plat::Utf8ToCp932("\xCE\xB5"), "\x83\xC3");
  EXPECT_EQ(plat::Utf8ToCp932("plain"), "plain");
  EXPECT_EQ(plat::Utf8ToCp932("jos\xC3\xA9"), std::nullopt);  // é has no CP932 form
  EXPECT_EQ(plat::Utf8ToCp932("\xFF\xFE"), std::nullopt);     // not UTF-8
}

TEST(Cp932, RoundTripOfEveryMappedPair) {
  int mapped = 0;
  for (int code = 0x8140; code <= 0xFCFC; ++code) {
    char32_t u = plat::Cp932CodeToUnicode(static_cast<uint16_t>(code));
    if (u == 0) continue;
    ++mapped;
    std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    auto back = plat::Utf8ToCp932(plat::Cp932ToUtf8(bytes));
    ASSERT_TRUE(back.has_value()) << std::hex << code;
    // Duplicated codes (NEC and IBM rows) go back to one of them, which must map to the same character.
    ASSERT_EQ(back->size(), 2u);
    uint16_t again = static_cast<uint16_t>((static_cast<uint8_t>((*back)[0]) << 8) | static_cast<uint8_t>((*back)[1]));
    EXPECT_EQ(plat::Cp932CodeToUnicode(again), u) << std::hex << code;
  }
  EXPECT_GT(mapped, 7000);
}

}  // namespace
