// The comment field's editing rules, run as scripts of keys and input-method text over a preset.
#include "platform/prompt_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "あ" is 82 A0 and "ソ" 83 5C: its trail byte is a backslash, which a byte-wise editor would split.
const std::string kA = "\x82\xA0", kSo = "\x83\x5C";

// One scripted action: op picks the editor call, utf8 is the text for Insert or SetComposition,
// and accepted is what Insert must return; other ops ignore both.
struct Step {
  char op;  // i insert, c composition, b backspace, d delete, l left, r right, h home, e end
  std::string utf8;
  bool accepted = true;
};

// preset and maxBytes build the editor; text and caret are expected after every step, the caret
// counted in CP932 bytes, as "ab" plus kA ending at 4 shows.
struct Case {
  const char* name;
  std::string preset;
  size_t maxBytes;
  std::vector<Step> steps;
  std::string text;
  size_t caret;
};

TEST(PromptEditor, EditsByWholeCharactersWithinTheByteLimit) {
  // In the long preset, 49 bytes plus the two of kA would make 51, over the limit of 50, so the
  // whole pair goes rather than leaving its lead byte.
  const std::vector<Case> cases = {
      {"preset kept, caret at end", "ab" + kA, 50, {}, "ab" + kA, 4},
      {"long preset cut before a split pair", std::string(49, 'x') + kA, 50, {}, std::string(49, 'x'), 49},
      {"insert at caret", "ac", 50, {{'l', ""}, {'i', "b"}}, "abc", 2},
      {"UTF-8 stored as CP932", "", 50, {{'i', "あソ"}}, kA + kSo, 4},
      {"backspace takes a whole pair", "a" + kSo, 50, {{'b', ""}}, "a", 1},
      {"backspace after backslash trail", kSo + kSo, 50, {{'l', ""}, {'b', ""}}, kSo, 0},
      {"delete takes a whole pair", kSo + "b", 50, {{'h', ""}, {'d', ""}}, "b", 0},
      {"arrows move over pairs", kA + "b" + kSo, 50, {{'h', ""}, {'r', ""}, {'r', ""}, {'l', ""}}, kA + "b" + kSo, 2},
      {"edges are no-ops", "a", 50, {{'h', ""}, {'b', ""}, {'l', ""}, {'e', ""}, {'d', ""}, {'r', ""}}, "a", 1},
      {"insertion past the limit refused whole",
       std::string(49, 'x'),
       50,
       {{'i', "あ", false}, {'i', "y"}},
       std::string(49, 'x') + "y",
       50},
      {"exactly at the limit accepted", std::string(48, 'x'), 50, {{'i', "あ"}}, std::string(48, 'x') + kA, 50},
      {"character without CP932 form refused", "a", 50, {{'i', "b\xF0\x9F\x98\x80", false}}, "a", 1},
      {"other limit passed by the caller", "", 3, {{'i', "ab"}, {'i', "あ", false}, {'i', "c"}}, "abc", 3},
      {"composition commits through insert", "", 50, {{'c', "かん"}, {'i', "漢"}}, "\x8A\xBF", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh editor per case keeps the scripts apart; each must end with no composition, so
    // committing through Insert has to clear it.
    plat::PromptEditor ed(c.preset, c.maxBytes);
    for (const Step& s : c.steps) {
      switch (s.op) {
        case 'i':
          // A refused Insert leaves the text unchanged, so the later "y" still fits at byte 50.
          EXPECT_EQ(ed.Insert(s.utf8), s.accepted);
          break;
        case 'c':
          ed.SetComposition(s.utf8);
          EXPECT_TRUE(ed.Composing());
          break;
        case 'b':
          ed.Backspace();
          break;
        case 'd':
          ed.Delete();
          break;
        case 'l':
          ed.Left();
          break;
        case 'r':
          ed.Right();
          break;
        case 'h':
          ed.Home();
          break;
        case 'e':
          ed.End();
          break;
      }
    }
    EXPECT_EQ(ed.Text(), c.text);
    EXPECT_EQ(ed.Caret(), c.caret);
    EXPECT_FALSE(ed.Composing());
  }
}

// With limit 2, "a" plus kA fits only 1 byte, since the pair would end at byte 3; in kSo plus kSo,
// limit 3 gives 2, with the trail 5C never counted alone.
TEST(PromptEditor, FitBytesNeverSplitsAPair) {
  EXPECT_EQ(plat::PromptEditor::FitBytes("a" + kA, 2), 1u);
  EXPECT_EQ(plat::PromptEditor::FitBytes("a" + kA, 3), 3u);
  EXPECT_EQ(plat::PromptEditor::FitBytes(kSo + kSo, 3), 2u);
}

}  // namespace
