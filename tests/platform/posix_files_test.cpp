// The POSIX Files: Windows CP932 paths resolved case-insensitively on disk, atomic writes, aliases.
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/posix/host_output.h"
#include "platform/posix/own_temp.h"
#include "support/own_temps.h"
#include "support/temp_tree.h"
#include "support/writer_processes.h"

namespace {

using testsupport::TempTree;

std::string ReadAll(plat::File& f) {
  std::string out(static_cast<size_t>(f.Size()), '\0');
  uint32_t got = 0;
  EXPECT_TRUE(f.Read(out.data(), static_cast<uint32_t>(out.size()), got));
  out.resize(got);
  return out;
}

std::string Opened(plat::Files& files, const std::string& path) {
  auto f = files.OpenRead(path);
  return f ? ReadAll(*f) : "<none>";
}

class PosixFilesTest : public ::testing::Test {
 protected:
  TempTree tree;
  std::unique_ptr<plat::Files> files = plat::MakePosixFiles(tree.Root().string());
  std::string cwd = files->CurrentDirectory();
  std::string In(const std::string& rel) const { return cwd + "\\" + rel; }
};

TEST_F(PosixFilesTest, CurrentDirectoryIsWindowsFormOfStart) {
  std::string expect = "C:";
  for (const auto& part : tree.Root()) {
    if (part != "/") expect += "\\" + part.string();
  }
  EXPECT_EQ(cwd, expect);
  EXPECT_EQ(plat::MakePosixFiles("/")->CurrentDirectory(), "C:\\");
}

TEST_F(PosixFilesTest, ResolvesEachComponentIgnoringAsciiCase) {
  tree.Write("Sys/T_ICON.bmp", "icon");
  tree.Write("a.txt", "lower");
  tree.Write("A.txt", "upper");
  tree.Write("B.TXT", "only");
  std::string lowerCwd = cwd;
  for (char& c : lowerCwd) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string path, content;
  } cases[] = {
      {In("sys\\t_icon.bmp"), "icon"},
      {lowerCwd + "\\sys\\t_icon.bmp", "icon"},             // the start directory as the engine lower-cases it
      {"d:" + cwd.substr(2) + "\\SYS/T_Icon.BMP", "icon"},  // any drive letter, "/" separators
      {"sys\\t_icon.bmp", "icon"},                          // relative: below the start directory
      {In("sys\\.\\..\\sys\\\\t_icon.bmp"), "icon"},
      {In("a.txt"), "lower"},  // the exact name first
      {In("A.txt"), "upper"},
      {In("a.TXT"), "upper"},  // else the first match in byte order ("A" < "a")
      {In("b.txt"), "only"},
      {In("c.txt"), "<none>"},
      {In("a.txt\\x"), "<none>"},
      {In("sys"), "<none>"},       // a directory does not open for reading
      {In("pipe.bin"), "<none>"},  // nor a FIFO, and opening it does not wait for a writer
  };
  ASSERT_EQ(std::system(("mkfifo '" + tree.Path("pipe.bin").string() + "'").c_str()), 0);
  for (const auto& c : cases) EXPECT_EQ(Opened(*files, c.path), c.content) << c.path;
}

TEST_F(PosixFilesTest, ListingIsReadAgainOnAMiss) {
  tree.Write("d/First.txt", "1");
  EXPECT_EQ(Opened(*files, In("d\\first.txt")), "1");  // the folder's listing is cached now
  tree.Write("d/Second.txt", "2");                     // made behind the cache's back
  EXPECT_EQ(Opened(*files, In("d\\SECOND.txt")), "2");
  std::filesystem::remove(tree.Path("d/First.txt"));
  EXPECT_EQ(Opened(*files, In("d\\FIRST.txt")), "<none>");
}

TEST(PosixFilesListing, AKeptListingFollowsChangesToItsFolder) {
  // Each case: files on disk, a path whose lookup reads (and keeps) its folder's listing, a change, then what a path
  // opens. Each runs on a folder just made, and on one left alone long enough that an unchanged stamp alone would
  // vouch for the kept listing.
  namespace fs = std::filesystem;
  using Change = std::function<void(const TempTree&, plat::Files&, const std::string& cwd)>;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;
    std::string listed, path, after;
    Change change;
  };
  const Case cases[] = {
      {"unchanged", {{"d/First.txt", "1"}}, "d\\first.txt", "d\\FIRST.TXT", "1", [](auto&, auto&, auto&) {}},
      {"unchanged, a miss",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\none.txt",
       "<none>",
       [](auto&, auto&, auto&) {}},
      {"added",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\SECOND.txt",
       "2",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("d/Second.txt", "2"); }},
      {"unchanged, its own spelling",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\First.txt",
       "1",
       [](auto&, auto&, auto&) {}},
      {"removed after an open by its own spelling",
       {{"d/First.txt", "1"}, {"d/Other.txt", "o"}},
       "d\\other.txt",
       "d\\First.txt",
       "<none>",
       [](const TempTree& t, plat::Files& files, const std::string& cwd) {
         EXPECT_EQ(Opened(files, cwd + "\\d\\First.txt"), "1");
         fs::remove(t.Path("d/First.txt"));
       }},
      {"removed",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\first.txt",
       "<none>",
       [](const TempTree& t, plat::Files&, const std::string&) { fs::remove(t.Path("d/First.txt")); }},
      {"renamed to another case",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\first.txt",
       "1",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::rename(t.Path("d/First.txt"), t.Path("d/FIRST.TXT"));
       }},
      {"added below a subfolder",
       {{"d/Sub/a.txt", "a"}},
       "d\\SUB\\A.TXT",
       "D\\sub\\B.TXT",
       "b",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("d/Sub/b.txt", "b"); }},
      {"the folder replaced by another",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\first.txt",
       "new",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::rename(t.Path("d"), t.Path("old"));
         t.Write("d/FIRST.txt", "new");
       }},
      {"written through the same Files",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\THIRD.TXT",
       "3",
       [](const TempTree&, plat::Files& files, const std::string& cwd) {
         const std::vector<uint8_t> bytes = {'3'};
         EXPECT_TRUE(files.WriteWholeAtomic(cwd + "\\d\\Third.txt", bytes));
       }},
      {"a folder made through the same Files",
       {{"d/First.txt", "1"}},
       "d\\first.txt",
       "d\\NEW\\x.txt",
       "x",
       [](const TempTree& t, plat::Files& files, const std::string& cwd) {
         EXPECT_TRUE(files.MakeDirectory(cwd + "\\d\\New"));
         t.Write("d/New/x.txt", "x");
       }},
  };
  struct Run {
    const Case* c;
    std::unique_ptr<TempTree> tree;
  };
  auto make = [&cases] {
    std::vector<Run> runs;
    for (const Case& c : cases) {
      runs.push_back({&c, std::make_unique<TempTree>()});
      for (const auto& [rel, bytes] : c.before) runs.back().tree->Write(rel, bytes);
    }
    return runs;
  };
  auto check = [](const std::vector<Run>& runs, const char* age) {
    for (const Run& run : runs) {
      const Case& c = *run.c;
      auto files = plat::MakePosixFiles(run.tree->Root().string());
      const std::string cwd = files->CurrentDirectory();
      EXPECT_NE(Opened(*files, c.listed), "<none>") << age << c.what;
      c.change(*run.tree, *files, cwd);
      EXPECT_EQ(Opened(*files, c.path), c.after) << age << c.what;
    }
  };
  const auto madeAt = std::chrono::steady_clock::now();
  const std::vector<Run> aged = make();
  check(make(), "new folders: ");
  std::this_thread::sleep_until(madeAt + std::chrono::milliseconds(2300));
  check(aged, "aged folders: ");
}

TEST(PosixFilesReopen, APathOpenedBeforeFollowsWhatChangedOnDisk) {
  // Each case: files on disk, a path opened (twice), a change, then what the same path opens: the same as a Files
  // made afresh, which has opened nothing yet.
  namespace fs = std::filesystem;
  using Change = std::function<void(const TempTree&, plat::Files&, const std::string& cwd)>;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;
    std::string path, first, after;
    Change change;
  };
  const Case cases[] = {
      {"replaced",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "new",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("bmp/bg.bmp", "new"); }},
      {"deleted",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "<none>",
       [](const TempTree& t, plat::Files&, const std::string&) { fs::remove(t.Path("bmp/bg.bmp")); }},
      {"renamed away",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "<none>",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::rename(t.Path("bmp/bg.bmp"), t.Path("bmp/bg2.bmp"));
       }},
      {"renamed to another case",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "old",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::rename(t.Path("bmp/bg.bmp"), t.Path("bmp/BG.BMP"));
       }},
      {"its folder renamed to another case",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "old",
       [](const TempTree& t, plat::Files&, const std::string&) { fs::rename(t.Path("bmp"), t.Path("Bmp")); }},
      {"renamed, another moved in with another case",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "other",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::rename(t.Path("bmp/bg.bmp"), t.Path("bmp/kept.bmp"));
         t.Write("bmp/Bg.bmp", "other");
       }},
      {"another case made beside its own spelling",
       {{"bmp/bg.bmp", "lower"}},
       "bmp\\bg.bmp",
       "lower",
       "lower",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("bmp/BG.bmp", "upper"); }},
      {"its own spelling made after a match in another case",
       {{"bmp/BG.bmp", "upper"}},
       "bmp\\bg.bmp",
       "upper",
       "lower",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("bmp/bg.bmp", "lower"); }},
      {"its folder's own spelling made after a match",
       {{"BMP/bg.bmp", "upper"}},
       "bmp\\bg.bmp",
       "upper",
       "lower",
       [](const TempTree& t, plat::Files&, const std::string&) { t.Write("bmp/bg.bmp", "lower"); }},
      {"replaced by a folder",
       {{"bmp/bg.bmp", "old"}},
       "bmp\\bg.bmp",
       "old",
       "<none>",
       [](const TempTree& t, plat::Files&, const std::string&) {
         fs::remove(t.Path("bmp/bg.bmp"));
         t.MakeDir("bmp/bg.bmp");
       }},
      {"written through the same Files",
       {{"save/a.sav", "old"}},
       "save\\a.sav",
       "old",
       "new",
       [](const TempTree&, plat::Files& files, const std::string& cwd) {
         const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
         EXPECT_TRUE(files.WriteWholeAtomic(cwd + "\\SAVE\\A.SAV", bytes));
       }},
  };
  for (const Case& c : cases) {
    TempTree tree;
    for (const auto& [rel, bytes] : c.before) tree.Write(rel, bytes);
    auto files = plat::MakePosixFiles(tree.Root().string());
    const std::string cwd = files->CurrentDirectory();
    for (const std::string& path : {cwd + "\\" + c.path, c.path}) {  // absolute and relative spellings
      EXPECT_EQ(Opened(*files, path), c.first) << c.what << ": " << path;
      EXPECT_EQ(Opened(*files, path), c.first) << c.what << ": " << path;
    }
    c.change(tree, *files, cwd);
    for (const std::string& path : {cwd + "\\" + c.path, c.path}) {
      EXPECT_EQ(Opened(*files, path), c.after) << c.what << ": " << path;
      EXPECT_EQ(Opened(*plat::MakePosixFiles(tree.Root().string()), path), c.after) << c.what << ": " << path;
    }
  }
}

TEST_F(PosixFilesTest, Cp932NamesAndTrailByte5C) {
  tree.Write("\xE8\xA1\xA8/\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt", "sauce");  // 表/ソース.txt, both end in 0x5C
  EXPECT_EQ(Opened(*files, In("\x95\x5C\\\x83\x5C\x81\x5B\x83\x58.TXT")), "sauce");
  EXPECT_EQ(files->Probe(In("\x95\x5C")), plat::PathKind::Directory);
  // The 0x5C after 0x95 is a trail byte: "表" is one component, never "\x95" and an empty one.
  EXPECT_EQ(files->Probe(In("\x95")), plat::PathKind::None);
}

TEST_F(PosixFilesTest, HostNamesWithoutCp932FormAppearAsAliases) {
  TempTree outer;
  std::string odd = "jos\xC3\xA9";  // josé
  outer.Write(odd + "/game/caf\xC3\xA9.txt", "coffee");
  auto f = plat::MakePosixFiles(outer.Path(odd + "/game").string());
  std::string dir = f->CurrentDirectory();
  std::string alias = plat::HostNameAlias(odd);
  ASSERT_EQ(alias.size(), 9u);
  EXPECT_NE(dir.find("\\" + alias + "\\game"), std::string::npos) << dir;
  EXPECT_EQ(Opened(*f, dir + "\\" + plat::HostNameAlias("caf\xC3\xA9.txt")), "coffee");
  // Outside the start directory too, the resolver maps an alias back.
  std::string viaRoot = "C:" + outer.Root().string();
  for (char& c : viaRoot) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Opened(*f, viaRoot + "\\" + alias + "\\GAME\\" + plat::HostNameAlias("caf\xC3\xA9.txt")), "coffee");
}

TEST_F(PosixFilesTest, ProbeAndMakeDirectory) {
  tree.Write("f.bin", "x");
  EXPECT_EQ(files->Probe(In("F.BIN")), plat::PathKind::File);
  EXPECT_EQ(files->Probe(cwd), plat::PathKind::Directory);
  EXPECT_EQ(files->Probe(In("nope")), plat::PathKind::None);
  EXPECT_TRUE(files->MakeDirectory(In("save")));
  EXPECT_EQ(files->Probe(In("SAVE")), plat::PathKind::Directory);
  EXPECT_FALSE(files->MakeDirectory(In("Save")));  // exists, in any case
  EXPECT_FALSE(files->MakeDirectory(In("a\\b")));  // one level only
  EXPECT_FALSE(files->MakeDirectory(In("f.bin\\sub")));
}

TEST_F(PosixFilesTest, ReadWholeAndFileReads) {
  tree.Write("data.bin", "0123456789");
  EXPECT_EQ(files->ReadWhole(In("DATA.bin"), 100),
            std::vector<uint8_t>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(files->ReadWhole(In("data.bin"), 3), std::vector<uint8_t>({'0', '1', '2'}));
  EXPECT_EQ(files->ReadWhole(In("missing.bin"), 3), std::nullopt);
  auto f = files->OpenRead(In("data.bin"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Size(), 10u);
  char buf[8];
  uint32_t got = 0;
  EXPECT_EQ(f->Seek(7, 0), 7u);
  EXPECT_TRUE(f->Read(buf, 8, got));
  EXPECT_EQ(got, 3u);  // short only at the end
  EXPECT_EQ(std::string(buf, got), "789");
  EXPECT_EQ(f->Seek(-4, 2), 6u);
  EXPECT_EQ(f->Seek(1, 1), 7u);
  EXPECT_EQ(f->Seek(-1, 0), std::nullopt);
}

TEST_F(PosixFilesTest, WriteWholeAtomicKeepsCaseAndLeavesNoTemp) {
  tree.Write("save/Config.dat", "old");
  tree.Write("save/Config.dat.tmp", "a file of someone else's");
  std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(files->WriteWholeAtomic(In("save\\config.dat"), bytes));
  EXPECT_EQ(tree.Read("save/Config.dat"), "new");
  EXPECT_FALSE(tree.Exists("save/config.dat"));
  EXPECT_TRUE(testsupport::OwnTempsOf(tree.Path("save/Config.dat")).empty());
  EXPECT_EQ(tree.Read("save/Config.dat.tmp"), "a file of someone else's") << "not of this writer's pattern";
  // A new file takes the given name; the listing cache sees it at once.
  ASSERT_TRUE(files->WriteWholeAtomic(In("save\\savefile01.sav"), bytes));
  EXPECT_EQ(Opened(*files, In("SAVE\\SAVEFILE01.SAV")), "new");
  ASSERT_TRUE(files->WriteWholeAtomic(In("save\\empty.sav"), {}));
  EXPECT_EQ(Opened(*files, In("save\\empty.sav")), "");
}

TEST_F(PosixFilesTest, FailedWriteLeavesNothingBehind) {
  tree.MakeDir("save/Config.dat");  // a directory named like the file
  tree.Write("save/Config.dat/keep", "k");
  std::vector<uint8_t> bytes(1000, 7);
  EXPECT_FALSE(files->WriteWholeAtomic(In("save\\config.dat"), bytes));
  EXPECT_EQ(files->Probe(In("save\\Config.dat")), plat::PathKind::Directory);
  EXPECT_EQ(tree.Read("save/Config.dat/keep"), "k");
  EXPECT_TRUE(testsupport::OwnTempsOf(tree.Path("save/Config.dat")).empty());
  EXPECT_TRUE(testsupport::OwnTempsOf(tree.Path("save/config.dat")).empty());
  EXPECT_FALSE(files->WriteWholeAtomic(In("nosuchdir\\x.dat"), bytes));  // the folder must exist
  EXPECT_FALSE(tree.Exists("nosuchdir"));
  EXPECT_FALSE(files->WriteWholeAtomic(cwd, bytes));  // the start directory itself is no file
}

TEST_F(PosixFilesTest, EachFailingFileIsReportedOncePerRun) {
  tree.Write("save/Config.dat", "old");
  tree.Write("save/savefile03.sav", "slot");
  for (const char* name : {"save/Config.dat", "save/savefile03.sav"}) {
    std::filesystem::permissions(tree.Path(name), std::filesystem::perms::owner_read);
  }
  std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  testing::internal::CaptureStderr();
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(files->WriteWholeAtomic(In("save\\config.dat"), bytes));
    EXPECT_FALSE(files->WriteWholeAtomic(In("save\\SaveFile03.sav"), bytes));
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "morivane: cannot write " + tree.Path("save/Config.dat").string() + ": read-only file\n" +
                     "morivane: cannot write " + tree.Path("save/savefile03.sav").string() + ": read-only file\n");
  EXPECT_EQ(tree.Read("save/Config.dat"), "old");
  EXPECT_EQ(tree.Read("save/savefile03.sav"), "slot");
}

// One writer process: "files-whole|files-staged GAME SCRATCH WRITER COUNT SIZE WRITERS". Writes its records to
// save\savefile01.sav one after another, reads the file back after each and says how many writes failed and how many
// reads found no whole record.
std::string RunFilesWriter(const std::string& args) {
  std::istringstream in(args);
  std::string mode, game, scratch;
  int writer = 0, count = 0, writers = 0;
  size_t size = 0;
  in >> mode >> game >> scratch >> writer >> count >> size >> writers;
  auto files = plat::MakePosixFiles(game);
  const std::string path = files->CurrentDirectory() + "\\save\\savefile01.sav";
  const std::string host = game + "/save/savefile01.sav";
  testsupport::WaitForAllWriters(scratch, writers);
  int failures = 0, torn = 0;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> record = testsupport::Record(writer, i, size);
    const bool ok = mode == "files-whole" ? files->WriteWholeAtomic(path, record)
                                          : files->WriteStaged(path, record) && files->CommitStaged(path);
    if (ok && mode == "files-staged") files->FlushFolderOf(path);
    failures += ok ? 0 : 1;
    const auto now = plat::ReadHostFile(host);
    torn += now && testsupport::WholeRecordNumber(*now, size) >= 0 ? 0 : 1;
  }
  return "failures " + std::to_string(failures) + " torn " + std::to_string(torn) + "\n";
}

[[maybe_unused]] const bool kWriterRun = testsupport::RunAsWriter("files-", RunFilesWriter);

// Two processes write one file at once, 200 times each, whole or through the staged pair: every write lands, the file
// is only ever one writer's whole record, the last one of whoever renamed last, and no temporary file stays.
TEST(PosixFilesWriters, TwoWritersOfOneFileEachLandWholeAndLeaveNoTemporary) {
  constexpr int kWrites = 200;
  constexpr size_t kSize = 65536;
  for (const char* mode : {"files-whole", "files-staged"}) {
    SCOPED_TRACE(mode);
    TempTree tree;
    const std::string rest = std::to_string(kWrites) + " " + std::to_string(kSize) + " 2";
    for (const std::string& out : testsupport::RunTwoWritersOfOneGame(tree.Root(), mode, rest)) {
      EXPECT_EQ(out, "failures 0 torn 0\n");
    }
    const auto final = plat::ReadHostFile(tree.Path("game/save/savefile01.sav").string());
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(testsupport::WholeRecordNumber(*final, kSize), kWrites - 1);
    EXPECT_TRUE(testsupport::OwnTempsOf(tree.Path("game/save/savefile01.sav")).empty());
  }
}

std::string Hex16(uint64_t v) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return hex;
}

// Links planted at the old shared name, at names of this writer's pattern and at the very name a write first tries
// lead nowhere: each way of writing makes its own regular file, the file linked to keeps its bytes, and the links
// stay (they are no temporary file of this writer's).
TEST_F(PosixFilesTest, LinksAtTemporaryNamesAreNeitherFollowedNorRemoved) {
  tree.Write("victim", "precious");
  tree.Write("save/Config.dat", "damaged");
  const std::string pid = std::to_string(::getpid());
  constexpr uint64_t kForced = 0x0123456789abcdefull;
  std::vector<std::string> planted;
  std::mt19937_64 rng(7);
  for (const std::string leaf : {"Config.dat", "Config.dat.bad"}) {
    planted.push_back(leaf + ".tmp");
    planted.push_back(leaf + "." + pid + "." + Hex16(kForced) + ".tmp");
    for (int i = 0; i < 8; ++i) planted.push_back(leaf + "." + pid + "." + Hex16(rng()) + ".tmp");
  }
  for (const std::string& name : planted)
    std::filesystem::create_symlink(tree.Path("victim"), tree.Path("save/" + name));
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  struct Way {
    const char* what;
    std::function<bool()> write;
    const char* written;  // the file it writes
    std::string expected;
  };
  const Way ways[] = {
      {"kept whole", [&] { return files->KeepWhole(In("save\\Config.dat"), In("save\\Config.dat.bad")); },
       "save/Config.dat.bad", "damaged"},
      {"whole", [&] { return files->WriteWholeAtomic(In("save\\Config.dat"), bytes); }, "save/Config.dat", "new"},
      {"staged",
       [&] { return files->WriteStaged(In("save\\Config.dat"), bytes) && files->CommitStaged(In("save\\Config.dat")); },
       "save/Config.dat", "new"},
      {"host output",
       [&] {
         std::string failure;
         return plat::WriteHostFile(tree.Path("save/Config.dat").string(), bytes, failure);
       },
       "save/Config.dat", "new"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    plat::ForceNextTempRandom(kForced);  // the first name tried is taken by a link
    ASSERT_TRUE(way.write());
    EXPECT_EQ(tree.Read("victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(tree.Path(way.written))));
    EXPECT_EQ(tree.Read(way.written), way.expected);
    for (const std::string& name : planted) {
      EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(tree.Path("save/" + name)))) << name;
    }
  }
}

// A writer killed halfway through two writes of `target`: its temporary files made and half written, then SIGKILL.
// Their names, and its pid.
std::vector<std::string> KilledWritersTemps(const std::filesystem::path& target, pid_t& pid) {
  int ready[2];
  if (::pipe(ready) != 0) return {};
  pid = ::fork();
  if (pid == 0) {
    for (int i = 0; i < 2; ++i) {
      std::string temp;
      const int fd = plat::CreateOwnTemp(target.string(), temp);
      if (fd >= 0 && ::write(fd, "half", 4) != 4) ::_exit(1);
    }
    if (::write(ready[1], "r", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  const bool made = pid > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  ::close(ready[1]);
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  std::vector<std::string> names;
  for (const auto& temp : testsupport::OwnTempsOf(target)) {
    long of = 0;
    const std::string name = temp.filename().string();
    if (made && plat::IsTempNameOf(target.filename().string(), name, of) && of == pid) names.push_back(name);
  }
  return names;
}

// A temporary file whose writer was killed (no process of its pid now) is removed by the next write of its file,
// whichever way it writes; one of a live writer (a child that waits, this process's other Files with a write staged) is
// kept, and so is every name that is not of the pattern of that very file.
TEST_F(PosixFilesTest, TemporariesOfGoneWritersAreRemovedByTheNextWrite) {
  const pid_t live = ::fork();
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(live, 0);
  struct Reaped {  // the live child ends with the test, however it ends
    pid_t pid;
    ~Reaped() {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaped{live};
  const std::string l = std::to_string(live), self = std::to_string(::getpid());
  std::mt19937_64 rng(11);
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  struct Way {
    const char* what;
    std::function<bool()> write;
  };
  const Way ways[] = {
      {"whole", [&] { return files->WriteWholeAtomic(In("save\\Config.dat"), bytes); }},
      {"staged",
       [&] {
         return files->WriteStaged(In("save\\Config.dat"), bytes) && files->CommitStaged(In("save\\Config.dat"));
       }},
      {"host output",
       [&] {
         std::string failure;
         return plat::WriteHostFile(tree.Path("save/Config.dat").string(), bytes, failure);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    tree.Write("save/Config.dat", "old");
    pid_t gone = 0;
    const std::vector<std::string> removed = KilledWritersTemps(tree.Path("save/Config.dat"), gone);
    ASSERT_EQ(removed.size(), 2u);
    const std::string g = std::to_string(gone);
    std::string upper = Hex16(rng());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::string> kept = {
        "Config.dat." + l + "." + Hex16(rng()) + ".tmp",     // a live child's
        "Config.dat." + self + "." + Hex16(rng()) + ".tmp",  // this process's
        "Config.dat.1." + Hex16(rng()) + ".tmp",             // the first process's
        "Config.dat.tmp",
        "Config.dat." + g + ".tmp",
        "Config.dat." + g + "." + Hex16(rng()).substr(1) + ".tmp",
        "Config.dat." + g + "." + upper + ".tmp",
        "Config.dat.0" + g + "." + Hex16(rng()) + ".tmp",
        "Config.dat." + g + "." + Hex16(rng()) + ".tmp.x",
        "Config.dat.bad." + g + "." + Hex16(rng()) + ".tmp",
        "config.dat." + g + "." + Hex16(rng()) + ".tmp",
        "savefile01.sav." + g + "." + Hex16(rng()) + ".tmp",
    };
    for (const auto& name : kept) tree.Write("save/" + name, "not to be removed");
    // Another Files of this process has its write staged: its temporary file is a live writer's.
    auto other = plat::MakePosixFiles(tree.Root().string());
    const std::vector<uint8_t> otherBytes = {'o', 't', 'h', 'e', 'r'};
    ASSERT_TRUE(other->WriteStaged(In("save\\Config.dat"), otherBytes));
    ASSERT_TRUE(way.write());
    EXPECT_EQ(tree.Read("save/Config.dat"), "new");
    for (const auto& name : removed) EXPECT_FALSE(tree.Exists("save/" + name)) << name;
    for (const auto& name : kept) EXPECT_EQ(tree.Read("save/" + name), "not to be removed") << name;
    ASSERT_TRUE(other->CommitStaged(In("save\\Config.dat"))) << "its staged file is still there";
    EXPECT_EQ(tree.Read("save/Config.dat"), "other");
    for (const auto& name : kept) std::filesystem::remove(tree.Path("save/" + name));
  }
}

// Every file below a folder, "path=content" one a line in path order (a folder as "path/").
std::string Contents(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string rel = std::filesystem::relative(e.path(), dir).string();
    if (e.is_directory()) {
      lines.push_back(rel + "/");
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      lines.push_back(rel + "=" + bytes.str());
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The start folder moved while its Files runs and a copy put at its old path, as a player may do with a running game:
// every read and write below the start folder, by its full path or a relative one, stays in the folder moved; the copy
// keeps what it had. Once the folder is gone, a write is refused with a line and still lands nowhere else.
TEST(PosixFilesMoved, ReadsAndWritesStayInTheFolderHeldNotAtItsOldPath) {
  TempTree tree;
  tree.Write("game/save/Config.dat", "old settings");
  tree.Write("game/Script.dat", "the moved folder's archive");
  auto files = plat::MakePosixFiles(tree.Path("game").string());
  const std::string cwd = files->CurrentDirectory();
  EXPECT_EQ(Opened(*files, cwd + "\\script.dat"), "the moved folder's archive") << "a listing kept before the move";
  std::filesystem::rename(tree.Path("game"), tree.Path("moved"));
  tree.Write("game/save/Config.dat", "the copy's settings");
  tree.Write("game/script.dat", "the copy's archive");
  const std::string copy = Contents(tree.Path("game"));

  const auto bytes = [](const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); };
  EXPECT_EQ(Opened(*files, cwd + "\\SCRIPT.DAT"), "the moved folder's archive");
  EXPECT_EQ(files->Probe("save\\config.dat"), plat::PathKind::File);
  EXPECT_TRUE(files->KeepWhole(cwd + "\\save\\Config.dat", cwd + "\\save\\Config.dat.bad"));
  EXPECT_TRUE(files->WriteWholeAtomic(cwd + "\\save\\Config.dat", bytes("new settings")));
  EXPECT_TRUE(files->WriteStaged(cwd + "\\save\\savefile01.sav", bytes("slot 1")));
  EXPECT_TRUE(files->CommitStaged(cwd + "\\save\\savefile01.sav"));
  files->FlushFolderOf(cwd + "\\save\\savefile01.sav");
  EXPECT_TRUE(files->WriteWholeAtomic("save\\savefile02.sav", bytes("slot 2")));
  EXPECT_TRUE(files->MakeDirectory(cwd + "\\bgm"));
  EXPECT_EQ(Contents(tree.Path("moved")),
            "Script.dat=the moved folder's archive\nbgm/\nsave/\nsave/Config.dat.bad=old settings\n"
            "save/Config.dat=new settings\nsave/savefile01.sav=slot 1\nsave/savefile02.sav=slot 2\n");
  EXPECT_EQ(Contents(tree.Path("game")), copy) << "the copy at the old path is untouched";

  std::filesystem::remove_all(tree.Path("moved"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(files->WriteWholeAtomic(cwd + "\\save\\Config.dat", bytes("after the folder went")));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("morivane: cannot write " + tree.Path("game/save/Config.dat").string()), std::string::npos) << err;
  EXPECT_EQ(Contents(tree.Path("game")), copy);
}

// A save on a read-only file system fails for that reason, said so: with its folder there, and without it (the start
// could not make it there, and the write used to say only that it was missing). Mounted in a namespace of its own.
TEST(PosixFilesReadOnly, AWriteOnAReadOnlyFileSystemSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  TempTree tree;
  tree.MakeDir("mnt");
  const std::string mnt = tree.Path("mnt").string();
  constexpr int kCannotMount = 77;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
      ::_exit(kCannotMount);
    }
    std::filesystem::create_directories(mnt + "/game/save");
    std::filesystem::create_directories(mnt + "/bare");
    if (::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) ::_exit(kCannotMount);
    int failed = 0;
    auto check = [&failed](bool ok, const std::string& what) {
      if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what.c_str());
        ++failed;
      }
    };
    const std::vector<uint8_t> bytes(100, 1);
    for (const char* game : {"game", "bare"}) {
      auto files = plat::MakePosixFiles(mnt + "/" + game);
      const std::string cwd = files->CurrentDirectory();
      check(!files->MakeDirectory(cwd + "\\save") || std::string(game) == "game", "no folder is made");
      check(!files->WriteWholeAtomic(cwd + "\\save\\Config.dat", bytes), "the write fails");
      check(files->LastWriteFailure() == "read-only file system", game + (": " + files->LastWriteFailure()));
      std::string failure;
      check(!plat::WriteHostFile(mnt + "/" + game + "/save/out.dat", bytes, failure), "the output fails");
      check(failure == "cannot write " + mnt + "/" + game + "/save/out.dat: read-only file system", failure);
    }
    ::_exit(failed);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no tmpfs could be mounted here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed (see standard error)";
}

}  // namespace
