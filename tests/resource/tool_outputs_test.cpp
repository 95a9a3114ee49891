// The tool's output files that the system refuses: the line names the file and the system's reason, and no part of the
// file, nor a temporary file of it, is left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/bmp_bytes.h"
#include "support/child_process.h"
#include "support/own_temps.h"
#include "support/temp_tree.h"

namespace {

using testsupport::ShellQuoted;

TEST(ToolOutputs, AnOutputPastTheFileSizeLimitIsRefusedWithTheSystemsReason) {
  testsupport::TempTree tree;
  std::mt19937 rng(11);
  std::string noise(70000, '\0');
  for (char& c : noise) c = char(rng());
  tree.Write("src/noise.bin", noise);  // stored plain: past the limit whatever the stages
  std::string script;
  for (int i = 0; i < 8; ++i) script += "Message text=\"" + std::string(200, 'a' + i) + "\"\n";
  tree.Write("in.txt", script);
  tree.Write("in.bmp", bmptest::Solid24(20, 20, 0x405060));
  struct Command {
    const char* name;
    std::string inputs;  // before the output
    bool outputFirst;    // pack names its output before its input
  };
  const Command commands[] = {
      {"pack", ShellQuoted(tree.Path("src")), true},
      {"asm", ShellQuoted(tree.Path("in.txt")), false},
      {"decode-bmp", ShellQuoted(tree.Path("in.bmp")), false},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path out = tree.Path(std::string("out-") + c.name);
    const std::string args = c.outputFirst ? ShellQuoted(out) + " " + c.inputs : c.inputs + " " + ShellQuoted(out);
    // 512-byte blocks, as /bin/sh counts them: every output here is larger.
    const std::string cmd = "ulimit -f 1 && " + std::string(MV_TOOL_PATH) + " " + c.name + " " + args + " 2>" +
                            ShellQuoted(tree.Path("err.txt"));
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tree.Read("err.txt"), std::string(c.name) + ": cannot write " + out.string() + ": File too large\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(testsupport::OwnTempsOf(out).empty());
  }
}

}  // namespace
