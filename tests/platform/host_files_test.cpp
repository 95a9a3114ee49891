// Files written together (the demo's output): all of them whole, or none of them and nothing of what the write made,
// whatever was there before kept.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/host_output.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder below `root`: its relative path, and the file's bytes ("/" for a folder).
std::map<std::string, std::string> Listing(const testsupport::TempTree& tree) {
  // The map keeps its keys sorted, so comparing it with a case's `after` does not depend on the
  // order of directory iteration.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(tree.Root())) {
    const std::string rel = e.path().lexically_relative(tree.Root()).string();
    all[rel] = e.is_directory() ? "/" : tree.Read(rel);
  }
  return all;
}

TEST(HostFiles, AllAreWrittenOrNoneAndWhatWasThereBeforeStays) {
  const std::string big(4096, 'b');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below the tree: path, bytes
    std::function<void(const testsupport::TempTree&)> before;
    // A nonzero value lowers only the soft limit, and only around the call to WriteHostFiles.
    rlim_t limit;  // a file-size limit during the write; 0 for none
    bool written;
    std::string failure;            // ROOT stands for the tree
    // These are the paths that WriteHostFiles reports as already changed when it fails partway
    // through.
    std::vector<std::string> left;  // ROOT stands for the tree
    std::map<std::string, std::string> after;
  };
  // Each case starts from these two files, so it can show that files which were there before keep
  // their old bytes after a failure.
  const auto old = [](const testsupport::TempTree& t) {
    t.Write("out/keep.txt", "kept");
    t.Write("out/a.dat", "old a");
  };
  // In the file-size case, big.dat is 4096 bytes against a 1024-byte limit, and out/a.dat, listed
  // before it, must still read "old a" afterwards.
  const Case cases[] = {
      {"all written, the folders made",
       {{"out/new/deeper/a.dat", "A"}, {"out/new/deeper/save/c.dat", "C"}, {"out/a.dat", "new a"}},
       old,
       0,
       true,
       "",
       {},
       {{"out", "/"},
        {"out/keep.txt", "kept"},
        {"out/a.dat", "new a"},
        {"out/new", "/"},
        {"out/new/deeper", "/"},
        {"out/new/deeper/a.dat", "A"},
        {"out/new/deeper/save", "/"},
        {"out/new/deeper/save/c.dat", "C"}}},
      {"a write past the file-size limit",
       {{"out/a.dat", "new a"}, {"out/new/deeper/a.dat", "A"}, {"out/new/big.dat", big}, {"out/new/z.dat", "Z"}},
       old,
       1024,
       false,
       "cannot write ROOT/out/new/big.dat: File too large",
       {},
       {{"out", "/"}, {"out/keep.txt", "kept"}, {"out/a.dat", "old a"}}},
      {"a folder in the way is a file",
       {{"out/new/a.dat", "A"}, {"out/keep.txt/b.dat", "B"}},
       old,
       0,
       false,
       "cannot write ROOT/out/keep.txt/b.dat: Not a directory",
       {},
       {{"out", "/"}, {"out/keep.txt", "kept"}, {"out/a.dat", "old a"}}},
      {"a rename refused after others were done",
       {{"out/new/n.dat", "N"}, {"out/a.dat", "new a"}, {"out/full", "F"}},
       [&old](const testsupport::TempTree& t) {
         // A folder named out/full makes the last rename fail after out/a.dat has already been
         // replaced, so a.dat is reported in `left` and keeps "new a".
         old(t);
         t.Write("out/full/inside.txt", "a folder at a file's name");
       },
       0,
       false,
       "cannot write ROOT/out/full: Is a directory",
       {"ROOT/out/a.dat (there before, and already replaced)"},
       {{"out", "/"},
        {"out/keep.txt", "kept"},
        {"out/a.dat", "new a"},
        {"out/full", "/"},
        {"out/full/inside.txt", "a folder at a file's name"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempTree tree;
    const std::string root = tree.Root().string();
    const auto rooted = [&root](std::string s) {
      // Only the first ROOT in the string is replaced, which is enough because each expected
      // string holds at most one.
      if (const size_t at = s.find("ROOT"); at != std::string::npos) s.replace(at, 4, root);
      return s;
    };
    c.before(tree);
    std::vector<plat::HostFile> files;
    for (const auto& [path, bytes] : c.files) {
      // Each byte view points into the strings in `c.files`, which stay alive until the write has
      // finished.
      files.push_back({tree.Path(path).string(), {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}});
    }
    rlimit limit{};
    // The limit in force before the write is saved so it can be restored afterwards.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (c.limit != 0) {
      // With SIGXFSZ ignored, writing past the limit makes the write fail with "File too large"
      // instead of killing the test process.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = limit;
      small.rlim_cur = c.limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    std::string failure;
    std::vector<std::string> left;
    const bool written = plat::WriteHostFiles(files, failure, left);
    // The limit is restored straight after the write, so Listing and the following cases run
    // without it.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(failure, rooted(c.failure));
    std::vector<std::string> leftWanted;
    std::transform(c.left.begin(), c.left.end(), std::back_inserter(leftWanted), rooted);
    EXPECT_EQ(left, leftWanted);
    // The whole tree is compared, so any temporary file or folder left behind by the write makes
    // this check fail.
    EXPECT_EQ(Listing(tree), c.after) << "no temporary file, no folder of the write's left";
  }
}

}  // namespace
