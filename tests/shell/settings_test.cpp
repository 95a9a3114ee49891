// The settings block on disk: defaults on a first start, the file written at exit, short files, the full-screen
// switch carried to the next start, and the session's end writing the block without a question.
#include "engine/runtime/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

#include "engine/resource/worker_pool.h"
#include "engine/runtime/app.h"
#include "engine/runtime/input.h"
#include "engine/sound/sound_channel.h"
#include "scenario/script_engine.h"
#include "support/forwarding_files.h"
#include "support/own_temps.h"
#include "support/shell_harness.h"

namespace {

std::vector<uint8_t> Defaults() {
  std::vector<uint8_t> d(63046, 0);
  d[0x001] = 50;                                   // text speed
  d[0x004] = 50;                                   // music volume
  d[0x005] = 50;                                   // effect volume
  for (int i = 0; i < 18; ++i) d[0x008 + i] = 50;  // voice volumes
  d[0x022] = 50;                                   // auto speed
  return d;
}

std::vector<uint8_t> Block() {
  std::vector<uint8_t> b(sizeof(SettingsData));
  std::memcpy(b.data(), &theSettings, b.size());
  return b;
}

TEST(Settings, FirstStartMakesSaveAndExitWritesTheDefaultBlock) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_TRUE(std::filesystem::is_directory(h.GameDir() / "save"));
  EXPECT_FALSE(h.ReadGameFile("save/Config.dat").has_value()) << "nothing is written at the start";
  EXPECT_EQ(Block(), Defaults());
  h.Frames(3, 16);
  h.host().dialogs.QueueAnswer(plat::BoxAnswer::Ok);
  h.Close();
  EXPECT_FALSE(h.Frame());
  auto file = h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size(), 63046u);
  EXPECT_EQ(*file, Defaults());
  EXPECT_TRUE(testsupport::OwnTempsOf(h.GameDir() / "save" / "Config.dat").empty());
}

TEST(Settings, FilesOfEveryLengthReplaceOnlyTheBytesTheyHave) {
  struct Case {
    const char* name;
    size_t length;
  };
  const Case cases[] = {{"empty", 0}, {"ten bytes", 10}, {"whole block", 63046}, {"longer than the block", 70000}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file(c.length);
    for (size_t i = 0; i < c.length; ++i) file[i] = uint8_t(7 + i * 13);
    if (c.length > 0) file[0] = 0;                        // windowed, so the start does not switch
    if (c.length > 0x23) file[0x1B] = 1, file[0x23] = 1;  // skip waits, auto mode
    mvtest::ShellHarness h;
    h.WriteGameFile("save/Config.dat", file);
    ASSERT_EQ(h.Start(), StartResult::Running);
    std::vector<uint8_t> want = Defaults();
    std::copy_n(file.begin(), std::min(c.length, want.size()), want.begin());
    EXPECT_EQ(Block(), want) << c.name;
    ASSERT_NE(theScriptEngine, nullptr);
    EXPECT_EQ(theScriptEngine->skipWaits, want[0x1B]) << c.name;
    EXPECT_EQ(theScriptEngine->autoOn, want[0x23]) << c.name;
  }
}

TEST(Settings, TenByteFileRestoresTheFirstTenOptionsAndExitWritesTheWholeBlock) {
  mvtest::ShellHarness h;
  const std::vector<uint8_t> ten{0, 90, 1, 4, 20, 30, 1, 1, 77, 66};
  h.WriteGameFile("save/Config.dat", ten);
  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_EQ(theSettings.textSpeed, 90);
  EXPECT_EQ(theSettings.voiceVolumes[1], 66);
  EXPECT_EQ(theSettings.voiceVolumes[2], 50) << "from byte 10 on the defaults stay";
  EXPECT_EQ(theSettings.autoSpeed, 50);
  h.Quit();
  EXPECT_FALSE(h.Frame());
  auto file = h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size(), 63046u);
  std::vector<uint8_t> want = Defaults();
  std::copy(ten.begin(), ten.end(), want.begin());
  EXPECT_EQ(*file, want);
}

TEST(Settings, AltEnterFlipsFullScreenAndTheNextStartComesUpInThatMode) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_FALSE(h.host().window.IsFullScreen());
  h.AltKey(vk::Return);
  h.Frame(16);
  EXPECT_EQ(theSettings.fullScreen, 1);
  EXPECT_TRUE(h.host().window.IsFullScreen());
  h.host().dialogs.QueueAnswer(plat::BoxAnswer::Ok);
  h.AltKey(vk::F4);
  EXPECT_FALSE(h.Frame());
  EXPECT_FALSE(h.host().window.IsFullScreen()) << "the desktop is restored at the end";
  ASSERT_EQ((*h.ReadGameFile("save/Config.dat"))[0], 1);

  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_TRUE(h.host().window.IsFullScreen());
  h.AltKey(vk::Return);
  h.Frame(16);
  EXPECT_EQ(theSettings.fullScreen, 0);
  EXPECT_FALSE(h.host().window.IsFullScreen());
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_EQ((*h.ReadGameFile("save/Config.dat"))[0], 0);
}

TEST(Settings, SessionEndWritesTheBlockWithoutAsking) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  theSettings.endingSeen[2] = 1;
  theSettings.messageRead[59999] = 1;
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_TRUE(h.Boxes().empty());
  auto file = h.ReadGameFile("save/Config.dat");
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->size(), 63046u);
  EXPECT_EQ((*file)[0x166 + 2], 1);
  EXPECT_EQ((*file)[0xACE + 59999], 1);
}

TEST(Settings, AnUnwritableSaveFolderKeepsTheProgramRunningAndWritesNothing) {
  mvtest::ShellHarness h;
  h.WriteGameFile("save", {'x'});  // a file where the folder should be
  ASSERT_EQ(h.Start(), StartResult::Running);
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_EQ(h.ReadGameFile("save")->size(), 1u);
}

}  // namespace

namespace {

TEST(Settings, LoadPushesTheMusicVolumeAndResetPutsEveryKindAt50) {
  mvtest::ShellHarness h;
  std::vector<uint8_t> file(0x30, 0);
  file[0x04] = 80;  // music
  file[0x05] = 20;  // effects: not pushed by the load
  h.WriteGameFile("save/Config.dat", file);
  BgmChannel::volume = 7;
  SeChannel::volume = 7;
  VoiceChannel::volume = 7;
  ASSERT_EQ(h.Start(), StartResult::Running);
  EXPECT_EQ(BgmChannel::volume, 80);
  EXPECT_EQ(SeChannel::volume, 50);
  EXPECT_EQ(VoiceChannel::volume, 50);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Every way the settings write can fail: the program runs on, the old file stays as it was (bytes and mode), and one
// line on standard error names the file and the reason, however often the block is written.
TEST(Settings, AFailedWriteIsReportedOnceAndLeavesTheOldFile) {
  // A whole block (a damaged file would first be kept beside, a write of its own): zeros, the read flags 0, 11, 22...
  std::vector<uint8_t> old(63046);
  for (size_t i = 0xACE; i < 0xF52E; ++i) old[i] = static_cast<uint8_t>(11 * i);
  struct Case {
    const char* what;
    std::function<void(mvtest::ShellHarness&)> arrange;
    std::string kept;    // the entry whose bytes must not change
    fs::perms keptMode;  // and its permissions
    const char* reason;
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  const fs::perms ro = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms rx = ro | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  const Case cases[] = {
      {"read-only folder",
       [&](mvtest::ShellHarness& h) {
         h.WriteGameFile("save/Config.dat", old);
         fs::permissions(h.GameDir() / "save/Config.dat", rw);
         fs::permissions(h.GameDir() / "save", rx);
       },
       "save/Config.dat", rw, "read-only folder"},
      {"save is a file", [&](mvtest::ShellHarness& h) { h.WriteGameFile("save", old); }, "save", fs::perms::unknown,
       "Not a directory"},
      {"target is a folder",
       [&](mvtest::ShellHarness& h) {
         fs::create_directories(h.GameDir() / "save/Config.dat");
         h.WriteGameFile("save/Config.dat/inside", old);
       },
       "save/Config.dat/inside", fs::perms::unknown, "Is a directory"},
      {"no room for the block",  // the write stops part-way, as on a full disk; undone after the case
       [&](mvtest::ShellHarness& h) {
         h.WriteGameFile("save/Config.dat", old);
         struct rlimit small = limit;
         small.rlim_cur = 32768;  // below the block, above the line on standard error
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
       },
       "save/Config.dat", fs::perms::unknown, std::strerror(EFBIG)},
      {"read-only file",
       [&](mvtest::ShellHarness& h) {
         h.WriteGameFile("save/Config.dat", old);
         fs::permissions(h.GameDir() / "save/Config.dat", ro);
       },
       "save/Config.dat", ro, "read-only file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mvtest::ShellHarness h;
    c.arrange(h);
    ASSERT_EQ(h.Start(), StartResult::Running);
    theSettings.endingSeen[0] = 1;
    testing::internal::CaptureStderr();
    SaveSettings();  // as the title screen does, before the write at the end
    EXPECT_EQ(h.Frames(3, 16), 3) << "the program runs on";
    h.Quit();
    EXPECT_FALSE(h.Frame());
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string err = testing::internal::GetCapturedStderr();
    fs::permissions(h.GameDir() / "save", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find((h.GameDir() / "save/Config.dat").string() + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(h.ReadGameFile(c.kept), old);
    if (c.keptMode != fs::perms::unknown) {
      EXPECT_EQ(fs::status(h.GameDir() / c.kept).permissions() & fs::perms::all, c.keptMode);
    }
    EXPECT_TRUE(testsupport::OwnTempsOf(h.GameDir() / "save/Config.dat").empty());
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

// A writable file is replaced with the new bytes and keeps its permissions.
TEST(Settings, AWritableFileKeepsItsModeWhenReplaced) {
  mvtest::ShellHarness h;
  h.WriteGameFile("save/Config.dat", {0, 11, 22, 33});
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(h.GameDir() / "save/Config.dat", mode);
  ASSERT_EQ(h.Start(), StartResult::Running);
  h.Quit();
  EXPECT_FALSE(h.Frame());
  EXPECT_EQ(h.ReadGameFile("save/Config.dat")->size(), 63046u);
  EXPECT_EQ(fs::status(h.GameDir() / "save/Config.dat").permissions() & fs::perms::all, mode);
}

}  // namespace

namespace {

// SIGTERM in full screen: the session's block is on disk before the display mode changes back.
TEST(Settings, SessionEndInFullScreenWritesTheBlockBeforeLeavingFullScreen) {
  mvtest::ShellHarness h;
  ASSERT_EQ(h.Start(), StartResult::Running);
  h.AltKey(vk::Return);
  h.Frame(16);
  ASSERT_TRUE(h.host().window.IsFullScreen());
  theSettings.sceneSeen[4] = 1;
  std::optional<std::vector<uint8_t>> onDisk;
  int switches = 0;
  h.host().window.onFullScreenSwitch = [&](bool on) {
    ++switches;
    if (!on) onDisk = h.ReadGameFile("save/Config.dat");
  };
  h.Quit();
  EXPECT_FALSE(h.Frame());
  h.host().window.onFullScreenSwitch = nullptr;
  EXPECT_EQ(switches, 1);
  EXPECT_FALSE(h.host().window.IsFullScreen());
  ASSERT_TRUE(onDisk.has_value()) << "Config.dat was not there yet when full screen was left";
  ASSERT_EQ(onDisk->size(), 63046u);
  EXPECT_EQ((*onDisk)[0x000], 1);
  EXPECT_EQ((*onDisk)[0x152 + 4], 1);
}

}  // namespace

// The host's files, with the writes made ahead held until the test lets them go (a disk slow to flush).
class HeldFiles final : public testsupport::ForwardingFiles {
 public:
  explicit HeldFiles(std::unique_ptr<plat::Files> inner) : ForwardingFiles(std::move(inner)) {}
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Writes ahead that have gone past the hold.
  int Through() {
    std::lock_guard lock(mutex_);
    return through_;
  }

  bool WriteStaged(std::string_view winPath, std::span<const uint8_t> bytes) override {
    {
      // Ten seconds at most: a frame that waited for the write shows as the write released late, not as a hang.
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      ++through_;
    }
    return Inner().WriteStaged(winPath, bytes);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  int through_ = 0;
};

// The title's write of a block whose write ahead is still under way does not wait for it: the file lands after it,
// with the block as it is at the title's write (staged again or changed meanwhile), nothing left beside it. A change
// and a write after that, and the window's end, still land last.
TEST(Settings, TheTitlesWriteDoesNotWaitForAWriteAheadStillUnderWay) {
  struct Case {
    const char* what;
    bool changeInBetween, stagedAgain, writtenAgain;
  };
  const Case cases[] = {{"unchanged", false, false, false},
                        {"changed before the title's write", true, false, false},
                        {"staged again after the title's write", false, true, false},
                        {"changed and written again after it", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mvtest::ShellHarness h;
    auto held = std::make_unique<HeldFiles>(std::move(h.host().files));
    HeldFiles* files = held.get();
    h.host().files = std::move(held);
    h.host().Install();
    ASSERT_EQ(h.Start(), StartResult::Running);
    theSettings.textSpeed = 71;
    StageSettings();
    if (c.changeInBetween) theSettings.endingSeen[0] = 1;
    SaveSettings(true);
    EXPECT_EQ(files->Through(), 0) << "the title's write waited for the write ahead";
    std::vector<uint8_t> expected = Block();
    if (c.stagedAgain) {
      theSettings.textSpeed = 72;
      StageSettings();
    }
    if (c.writtenAgain) {
      theSettings.textSpeed = 73;
      expected = Block();
    }
    files->Release();
    if (c.writtenAgain) SaveSettings(true);
    auto file = h.ReadGameFile("save/Config.dat");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, expected);
    if (!c.stagedAgain) {
      EXPECT_TRUE(testsupport::OwnTempsOf(h.GameDir() / "save" / "Config.dat").empty());
    }
    theSettings.textSpeed = 74;
    h.Quit();
    EXPECT_FALSE(h.Frame());
    EXPECT_EQ(h.ReadGameFile("save/Config.dat"), Block()) << "the window's end lands last";
  }
}

// A block written ahead (as the logos do for the title) is put in place only by the write that follows, and only
// when it is still the block: a change in between is what the file gets, and nothing is left beside it. A block
// staged again while the first is being written is the one written beside the file.
TEST(Settings, ABlockWrittenAheadLandsOnlyWhenItIsStillTheBlock) {
  struct Case {
    const char* what;
    bool stagedTwice, changeInBetween, flushLater;
  };
  const Case cases[] = {{"unchanged, the title's write", false, false, true},
                        {"changed, the title's write", false, true, true},
                        {"changed, the last write", false, true, false},
                        {"staged twice at once, the title's write", true, false, true},
                        {"staged twice at once, then changed", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mvtest::ShellHarness h;
    ASSERT_EQ(h.Start(), StartResult::Running);
    theSettings.textSpeed = 71;
    StageSettings();
    if (c.stagedTwice) {
      theSettings.textSpeed = 72;
      StageSettings();
      theSettings.textSpeed = 73;
      StageSettings();
    }
    res::WorkerPool::Shared().WaitIdle();
    EXPECT_FALSE(h.ReadGameFile("save/Config.dat").has_value()) << "written ahead, not in place";
    const auto temps = testsupport::OwnTempsOf(h.GameDir() / "save" / "Config.dat");
    ASSERT_EQ(temps.size(), 1u) << "one written ahead, the ones before it gone";
    std::ifstream beside(temps[0], std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(beside), {}), Block()) << "the last block staged";
    if (c.changeInBetween) theSettings.endingSeen[0] = 1;
    SaveSettings(c.flushLater);
    auto file = h.ReadGameFile("save/Config.dat");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, Block());
    EXPECT_TRUE(testsupport::OwnTempsOf(h.GameDir() / "save" / "Config.dat").empty());
    h.Quit();
    EXPECT_FALSE(h.Frame());
  }
}
