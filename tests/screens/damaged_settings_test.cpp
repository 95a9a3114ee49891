// A damaged save\Config.dat (not one whole block): the program runs on what it read, and before the file is first
// rewritten (the title's opening) the damaged one is kept as save\Config.dat.bad, with one line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/app.h"
#include "engine/runtime/settings.h"
#include "harness/program_harness.h"
#include "support/forwarding_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// File bytes that differ from the defaults where the program shows them: text speed 77 at offset 1.
Bytes ConfigOfSize(size_t size) {
  Bytes b(size, 0);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i % 7 == 3 ? 1 : 0);
  if (size > 1) b[1] = 77;
  return b;
}

bool RunToTitle(harness::ProgramHarness& h) {
  if (h.Start() != StartResult::Running) return false;
  for (int i = 0; i < 3000 && h.Running(); ++i) {
    if (theApp != nullptr && theApp->mode == AppMode::Title) {
      h.Frame(16);  // the title's opening writes the settings
      return true;
    }
    h.Frame(16);
  }
  return false;
}

TEST(DamagedSettings, ADamagedFileIsKeptBesideBeforeTheFirstRewrite) {
  struct Case {
    size_t size;
    bool kept;
  };
  const Case cases[] = {{100, true}, {0, true}, {sizeof(SettingsData) + 10, true}, {sizeof(SettingsData), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    harness::ProgramHarness h;
    h.host().dialogs.quiet = true;
    const Bytes damaged = ConfigOfSize(c.size);
    h.WriteGameFile("save/Config.dat", damaged);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunToTitle(h));
    const std::string err = testing::internal::GetCapturedStderr();
    // The program runs on the bytes it read.
    if (c.size > 1) {
      EXPECT_EQ(theSettings.textSpeed, 77);
    }
    const auto config = h.ReadGameFile("save/Config.dat");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->size(), sizeof(SettingsData));
    const auto bad = h.ReadGameFile("save/Config.dat.bad");
    EXPECT_EQ(bad.has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(*bad, damaged);
      EXPECT_NE(err.find("Config.dat.bad"), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      // Kept once: a later rewrite leaves the kept file alone.
      h.WriteGameFile("save/Config.dat.bad", Bytes{'k'});
      SaveSettings();
      EXPECT_EQ(h.ReadGameFile("save/Config.dat.bad"), Bytes{'k'});
    } else {
      EXPECT_EQ(err.find("Config.dat"), std::string::npos) << err;
    }
  }
}

// While the damaged file cannot be kept, it is not replaced.
TEST(DamagedSettings, AFileThatCannotBeKeptIsNotReplaced) {
  harness::ProgramHarness h;
  h.host().dialogs.quiet = true;
  const Bytes damaged = ConfigOfSize(100);
  h.WriteGameFile("save/Config.dat", damaged);
  std::filesystem::create_directories(h.GameDir() / "save" / "Config.dat.bad");  // the keep's write fails
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunToTitle(h));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.ReadGameFile("save/Config.dat"), damaged);
  EXPECT_TRUE(std::filesystem::is_directory(h.GameDir() / "save" / "Config.dat.bad"));
  // Once it can be kept, the next rewrite keeps it and writes the block.
  std::filesystem::remove(h.GameDir() / "save" / "Config.dat.bad");
  testing::internal::CaptureStderr();
  SaveSettings();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.ReadGameFile("save/Config.dat.bad"), damaged);
  EXPECT_EQ(h.ReadGameFile("save/Config.dat")->size(), sizeof(SettingsData));
}

// Files that cannot keep a file whole beside another: the program copies what it may read.
class FilesWithoutKeep final : public testsupport::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  bool KeepWhole(std::string_view, std::string_view) override { return false; }
};

// A huge damaged file (100 MiB, sparse) is kept whole, and the line gives its true size; where the files cannot keep
// it whole, its first 64 MiB are copied and the line says how much of its size that is.
TEST(DamagedSettings, AHugeFileIsKeptWholeOrTheLineSaysHowMuchOfItWasKept) {
  constexpr uint64_t kHuge = uint64_t{100} << 20, kCopied = uint64_t{64} << 20;
  struct Case {
    const char* what;
    bool keepOffered;
    uint64_t kept;
    std::string line;
  };
  const std::string head =
      "save\\Config.dat: " + std::to_string(kHuge) + " bytes instead of " + std::to_string(sizeof(SettingsData)) + "; ";
  const Case cases[] = {
      {"kept whole", true, kHuge, head + "kept as save\\Config.dat.bad before it is rewritten\n"},
      {"copied in part", false, kCopied,
       head + "first " + std::to_string(kCopied) + " of " + std::to_string(kHuge) +
           " bytes kept as save\\Config.dat.bad before it is rewritten\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::ProgramHarness h;
    h.host().dialogs.quiet = true;
    if (!c.keepOffered) {
      h.host().files = std::make_unique<FilesWithoutKeep>(std::move(h.host().files));
      h.host().Install();
    }
    const Bytes damaged = ConfigOfSize(100);
    h.WriteGameFile("save/Config.dat", damaged);
    std::filesystem::resize_file(h.GameDir() / "save" / "Config.dat", kHuge);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunToTitle(h));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.line);
    const std::filesystem::path bad = h.GameDir() / "save" / "Config.dat.bad";
    ASSERT_EQ(std::filesystem::file_size(bad), c.kept);
    Bytes start(damaged.size());
    std::ifstream(bad, std::ios::binary).read(reinterpret_cast<char*>(start.data()), std::streamsize(start.size()));
    EXPECT_EQ(start, damaged);
    EXPECT_EQ(h.ReadGameFile("save/Config.dat")->size(), sizeof(SettingsData));
  }
}

}  // namespace
