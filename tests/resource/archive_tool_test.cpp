// morivane-tool pack, list and cat: archives built from folders load back byte for byte through the engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "support/bmp_bytes.h"
#include "support/child_process.h"
#include "support/own_temps.h"
#include "support/temp_tree.h"

namespace {

using testsupport::ShellQuoted;

int Tool(const std::string& args, const std::filesystem::path& out) {
  std::string cmd = std::string(MV_TOOL_PATH) + " " + args + " >'" + out.string() + "' 2>/dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    ASSERT_EQ(Tool("pack " + ShellQuoted(tree.Path("game/script.dat")) + " " + ShellQuoted(tree.Path("src")) + stageArg,
                   tree.Path("out.txt")),
              0);
    ASSERT_EQ(Tool("list " + ShellQuoted(tree.Path("game/script.dat")), tree.Path("list.txt")), 0);
    std::string list = tree.Read("list.txt");
    EXPECT_NE(list.find("loop.ogg\t0x0\t8\t8\n"), std::string::npos) << list;  // sounds go in raw
    EXPECT_NE(list.find("sub\\noise.bin\t"), std::string::npos) << list;
    for (const auto& [name, bytes] : files) {
      std::string request = name;
      for (auto& c : request) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ASSERT_EQ(Tool("cat " + ShellQuoted(tree.Path("game")) + " script " + ShellQuoted(request), tree.Path("cat.bin")),
                0)
          << name;
      EXPECT_EQ(tree.Read("cat.bin"), bytes) << name;
    }
    EXPECT_EQ(Tool("cat " + ShellQuoted(tree.Path("game")) + " script missing.s", tree.Path("cat.bin")), 1);
    EXPECT_EQ(Tool("cat " + ShellQuoted(tree.Path("game")) + " bmp start.s", tree.Path("cat.bin")),
              1);  // other folder
  }
  EXPECT_EQ(Tool("pack " + ShellQuoted(tree.Path("x.dat")) + " " + ShellQuoted(tree.Path("src")) + " --stages=zip",
                 tree.Path("o")),
            2);
  // Without --stages each entry takes the stages that store it smallest: noise stays plain, text shrinks. An empty
  // list forces every entry plain. Standard error, not a terminal here, gets no progress line.
  const std::string pack =
      std::string(MV_TOOL_PATH) + " pack " + ShellQuoted(tree.Path("x.dat")) + " " + ShellQuoted(tree.Path("src"));
  ASSERT_EQ(std::system((pack + " 2>" + ShellQuoted(tree.Path("err.txt"))).c_str()), 0);
  EXPECT_EQ(tree.Read("err.txt"), "");
  ASSERT_EQ(Tool("list " + ShellQuoted(tree.Path("x.dat")), tree.Path("list.txt")), 0);
  const std::string chosen = tree.Read("list.txt");
  EXPECT_NE(chosen.find("sub\\noise.bin\t0x0\t70000\t70000\n"), std::string::npos) << chosen;
  ASSERT_NE(chosen.find("Start.s\t0x"), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find("Start.s\t0x0\t"), std::string::npos) << chosen;
  // On a terminal (script(1)'s pseudo-terminal) one line is redrawn in place and ended once, after the last entry.
  ASSERT_EQ(std::system(("script -qec \"" + pack + "\" /dev/null >" + ShellQuoted(tree.Path("tty.txt"))).c_str()), 0);
  const std::string tty = tree.Read("tty.txt");
  EXPECT_NE(tty.find("\rpack: 5/5 entries, "), std::string::npos) << tty;
  EXPECT_EQ(std::count(tty.begin(), tty.end(), '\n'), 1) << tty;
  ASSERT_EQ(std::system((pack + " --stages= 2>/dev/null").c_str()), 0);
  ASSERT_EQ(Tool("list " + ShellQuoted(tree.Path("x.dat")), tree.Path("list.txt")), 0);
  const std::string size = std::to_string(text.size());
  EXPECT_NE(tree.Read("list.txt").find("Start.s\t0x0\t" + size + "\t" + size + "\n"), std::string::npos);
  tree.Write("bad.dat", std::string_view("PACKDAT.\0\0\0\0\xFF\0\0\0", 16));  // 255 entries, none there
  EXPECT_EQ(Tool("list " + ShellQuoted(tree.Path("bad.dat")), tree.Path("o")), 1);
}

std::string Hex16(uint64_t v) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return hex;
}

// A process that has ended: its pid names no process.
long GonePid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Links planted beside each output of the tool (at the old shared names, and at names of the writers' pattern for
// the pids the tool may get) are never followed: the file linked to keeps its bytes and each output is a regular file.
// A temporary file a gone writer left beside the output is removed; one of a live writer (this test) is kept.
TEST(ArchiveTool, OutputsNeverFollowLinksBesideThemAndClearGoneWritersTemporaries) {
  testsupport::TempTree tree;
  tree.Write("victim", "precious");
  tree.Write("src/a.txt", "some text to pack");
  tree.Write("in.txt", "Message text=\"x\"\nEndScript\n");
  tree.Write("in.bmp", bmptest::Solid24(3, 2, 0x102030));
  struct Output {
    const char* what;
    std::string args;
    const char* name;
  };
  const Output outputs[] = {
      {"pack", "pack " + ShellQuoted(tree.Path("out/script.dat")) + " " + ShellQuoted(tree.Path("src")), "script.dat"},
      {"asm", "asm " + ShellQuoted(tree.Path("in.txt")) + " " + ShellQuoted(tree.Path("out/start.s")), "start.s"},
      {"decode-bmp", "decode-bmp " + ShellQuoted(tree.Path("in.bmp")) + " " + ShellQuoted(tree.Path("out/pic.pam")),
       "pic.pam"},
  };
  long next = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> next;
  std::mt19937_64 rng(3);
  const std::string self = std::to_string(::getpid()), gone = std::to_string(GonePid());
  for (const Output& out : outputs) {
    SCOPED_TRACE(out.what);
    tree.MakeDir("out");
    const std::string name = out.name;
    std::vector<std::string> links = {name + ".tmp", name + ".part"};
    for (long pid = next + 1; pid <= next + 64; ++pid)
      links.push_back(name + "." + std::to_string(pid) + "." + Hex16(rng()) + ".tmp");
    for (const auto& link : links) std::filesystem::create_symlink(tree.Path("victim"), tree.Path("out/" + link));
    const std::string goneTemp = name + "." + gone + "." + Hex16(rng()) + ".tmp";
    const std::string liveTemp = name + "." + self + "." + Hex16(rng()) + ".tmp";
    tree.Write("out/" + goneTemp, "left by a killed writer");
    tree.Write("out/" + liveTemp, "being written");
    ASSERT_EQ(Tool(out.args, tree.Path("o")), 0);
    EXPECT_EQ(tree.Read("victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(tree.Path("out/" + name))));
    EXPECT_GT(std::filesystem::file_size(tree.Path("out/" + name)), 0u);
    // The old names are no writer's of this pattern and stay; a link at a pattern name whose pid is gone may be
    // cleared away as a gone writer's file: neither became a file.
    for (const auto& link : links) {
      const auto status = std::filesystem::symlink_status(tree.Path("out/" + link));
      EXPECT_TRUE(std::filesystem::is_symlink(status) || (link.size() > 20 && !std::filesystem::exists(status)))
          << link;
    }
    EXPECT_FALSE(tree.Exists("out/" + goneTemp));
    EXPECT_EQ(tree.Read("out/" + liveTemp), "being written");
    const auto temps = testsupport::OwnTempsOf(tree.Path("out/" + name));
    EXPECT_EQ(std::count_if(
                  temps.begin(), temps.end(),
                  [](const auto& t) { return std::filesystem::is_regular_file(std::filesystem::symlink_status(t)); }),
              1)
        << "the tool's own is gone: only the live writer's is left";
    std::filesystem::remove_all(tree.Path("out"));
  }
}

}  // namespace
