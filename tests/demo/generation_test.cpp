// The generator is deterministic: saves hold byte offsets into scripts and the read flags message ids, so a
// regenerated demo must be the same files, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/demo_game.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below `root` by its relative path, with its bytes; save\ is the program's, not the generator's.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || fs::relative(entry.path(), root).begin()->string() == "save") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(DemoGeneration, TwoGenerationsAreByteIdentical) {
  const fs::path shared = testsupport::GeneratedDemo();
  ASSERT_FALSE(shared.empty());
  testsupport::TempTree tree;
  const std::string cmd = std::string(MV_DEMO_GENERATOR) + " demo '" + tree.Path("again").string() + "' 2>'" +
                          tree.Path("err").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << tree.Read("err");
  const auto first = ReadTree(shared), again = ReadTree(tree.Path("again"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size(), again.size());
  for (const auto& [name, bytes] : first) {
    auto other = again.find(name);
    ASSERT_NE(other, again.end()) << name << " made only once";
    EXPECT_EQ(bytes.size(), other->second.size()) << name;
    EXPECT_TRUE(bytes == other->second) << name << " differs between two generations";
  }
}

}  // namespace
