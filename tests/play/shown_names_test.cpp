// Names read from files reach people escaped: saved script names and comments with control bytes and bytes that are
// no character, through the refused load's box, its standard-error line, `play`'s lines and `save-info`; names from
// scripts through the boxes of a script or a sound that is not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/app.h"
#include "engine/sound/sound_channel.h"
#include "harness/events.h"
#include "harness/player.h"
#include "scenario/save_load.h"
#include "scenario/save_record.h"
#include "scenario/script_engine.h"
#include "support/shell_harness.h"
#include "support/tour_play.h"

namespace {

namespace fs = std::filesystem;

class ShownNames : public testsupport::DemoPlay {};

struct Name {
  std::string cp932, shown;  // as saved, and as people must see it (UTF-8)
};

const Name kNames[] = {
    {"a\x1b[31mRED\nnext.s", "a\\x1b[31mRED\\x0anext.s"},
    {"cr\rtab\tdel\x7f.s", "cr\\x0dtab\\x09del\\x7f.s"},
    {"end\x83", "end\\x83"},
    {"\x82 bad.s", "\\x82 bad.s"},
    {"\x80\xa0\xfd\xfe\xff.s", "\\x80\\xa0\\xfd\\xfe\\xff.s"},
    {"\x82\xa0\x8a\xbf\x8e\x9a.s", "\xE3\x81\x82\xE6\xBC\xA2\xE5\xAD\x97.s"},  // あ漢字.s, kept
};

std::string SlotFile(size_t slot) {
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "savefile%02zu.sav", slot);
  return leaf;
}

// Slot i+1 holds kNames[i] as its script name and its comment; no such script exists, so each load is refused.
void WriteSlots(const fs::path& game) {
  fs::create_directories(game / "save");
  for (size_t i = 0; i < std::size(kNames); ++i) {
    auto record = std::make_unique<SaveRecord>();
    std::memcpy(record->scriptName, kNames[i].cp932.data(), kNames[i].cp932.size());
    std::memcpy(record->comment, kNames[i].cp932.data(), kNames[i].cp932.size());
    const std::vector<uint8_t> bytes = SaveRecordBytes(*record);
    std::ofstream(game / "save" / SlotFile(i + 1), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

std::string Refusal(size_t i) { return "its script \"" + kNames[i].shown + "\" cannot be opened"; }

std::string BoxText(size_t i) {
  return "Slot " + std::to_string(i + 1) + " (save\\" + SlotFile(i + 1) + ") cannot be loaded: " + Refusal(i) + ".";
}

// Nothing a name holds reaches the terminal as a control: the only one left is the end of each line.
void ExpectNoControls(const std::string& text) {
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int(b) << " in\n" << text;
  }
}

TEST_F(ShownNames, RefusedLoadsShowTheSavedNameEscapedInTheBoxOnStandardErrorAndInPlayLines) {
  const fs::path game = CopyDemo("names");
  WriteSlots(game);
  std::string events = "frames 1\n";
  for (size_t i = 0; i < std::size(kNames); ++i) events += "load " + std::to_string(i + 1) + "\n";
  const Run r = PlayTool(game, events);
  ASSERT_EQ(r.code, 0) << r.err;
  ExpectNoControls(r.out);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i].shown);
    const std::string lines =
        "box Load: " + BoxText(i) + " -> OK\nload " + std::to_string(i + 1) + ": refused: " + Refusal(i) + "\n";
    EXPECT_NE(r.out.find(lines), std::string::npos) << r.out;
  }

  // The same boxes in this process: their recorded text, and the line each prints on standard error.
  mvtest::ShellHarness h;
  fs::copy(game, h.GameDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_EQ(h.Start(), StartResult::Running);
  h.host().dialogs.quiet = false;
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < std::size(kNames); ++i) {
    std::string why;
    EXPECT_FALSE(BeginChosenLoad(int(i) + 1, &why));
    ASSERT_FALSE(h.Boxes().empty());
    EXPECT_EQ(h.Boxes().back().textUtf8, BoxText(i));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ExpectNoControls(err);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    EXPECT_NE(err.find("Load: " + BoxText(i) + "\n"), std::string::npos) << err;
  }

  // Names from scripts: a script that is not there, a sound that is not there.
  h.host().dialogs.quiet = true;
  BgmChannel music;
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.shown);
    h.host().dialogs.Clear();
    EXPECT_EQ(theScriptEngine->LoadScript(n.cp932), nullptr);
    EXPECT_FALSE(music.PlayFile(n.cp932));
    ASSERT_EQ(h.Boxes().size(), 2u);
    EXPECT_EQ(h.Boxes()[0].textUtf8, "Script \"" + n.shown + "\" stops: cannot be opened at offset 0x0");
    EXPECT_EQ(h.Boxes()[1].captionUtf8, "Error:OggOpen");
    EXPECT_NE(h.Boxes()[1].textUtf8.find(n.shown + "\"\xE3\x81\x8C"), std::string::npos) << h.Boxes()[1].textUtf8;
    ExpectNoControls(h.Boxes()[1].textUtf8);
  }

  // The state line names the running script and its music as they are held.
  std::ostringstream out, playErr;
  harness::Player player{h, harness::PlayOptions{}, out, playErr};
  const auto state = harness::ParseEvents("state\n", nullptr);
  ASSERT_TRUE(state);
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.shown);
    std::memset(theApp->scriptName, 0, sizeof theApp->scriptName);
    std::memcpy(theApp->scriptName, n.cp932.data(), n.cp932.size());
    theScriptEngine->currentBgmName = n.cp932;
    out.str("");
    ASSERT_EQ(player.Run(*state), harness::kPlayDone);
    EXPECT_NE(out.str().find(" script=" + n.shown + " pc="), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" bgm=" + n.shown + "\n"), std::string::npos) << out.str();
    ExpectNoControls(out.str());
  }
}

TEST_F(ShownNames, SaveInfoShowsTheSavedScriptNameAndCommentEscaped) {
  const fs::path game = CopyDemo("info");
  WriteSlots(game);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i].shown);
    const fs::path out = work_.Root() / "info.txt";
    const std::string cmd = std::string(MV_TOOL_PATH) + " save-info '" + (game / "save" / SlotFile(i + 1)).string() +
                            "' >'" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string said = testsupport::ReadFile(out);
    ExpectNoControls(said);
    EXPECT_NE(said.find("script: " + kNames[i].shown + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("comment: " + kNames[i].shown + "\n"), std::string::npos) << said;
  }
}

}  // namespace
