// CP932 conversion: the mapping checks the layer relies on, invalid bytes, characters without a CP932 form.
#include "platform/cp932.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/recording_dialogs.h"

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

// Names read from files as people see them: every control byte and every byte that starts no character as \xHH,
// characters kept, in UTF-8 and in CP932 alike.
TEST(Cp932, ShownNamesEscapeControlsAndBytesThatAreNoCharacter) {
  struct Case {
    std::string_view cp932;
    std::string_view utf8, keptCp932;
  } cases[] = {
      {"a\x1b[31mRED\nnext.s", "a\\x1b[31mRED\\x0anext.s", "a\\x1b[31mRED\\x0anext.s"},
      {"cr\rtab\tdel\x7f", "cr\\x0dtab\\x09del\\x7f", "cr\\x0dtab\\x09del\\x7f"},
      {std::string_view("n\0ul", 4), "n\\x00ul", "n\\x00ul"},
      {"x\x83", "x\\x83", "x\\x83"},           // a lead byte at the end
      {"\x82 z", "\\x82 z", "\\x82 z"},        // a lead byte with a trail outside the range
      {"\x82\n", "\\x82\\x0a", "\\x82\\x0a"},  // ... or a control as its trail
      {"\x85\x40", "\\x85@", "\\x85@"},        // a pair that maps to nothing
      {"\x80\xa0\xfd\xfe\xff", "\\x80\\xa0\\xfd\\xfe\\xff", "\\x80\\xa0\\xfd\\xfe\\xff"},
      {"\x82\xa0\x8a\xbf\x8e\x9a\xb1.s", "\xE3\x81\x82\xE6\xBC\xA2\xE5\xAD\x97\xEF\xBD\xB1.s",
       "\x82\xa0\x8a\xbf\x8e\x9a\xb1.s"},                                   // あ漢字 and a half-width ｱ
      {"bgm\\\x83\x5c.ogg", "bgm\\\xE3\x82\xBD.ogg", "bgm\\\x83\x5c.ogg"},  // ソ's trail is 0x5C
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(plat::ShownName(c.cp932), c.utf8);
    EXPECT_EQ(plat::ShownNameCp932(c.cp932), c.keptCp932);
    // The CP932 form reads as the UTF-8 one: a box that converts it shows the same text.
    EXPECT_EQ(plat::Cp932ToUtf8(plat::ShownNameCp932(c.cp932)), c.utf8);
  }
}

// A box shown once the process has no descriptor left still reads: the conversion needs no file then. Run in a
// process of its own, started anew, so that nothing converted before the limit.
TEST(Cp932, BoxTextReadsWithNoDescriptorLeft) {
  if (std::getenv("MV_NO_DESCRIPTOR_CHILD") != nullptr) {
    // A first box before the limit, in ASCII, which converts nothing and needs no table: the undefined-behaviour
    // sanitizer checks the object's type once through a pipe, and remembers it.
    plat::RecordingDialogs dialogs;
    dialogs.quiet = true;
    dialogs.Show("ascii", "ascii", plat::BoxKind::Ok, true);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const rlimit limit{rlim_t(lowestFree), before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    const int none = ::dup(0);
    // "bgm\ama01.ogg" cannot be opened, as the sound's box says it; then a name with an ESC and a kanji.
    dialogs.Show("\"bgm\\ama01.ogg\"\x82\xaa\x8a\x4a\x82\xaf\x82\xc8\x82\xa2", "Error:OggOpen", plat::BoxKind::Ok,
                 true);
    EXPECT_EQ(dialogs.Boxes().at(1).textUtf8,
              "\"bgm\\ama01.ogg\"\xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xAA\xE3\x81\x84");
    EXPECT_EQ(plat::ShownName("\x1b\x8a\xbf"), "\\x1b\xE6\xBC\xA2");
    EXPECT_EQ(plat::Utf8ToCp932("\xE6\xBC\xA2"), "\x8a\xbf");
    // The limit goes back up for what the process does at its exit (a leak checker reads its own files).
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_LT(none, 0) << "a descriptor was left";
    return;
  }
  // The child's environment made before the fork: between fork and exec only async-signal-safe calls.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  std::string mark = "MV_NO_DESCRIPTOR_CHILD=1";
  env.push_back(mark.data());
  env.push_back(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execle("/proc/self/exe", "test_platform", "--gtest_filter=Cp932.BoxTextReadsWithNoDescriptorLeft", nullptr,
             env.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's test failed: see its output above";
}

}  // namespace
