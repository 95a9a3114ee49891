// Names from scripts and saved games that would reach outside the game folder: each is a missing file (with the box a
// missing file of its kind shows), and none of the files planted where such a name points is ever opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "engine/resource/resource_paths.h"
#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "engine/sound/sound_ahead.h"
#include "engine/sound/sound_channel.h"
#include "platform/headless/headless_host.h"
#include "scenario/save_load.h"
#include "scenario/save_record.h"
#include "scenario/script_engine.h"
#include "support/bmp_bytes.h"
#include "support/quiet_host.h"
#include "support/recording_files.h"
#include "support/script_text.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// A script string in the assembler's text form: every byte that is not plain printable ASCII as \xHH.
std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out + "\"";
}

// The game folder is tree/game; tree/outside holds what no name may reach.
class HostileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.MakeDir("game/save");
    host = testsupport::InstallQuietHost(tree.Path("game"));
    auto recording = std::make_unique<testsupport::RecordingFiles>(std::move(host->files));
    files = recording.get();
    host->files = std::move(recording);
    host->Install();
    ResourceDirectories::ClearAll();
    std::memset(&theSettings, 0, sizeof theSettings);
    theApp = new App(&host->window, nullptr);
    theScriptEngine = new ScriptEngine(&host->window);
    // Every place a hostile name of the table can point to, outside the folder and inside it, holds a file that
    // would load: a script, a picture, a sound.
    const Bytes picture = bmptest::Solid24(8, 8, 0x336699);
    const Bytes script = testsupport::StoredScript("SetVar var=7 value=99\nEndScript");
    for (const char* ext : {".s", ".bmp", ".ogg"}) {
      const Bytes& bytes = std::string(ext) == ".bmp" ? picture : script;
      for (const std::string dir : {"outside/", "game/", "game/script/", "game/bmp/", "game/bgm/"}) {
        tree.Write(dir + "evil" + ext, bytes);
        planted.push_back(fs::canonical(tree.Path(dir + "evil" + ext)).string());
      }
    }
    tree.Write("game/script/start.s", testsupport::StoredScript("SetVar var=1 value=1\nEndScript"));
    planted.push_back("/etc/passwd");
    ASSERT_NE(theScriptEngine->LoadScript("start.s"), nullptr);
  }
  void TearDown() override {
    delete musicChannel;
    musicChannel = nullptr;
    delete theApp;
    theApp = nullptr;
    ResourceDirectories::ClearAll();
    // As at the window's end: nothing read ahead outlives the test's files.
    PictureCache::Shared().Clear();
    SoundAhead::Shared().Clear();
  }

  using Bytes = std::vector<uint8_t>;

  // The hostile names, `ext` appended where the name ends in a file name of its own.
  std::vector<std::string> Names(const std::string& ext) const {
    const std::string game = files->CurrentDirectory();
    const std::string outside = game.substr(0, game.rfind('\\')) + "\\outside";
    // 300 bytes: enough ".." to reach the root, then the planted file's host path (the root stops a "..").
    const std::string host = fs::canonical(tree.Path("outside")).string().substr(1) + "/evil" + ext;
    std::string longName;
    while (longName.size() + 3 + host.size() <= 300) longName += "..\\";
    longName.resize(300 - host.size(), '\\');  // empty parts fill the rest
    longName += host;
    return {
        "c:\\etc\\passwd",
        outside + "\\evil" + ext,
        "\\evil" + ext,
        "/evil" + ext,
        "..\\evil" + ext,
        "a\\..\\..\\evil" + ext,
        "..\\..\\outside\\evil" + ext,
        longName,
        std::string("x\0..\\..\\outside\\evil", 21) + ext,
    };
  }

  // No planted file was opened by anything run since the last call.
  void ExpectNothingPlantedOpened(const std::string& name) {
    for (const std::string& opened : files->Opened()) {
      EXPECT_EQ(std::find(planted.begin(), planted.end(), opened), planted.end()) << opened << " for " << name;
    }
    files->ClearOpened();
  }

  const std::vector<plat::RecordingDialogs::Box>& Boxes() { return host->dialogs.Boxes(); }

  // Runs a script of `text` from the start, as far as the interpreter goes alone.
  void RunScript(const std::string& text) {
    tree.Write("game/script/run.s", testsupport::StoredScript(text));
    ASSERT_NE(theScriptEngine->LoadScript("run.s"), nullptr);
    theApp->mode = AppMode::Script;
    for (int frame = 0; frame < 20 && theApp->mode == AppMode::Script; ++frame) theScriptEngine->Step();
  }

  testsupport::TempTree tree;
  std::unique_ptr<plat::HeadlessHost> host;
  testsupport::RecordingFiles* files = nullptr;
  std::vector<std::string> planted;
};

TEST_F(HostileNamesTest, TheNamesReachThePlantedFilesWithoutTheCheck) {
  // The table is worth something only if its names do point at the planted files: the file layer, asked for the
  // paths the old resolution made of them, finds them.
  const std::string game = files->CurrentDirectory();
  for (const std::string& name : Names(".s")) {
    if (name.find('\0') != std::string::npos || name == "c:\\etc\\passwd" || name[0] == '\\' || name[0] == '/') {
      continue;  // the zero byte cuts the name; the leading separators stay below the base
    }
    const std::string path = name.find(':') != std::string::npos ? name : game + "\\script\\" + name;
    const auto resolved = files->ResolveToHost(path);
    ASSERT_TRUE(resolved.has_value()) << name;
    EXPECT_NE(std::find(planted.begin(), planted.end(), *resolved), planted.end()) << name << " -> " << *resolved;
  }
  EXPECT_TRUE(files->ResolveToHost("c:\\etc\\passwd").has_value());
}

TEST_F(HostileNamesTest, LoadScriptStopsTheStoryAsForAMissingScript) {
  for (const std::string& name : Names(".s")) {
    SCOPED_TRACE(name);
    host->dialogs.Clear();
    files->ClearOpened();
    theApp->mode = AppMode::Script;
    theScriptEngine->variables[7] = 0;
    EXPECT_EQ(theScriptEngine->LoadScript(name), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].captionUtf8, "Erorr");
    EXPECT_NE(Boxes()[0].textUtf8.find("cannot be opened"), std::string::npos) << Boxes()[0].textUtf8;
    EXPECT_EQ(theApp->mode, AppMode::Title);
    EXPECT_STREQ(theApp->scriptName, "start.s");
    ExpectNothingPlantedOpened(name);
  }
}

TEST_F(HostileNamesTest, ScriptCommandsTreatTheNamesAsMissingFiles) {
  constexpr int kPicture = 20;
  for (const std::string& name : Names("")) {
    if (name.size() > 255) continue;  // a script string holds at most 255 bytes
    SCOPED_TRACE(name);
    // LoadScript from a script: the stop box, the title.
    host->dialogs.Clear();
    RunScript("LoadScript name=" + Quoted(name + ".s"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].captionUtf8, "Erorr");
    EXPECT_EQ(theApp->mode, AppMode::Title);
    EXPECT_EQ(theScriptEngine->variables[7], 0);
    ExpectNothingPlantedOpened(name + ".s");
    // LoadBackground: an empty picture and no box, as for a missing picture.
    host->dialogs.Clear();
    RunScript("LoadBackground picture=20 name=" + Quoted(name + ".bmp") + "\nEndScript");
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(PictureTable[kPicture], nullptr);
    EXPECT_EQ(PictureTable[kPicture]->Width(), 0);
    ExpectNothingPlantedOpened(name + ".bmp");
    // PlayBgm: the box of a sound that cannot be opened.
    host->dialogs.Clear();
    RunScript("PlayBgm loop=1 name=" + Quoted(name) + "\nEndScript");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].captionUtf8, "Error:OggOpen");
    ExpectNothingPlantedOpened(name + ".ogg");
  }
  // A plain name of the folder still loads.
  host->dialogs.Clear();
  RunScript("LoadBackground picture=20 name=\"evil.bmp\"\nEndScript");
  EXPECT_EQ(PictureTable[kPicture]->Width(), 8);
}

TEST_F(HostileNamesTest, ASavedScriptNameIsARefusedLoad) {
  auto record = std::make_unique<SaveRecord>();
  std::memset(record.get(), 0, sizeof *record);
  for (const std::string& name : Names(".s")) {
    SCOPED_TRACE(name);
    std::memset(record->scriptName, 0, sizeof record->scriptName);
    std::memcpy(record->scriptName, name.data(), std::min(name.size(), sizeof record->scriptName - 1));
    record->resumeOffset = 0;
    tree.Write("game/save/savefile03.sav", SaveRecordBytes(*record));
    host->dialogs.Clear();
    files->ClearOpened();
    theApp->mode = AppMode::Load;
    theScriptEngine->variables[3] = 42;
    EXPECT_FALSE(BeginChosenLoad(3));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].captionUtf8, kRefusedLoadCaption);
    EXPECT_NE(Boxes()[0].textUtf8.find("save\\savefile03.sav"), std::string::npos) << Boxes()[0].textUtf8;
    EXPECT_NE(Boxes()[0].textUtf8.find("cannot be opened"), std::string::npos) << Boxes()[0].textUtf8;
    EXPECT_EQ(theApp->mode, AppMode::Load);
    EXPECT_EQ(theScriptEngine->variables[3], 42);
    EXPECT_STREQ(theApp->scriptName, "start.s");
    ExpectNothingPlantedOpened(name);
  }
}

}  // namespace
