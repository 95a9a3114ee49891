// The generator's checks on small broken outputs: each case breaks one rule and must be named by file and rule.
#include "demo/output_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct File {
  demo::Folder folder;
  const char* name;
  const char* script;  // assembler text for script\ files, else the file is a few bytes
};

bool Has(const std::vector<std::string>& failures, const std::string& text) {
  return std::any_of(failures.begin(), failures.end(),
                     [&](const std::string& f) { return f.find(text) != std::string::npos; });
}

TEST(DemoChecks, ScriptsNameTheFileAndTheRuleBroken) {
  using demo::Folder;
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* expected;  // a failure that must be reported; "" for none but the missing opcodes
    const char* absent;    // a failure that must not be reported
  };
  const Case cases[] = {
      {"a background used but not made",
       {{Folder::Script, "a.s", "LoadBackground picture=0 name=\"bg_none.bmp\"\nEndScript\n"}},
       "a.s: loads bg_none.bmp, which the demo does not make",
       "cannot be measured"},
      {"a background made in another case",
       {{Folder::Script, "a.s", "LoadBackground picture=0 name=\"bg1.bmp\"\nEndScript\n"},
        {Folder::Bmp, "BG1.bmp", nullptr}},
       "",
       "loads"},
      {"music is looked up with .ogg",
       {{Folder::Script, "a.s", "PlayBgm loop=1 name=\"ama01\"\nEndScript\n"}, {Folder::Bgm, "ama01.ogg", nullptr}},
       "",
       "loads"},
      {"music missing",
       {{Folder::Script, "a.s", "PlayBgm loop=1 name=\"ama01\"\nEndScript\n"}},
       "a.s: loads ama01.ogg",
       "cannot be measured"},
      {"a voice in the effects folder",
       {{Folder::Script, "a.s", "PlayVoice loop=0 name=\"v01.ogg\"\nEndScript\n"}, {Folder::Se, "v01.ogg", nullptr}},
       "a.s: loads v01.ogg",
       ""},
      {"a script LoadScript names is missing",
       {{Folder::Script, "a.s", "LoadScript name=\"b.s\"\n"}},
       "a.s: loads b.s",
       ""},
      {"a message id set in two scripts",
       {{Folder::Script, "a.s", "SetMessageId id=5\nEndScript\n"},
        {Folder::Script, "b.s", "SetMessageId id=5\nEndScript\n"}},
       "b.s: message id 5 is also set in a.s",
       "cannot be measured"},
      {"opcodes the story never runs",
       {{Folder::Script, "a.s", "EndScript\n"}},
       "no script runs opcode 0 Message",
       "opcode 1 EndScript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    demo::DemoGame game;
    for (const File& f : c.files) {
      game.Add(f.folder, f.name, f.script ? demo::Script(f.script) : std::vector<uint8_t>{1, 2, 3});
    }
    const std::vector<std::string> failures = demo::CheckScripts(game);
    std::string all;
    for (const std::string& f : failures) all += f + "\n";
    if (*c.expected) EXPECT_TRUE(Has(failures, c.expected)) << all;
    if (*c.absent) EXPECT_FALSE(Has(failures, c.absent)) << all;
    // Only the opcode rule may fire beyond the case's own: the valid opcodes 31 and 32 excepted, 73 at most.
    const auto opcodeLines = std::count_if(failures.begin(), failures.end(), [](const std::string& f) {
      return f.find("no script runs opcode") != std::string::npos;
    });
    EXPECT_LE(opcodeLines, 73);
    EXPECT_FALSE(Has(failures, "opcode 31 ") || Has(failures, "opcode 32 ")) << all;
  }
}

TEST(DemoChecks, ACommandThatCannotBeMeasuredStopsThatScript) {
  demo::DemoGame game;
  // Opcode 31 is no command; stored complemented like every script.
  game.Add(demo::Folder::Script, "bad.s", {uint8_t(~31), 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(Has(demo::CheckScripts(game), "bad.s: a command at offset 0 cannot be measured"));
}

TEST(DemoChecks, NamesAreUniqueWithoutCase) {
  demo::DemoGame game;
  game.Add(demo::Folder::Bmp, "Bg1.bmp", {1});
  EXPECT_THROW(game.Add(demo::Folder::Bmp, "bG1.BMP", {2}), std::exception);
}

TEST(DemoChecks, TheDemoStaysUnder64MB) {
  EXPECT_EQ(demo::CheckSize((64u << 20) - 1), "");
  EXPECT_NE(demo::CheckSize(64u << 20).find("not under 64 MB"), std::string::npos);
}

}  // namespace
