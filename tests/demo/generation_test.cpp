// The generator is deterministic: saves hold byte offsets into scripts and the read flags message ids, so a
// regenerated demo must be the same files, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below `root` by its relative path, with its bytes.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(DemoGeneration, TwoGenerationsAreByteIdentical) {
  testsupport::TempTree tree;
  // Both at once: each is a whole generation of its own process.
  int results[2] = {-1, -1};
  auto make = [&](int i) {
    const std::string cmd = std::string(MV_TOOL_PATH) + " demo '" + tree.Path("gen" + std::to_string(i)).string() +
                            "' 2>'" + tree.Path("err" + std::to_string(i)).string() + "'";
    results[i] = std::system(cmd.c_str());
  };
  std::thread second(make, 1);
  make(0);
  second.join();
  ASSERT_EQ(results[0], 0) << tree.Read("err0");
  ASSERT_EQ(results[1], 0) << tree.Read("err1");
  const auto first = ReadTree(tree.Path("gen0")), again = ReadTree(tree.Path("gen1"));
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), again.size());
  for (const auto& [name, bytes] : first) {
    auto other = again.find(name);
    ASSERT_NE(other, again.end()) << name << " made only once";
    EXPECT_EQ(bytes.size(), other->second.size()) << name;
    EXPECT_TRUE(bytes == other->second) << name << " differs between two generations";
  }
}

}  // namespace
