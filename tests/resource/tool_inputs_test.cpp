// The tool's inputs that are no regular files (a play's events among them): refused with the reason and without
// waiting on a FIFO; pack names each one it skips; archive entry names shown escaped by list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_tree.h"

namespace {

using testsupport::ShellQuoted;

// One run of the tool: its exit status and the text it wrote to each stream, read back from files
// in the tree.
struct ToolRun {
  int code;
  std::string out, err;
};

// The tool with a time limit: a command that waits on a FIFO for a writer ends as 124.
ToolRun Tool(const testsupport::TempTree& tree, const std::string& args) {
  // Both streams go to files rather than pipes. `timeout` ends a run that blocks, so a hang fails
  // the expectations instead of stalling the test.
  const std::string cmd = "timeout 30 " + std::string(MV_TOOL_PATH) + " " + args + " >" +
                          ShellQuoted(tree.Path("out.txt")) + " 2>" + ShellQuoted(tree.Path("err.txt"));
  const int status = std::system(cmd.c_str());
  // A shell that did not exit normally gives -1, which no expectation below accepts.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, tree.Read("out.txt"), tree.Read("err.txt")};
}

TEST(ToolInputs, AFifoADeviceOrAFolderIsRefusedWithWhyAndWithoutWaiting) {
  testsupport::TempTree tree;
  // Opening a FIFO for reading blocks until a writer appears. A tool that opened it before
  // checking its type would sit there until the time limit.
  ASSERT_EQ(::mkfifo(tree.Path("ff1").c_str(), 0600), 0);
  tree.MakeDir("folder");
  struct Input {
    std::string path, why;
  } inputs[] = {
      {tree.Path("ff1").string(), "a FIFO, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
      {tree.Path("folder").string(), "Is a directory"},
      {tree.Path("none").string(), "No such file or directory"},
  };
  // `before` goes ahead of the input path and `extra` after it. `play` takes the folder first,
  // while `asm` and `decode-bmp` also need an output path after the input.
  struct Command {
    const char* name;
    const char* verb;
    std::string before, extra;
  } commands[] = {
      {"save-info", "open", "", ""},
      {"list", "open", "", ""},
      {"disasm", "read", "", ""},
      {"asm", "read", "", " " + ShellQuoted(tree.Path("o.s"))},
      {"decode-bmp", "read", "", " " + ShellQuoted(tree.Path("o.pam"))},
      {"play", "read the events file", " " + ShellQuoted(tree.Path("folder")), ""},
  };
  for (const Command& c : commands) {
    for (const Input& in : inputs) {
      SCOPED_TRACE(std::string(c.name) + " " + in.path);
      // Every command meets every input: 6 commands by 4 inputs make 24 runs, each a fresh
      // process.
      const ToolRun r = Tool(tree, std::string(c.name) + c.before + " " + ShellQuoted(in.path) + c.extra);
      EXPECT_EQ(r.code, 1);
      // The whole of standard error is compared, so the line must be exactly name, "cannot", verb,
      // path and reason, with one newline and nothing more.
      EXPECT_EQ(r.err, std::string(c.name) + ": cannot " + c.verb + " " + in.path + ": " + in.why + "\n");
    }
  }
}

TEST(ToolInputs, PackNamesEachInputItSkipsAndListShowsEntryNamesEscaped) {
  testsupport::TempTree tree;
  tree.Write("src/a.txt", "hi");
  tree.Write("src/AAAAAAAA.bin", "renamed below");
  tree.Write("src/e\x1b[31m.bin", "");
  tree.MakeDir("elsewhere");
  tree.MakeDir("src/sub");
  ASSERT_EQ(::mkfifo(tree.Path("src/sub/ff1").c_str(), 0600), 0);
  std::filesystem::create_symlink("nowhere", tree.Path("src/broken"));
  std::filesystem::create_directory_symlink(tree.Path("elsewhere"), tree.Path("src/folder-link"));
  std::filesystem::create_symlink("a.txt", tree.Path("src/file-link"));  // followed: packed

  const ToolRun pack = Tool(tree, "pack " + ShellQuoted(tree.Path("x.dat")) + " " + ShellQuoted(tree.Path("src")));
  ASSERT_EQ(pack.code, 0) << pack.err;
  std::vector<std::string> skipped;
  // The error text is split at each newline, and any text after the last newline is dropped. The
  // lines are sorted next, so the order in which pack meets the skipped inputs does not matter.
  for (size_t at = 0, end; (end = pack.err.find('\n', at)) != std::string::npos; at = end + 1) {
    skipped.push_back(pack.err.substr(at, end - at));
  }
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{"pack: skipped broken: a link to nothing",
                                               "pack: skipped folder-link: a link to a folder, which is not followed",
                                               "pack: skipped sub/ff1: a FIFO, not a regular file"}))
      << pack.err;

  // One entry's name made into controls and bytes that are no character, in place in the index.
  std::string archive = tree.Read("x.dat");
  // The name is found in the raw archive bytes. Only its 8 letters are replaced, and ".bin" stays.
  const size_t name = archive.find("AAAAAAAA.bin");
  ASSERT_NE(name, std::string::npos);
  // The replacement is exactly 8 bytes, so the index record keeps its length and the archive stays
  // readable.
  archive.replace(name, 8, "\x1b[2J\n\x80\xfd\x83");
  tree.Write("x.dat", archive);
  const ToolRun list = Tool(tree, "list " + ShellQuoted(tree.Path("x.dat")));
  ASSERT_EQ(list.code, 0) << list.err;
  std::vector<std::string> names;
  // Each listed line is cut at its first tab to keep only the entry name.
  for (size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1) {
    names.push_back(list.out.substr(at, list.out.find('\t', at) - at));
  }
  std::sort(names.begin(), names.end());
  // Control and non-character bytes show as `\x` with two hex digits, a newline as `\x0a`. The
  // followed link is listed under its own name.
  EXPECT_EQ(names,
            (std::vector<std::string>{"\\x1b[2J\\x0a\\x80\\xfd\\x83.bin", "a.txt", "e\\x1b[31m.bin", "file-link"}))
      << list.out;
}

}  // namespace
