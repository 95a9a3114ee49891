// Directory paths made level by level below the game directory, refusing levels that are files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/window_proc.h"
#include "platform/headless/headless_host.h"
#include "platform/posix/posix_files.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

class CreateDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    host = plat::MakeHeadlessHost();
    host->files = plat::MakePosixFiles(root.string());
    host->Install();
    base = host->files->CurrentDirectory();
  }
  testsupport::TempTree tree;
  fs::path root = tree.Root();
  std::string base;
  std::unique_ptr<plat::HeadlessHost> host;
};

TEST_F(CreateDirectory, MakesEveryMissingLevel) {
  EXPECT_EQ(CreateDirectoryPath(""), 1);
  EXPECT_EQ(CreateDirectoryPath(base + "\\a\\b\\c"), 1);
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
  EXPECT_EQ(CreateDirectoryPath(base + "\\a\\b\\c"), 1) << "existing levels are fine";
  EXPECT_EQ(CreateDirectoryPath(base + "\\A\\B\\d"), 1) << "levels match without regard to case";
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "d"));
}

TEST_F(CreateDirectory, DoubledBackslashAndCp932TrailBytesDoNotSplitLevels) {
  // "ソ" is 0x83 0x5C: its trail byte is a backslash that must stay inside the name.
  EXPECT_EQ(CreateDirectoryPath(base + "\\\\save\\\x83\x5C"), 1);
  EXPECT_TRUE(fs::is_directory(root / "save" / "\u30bd"));
}

TEST_F(CreateDirectory, ALevelThatIsAFileRefusesThePath) {
  std::ofstream(root / "save") << "x";
  EXPECT_EQ(CreateDirectoryPath(base + "\\save"), 0);
  EXPECT_EQ(CreateDirectoryPath(base + "\\save\\deeper"), 0);
  EXPECT_FALSE(fs::exists(root / "save" / "deeper"));
}

}  // namespace
