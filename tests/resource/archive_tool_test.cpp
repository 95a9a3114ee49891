// morivane-tool pack, list and cat: archives built from folders load back byte for byte through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "support/temp_tree.h"

namespace {

int Tool(const std::string& args, const std::filesystem::path& out) {
  std::string cmd = std::string(MV_TOOL_PATH) + " " + args + " >'" + out.string() + "' 2>/dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(ArchiveTool, PackListAndCatRoundTrip) {
  testsupport::TempTree tree;
  std::mt19937 rng(5);
  std::string random(70000, '\0');
  for (auto& c : random) c = static_cast<char>(rng());
  std::string text;
  while (text.size() < 50000) text += "\x81\x99\x88\xA4\x81\x40 the quick brown fox #v voice01 ";
  const std::pair<std::string, std::string> files[] = {
      {"Start.s", text}, {"sub/noise.bin", random}, {"empty.bin", ""}, {"one.bin", "x"}, {"loop.ogg", "OggS raw"}};
  for (const auto& [name, bytes] : files) tree.Write("src/" + name, bytes);
  const char* stageLists[] = {"",        "bwt",      "lzss",           "range",
                              "recency", "scramble", "bwt,lzss,range", "bwt,lzss,range,recency,scramble"};
  for (const char* stages : stageLists) {
    SCOPED_TRACE(stages);
    tree.MakeDir("game");
    std::string stageArg = *stages ? std::string(" --stages=") + stages : "";
    ASSERT_EQ(
        Tool("pack " + Q(tree.Path("game/script.dat")) + " " + Q(tree.Path("src")) + stageArg, tree.Path("out.txt")),
        0);
    ASSERT_EQ(Tool("list " + Q(tree.Path("game/script.dat")), tree.Path("list.txt")), 0);
    std::string list = tree.Read("list.txt");
    EXPECT_NE(list.find("loop.ogg\t0x0\t8\t8\n"), std::string::npos) << list;  // sounds go in raw
    EXPECT_NE(list.find("sub\\noise.bin\t"), std::string::npos) << list;
    for (const auto& [name, bytes] : files) {
      std::string request = name;
      for (auto& c : request) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ASSERT_EQ(Tool("cat " + Q(tree.Path("game")) + " script " + Q(request), tree.Path("cat.bin")), 0) << name;
      EXPECT_EQ(tree.Read("cat.bin"), bytes) << name;
    }
    EXPECT_EQ(Tool("cat " + Q(tree.Path("game")) + " script missing.s", tree.Path("cat.bin")), 1);
    EXPECT_EQ(Tool("cat " + Q(tree.Path("game")) + " bmp start.s", tree.Path("cat.bin")), 1);  // other folder
  }
  EXPECT_EQ(Tool("pack " + Q(tree.Path("x.dat")) + " " + Q(tree.Path("src")) + " --stages=zip", tree.Path("o")), 2);
  // Without --stages each entry takes the stages that store it smallest: noise stays plain, text shrinks. An empty
  // list forces every entry plain. Standard error, not a terminal here, gets no progress line.
  const std::string pack = std::string(MV_TOOL_PATH) + " pack " + Q(tree.Path("x.dat")) + " " + Q(tree.Path("src"));
  ASSERT_EQ(std::system((pack + " 2>" + Q(tree.Path("err.txt"))).c_str()), 0);
  EXPECT_EQ(tree.Read("err.txt"), "");
  ASSERT_EQ(Tool("list " + Q(tree.Path("x.dat")), tree.Path("list.txt")), 0);
  const std::string chosen = tree.Read("list.txt");
  EXPECT_NE(chosen.find("sub\\noise.bin\t0x0\t70000\t70000\n"), std::string::npos) << chosen;
  ASSERT_NE(chosen.find("Start.s\t0x"), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find("Start.s\t0x0\t"), std::string::npos) << chosen;
  // On a terminal (script(1)'s pseudo-terminal) one line is redrawn in place and ended once, after the last entry.
  ASSERT_EQ(std::system(("script -qec \"" + pack + "\" /dev/null >" + Q(tree.Path("tty.txt"))).c_str()), 0);
  const std::string tty = tree.Read("tty.txt");
  EXPECT_NE(tty.find("\rpack: 5/5 entries, "), std::string::npos) << tty;
  EXPECT_EQ(std::count(tty.begin(), tty.end(), '\n'), 1) << tty;
  ASSERT_EQ(std::system((pack + " --stages= 2>/dev/null").c_str()), 0);
  ASSERT_EQ(Tool("list " + Q(tree.Path("x.dat")), tree.Path("list.txt")), 0);
  const std::string size = std::to_string(text.size());
  EXPECT_NE(tree.Read("list.txt").find("Start.s\t0x0\t" + size + "\t" + size + "\n"), std::string::npos);
  tree.Write("bad.dat", std::string_view("PACKDAT.\0\0\0\0\xFF\0\0\0", 16));  // 255 entries, none there
  EXPECT_EQ(Tool("list " + Q(tree.Path("bad.dat")), tree.Path("o")), 1);
}

}  // namespace
