// The generator is deterministic: saves hold byte offsets into scripts and the read flags message ids, so a
// regenerated demo must be the same files, byte for byte. The second generation is made with --all-seen, which must
// add its settings file and nothing else (the extras tour writes that file into a copy of the shared demo instead).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/threads.h"
#include "support/demo_game.h"
#include "support/sanitized.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Every regular file below `root` by its relative path, with its bytes.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// save\ is the program's, not the generator's: taken out of `files` and returned.
std::map<std::string, std::string> TakeSaves(std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> saves;
  for (auto it = files.begin(); it != files.end();) {
    if (it->first.rfind("save/", 0) == 0) {
      saves.insert(*it);
      it = files.erase(it);
    } else {
      ++it;
    }
  }
  return saves;
}

TEST(DemoGeneration, TwoGenerationsAreByteIdenticalAndAllSeenAddsOnlyItsSettings) {
#ifdef MV_DEMO_FROM_OTHER_BUILD
  GTEST_SKIP() << "the demo is made by another build's tool, whose own tests compare two generations";
#endif
  const fs::path shared = testsupport::GeneratedDemo();
  ASSERT_FALSE(shared.empty());
  testsupport::TempTree tree;
  // Links at the old temporary names of the archives and of the kept settings lead nowhere: each file is its own.
  tree.Write("victim", "precious");
  const std::vector<std::string> planted = {"script.dat.tmp", "bmp.dat.tmp", "voice.dat.tmp", "save/Config.dat.tmp"};
  tree.MakeDir("again/save");
  for (const std::string& name : planted) fs::create_symlink(tree.Path("victim"), tree.Path("again/" + name));
  const std::string cmd = std::string(MV_DEMO_GENERATOR) + " demo '" + tree.Path("again").string() +
                          "' --all-seen 2>'" + tree.Path("err").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << tree.Read("err");
  EXPECT_EQ(tree.Read("victim"), "precious");
  for (const std::string& name : planted) {
    const std::string file = name.substr(0, name.size() - 4);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tree.Path("again/" + file)))) << file;
    fs::remove(tree.Path("again/" + name));
  }
  if (!testsupport::kSanitized) {
    // The generator packs each picture as it comes and keeps only the packed game: never every drawn picture at once
    // (about 750 MB). On two cores it stays near 225 MB, on eight near 295 MB: each further packing worker holds its
    // own working buffers (the cost parse and the block sort of the largest pictures). The largest child waited for
    // is the tool.
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    const long workers = std::clamp(plat::UsableCores(), 2, 8);
    EXPECT_LE(children.ru_maxrss, (300L + 20L * (workers - 2)) * 1024)
        << "kB resident at most during a generation with " << workers << " packing workers";
  }
  auto first = ReadTree(shared), again = ReadTree(tree.Path("again"));
  TakeSaves(first);
  const auto saves = TakeSaves(again);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size(), again.size());
  for (const auto& [name, bytes] : first) {
    auto other = again.find(name);
    ASSERT_NE(other, again.end()) << name << " made only once";
    EXPECT_EQ(bytes.size(), other->second.size()) << name;
    EXPECT_TRUE(bytes == other->second) << name << " differs between two generations";
  }
  const std::vector<uint8_t> allSeen = demo::AllSeenSettings();
  ASSERT_EQ(saves.size(), 1u);
  ASSERT_EQ(saves.begin()->first, "save/Config.dat");
  EXPECT_TRUE(saves.begin()->second == std::string(allSeen.begin(), allSeen.end()));
}

}  // namespace
