// Resource files: lookup order over loose files and archives, entry names, reads, seeks and damaged archives.
#include "engine/resource/resource_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "engine/resource/pack_builder.h"
#include "engine/resource/resource_paths.h"
#include "support/address_space.h"
#include "support/scoped_files.h"
#include "support/temp_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Archive(const std::vector<PackInput>& inputs) {
  auto a = BuildPackArchive(inputs);
  EXPECT_TRUE(a.has_value());
  return a.value_or(Bytes());
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The game folder is tree/outer/game: archives may stand in bmp (sub.dat) and game (bmp.dat); those in outer (game.dat)
// and tree (outer.dat) stand outside it and are never read.
class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceDirectories::ClearAll();
    SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Bmp));
  }
  void TearDown() override { ResourceDirectories::ClearAll(); }

  std::string Load(std::string_view name, int expect = ResourceFile::kLoaded) {
    ResourceFile f;
    EXPECT_EQ(f.Open(name), expect) << name;
    if (expect != ResourceFile::kLoaded) {
      EXPECT_EQ(f.GetSize(), 0u);
      EXPECT_EQ(f.GetData(), nullptr);
      return "";
    }
    return std::string(reinterpret_cast<const char*>(f.GetData()), f.GetSize());
  }

  testsupport::TempTree tree;
  bool made_ = (tree.MakeDir("outer/game/bmp"), true);  // before the Files look at it
  testsupport::ScopedFiles files{tree.Path("outer/game").string()};
};

TEST_F(ResourceFileTest, LooseFileThenFolderArchiveThenArchivesOutward) {
  tree.Write("outer/game/bmp/sub/a.bmp", "loose a");
  tree.Write("outer/game/bmp/sub.dat", Archive({{"a.bmp", Str("packed a"), 0}, {"b.bmp", Str("folder b"), 0x300}}));
  tree.Write("outer/game/bmp.dat", Archive({{"sub\\b.bmp", Str("parent b"), 0},
                                            {"sub\\c.bmp", Str("parent c"), 0x10203},
                                            {"x.bmp", Str("bmp x"), 0x1}}));
  tree.Write("outer/game/script.dat", Archive({{"s.s", Str("other folder"), 0}}));
  tree.Write("outer/game.dat", Archive({{"bmp\\sub\\d.bmp", Str("beside the game"), 0},
                                        {"bmp\\y.bmp", Str("beside the game"), 0},
                                        {"script\\s.s", Str("beside the game"), 0}}));
  tree.Write("outer.dat", Archive({{"game\\bmp\\sub\\d.bmp", Str("above the game"), 0x1}}));
  EXPECT_EQ(Load("sub\\a.bmp"), "loose a");  // a loose file wins
  EXPECT_EQ(Load("sub\\b.bmp"), "folder b");
  EXPECT_EQ(Load("sub\\c.bmp"), "parent c");
  EXPECT_EQ(Load("x.bmp"), "bmp x");
  EXPECT_EQ(Load("s.s", ResourceFile::kNotFound), "");
  EXPECT_EQ(Load("..\\script\\s.s"), "other folder");  // names relative to the base reach other folders
  // The game folder's own archive and those above it are never read.
  EXPECT_EQ(Load("sub\\d.bmp", ResourceFile::kNotFound), "");
  EXPECT_EQ(Load("y.bmp", ResourceFile::kNotFound), "");
}

// Nothing outside the game folder is read, whatever the name: climbing, a drive, or the way back in from above.
TEST_F(ResourceFileTest, NamesResolvingOutsideTheGameFolderAreNotFound) {
  tree.Write("outer/above.bmp", "above");
  tree.Write("outer/other/x.bmp", "other");
  tree.Write("outer/game/bmp/in.bmp", "in");
  const std::string game = files.files().CurrentDirectory();
  const std::string outer = game.substr(0, game.rfind('\\'));
  const std::string names[] = {
      "..\\..\\above.bmp",
      "..\\..\\other\\x.bmp",
      "../../above.bmp",
      outer + "\\above.bmp",
      outer + "\\game\\..\\above.bmp",
      outer + "\\game\\bmp\\..\\..\\game\\bmp\\in.bmp",  // out and back in
      "c:\\etc\\passwd",
  };
  for (const std::string& name : names) {
    EXPECT_EQ(Load(name, ResourceFile::kNotFound), "");
    PackEntry entry{};
    EXPECT_EQ(OpenResourceHandle(name, entry), nullptr) << name;
  }
  // The same files by names that stay inside.
  EXPECT_EQ(Load(game + "\\bmp\\in.bmp"), "in");
  EXPECT_EQ(Load("sub\\..\\in.bmp"), "in");
  EXPECT_EQ(Load("..\\..\\game\\bmp\\in.bmp"), "in");  // leading ".." apply to the base: it stays inside
}

// Identical entries (same bytes, same stages) are stored once and both read back; other stages are stored apart.
TEST_F(ResourceFileTest, IdenticalEntriesShareOneStoredCopy) {
  const Bytes picture(5000, 0x5A);
  const Bytes archive = Archive({{"a.bmp", picture, 0x302},
                                 {"b.bmp", Str("other"), 0x302},
                                 {"c.bmp", picture, 0x302},
                                 {"d.bmp", picture, 0x200}});
  auto offsetOf = [&](size_t entry) {
    const size_t rec = kPackHeaderSize + entry * kPackEntrySize + 32;
    return uint32_t(archive[rec]) | uint32_t(archive[rec + 1]) << 8 | uint32_t(archive[rec + 2]) << 16 |
           uint32_t(archive[rec + 3]) << 24;
  };
  EXPECT_EQ(offsetOf(0), offsetOf(2));
  EXPECT_NE(offsetOf(0), offsetOf(3));
  tree.Write("outer/game/bmp.dat", archive);
  for (const char* name : {"a.bmp", "c.bmp", "d.bmp"}) EXPECT_EQ(Load(name), std::string(5000, 'Z')) << name;
  EXPECT_EQ(Load("b.bmp"), "other");
}

TEST_F(ResourceFileTest, EntryNamesMatchInAnyCase) {
  tree.Write(
      "outer/game/bmp.dat",
      Archive({{"T_Icon.BMP", Str("icon"), 0}, {"Sub\\X.bmp", Str("x"), 0}, {"SUB\\\x83\x5C.bmp", Str("so"), 0}}));
  EXPECT_EQ(Load("t_icon.bmp"), "icon");
  EXPECT_EQ(Load("T_ICON.bmp"), "icon");
  EXPECT_EQ(Load("sub/x.BMP"), "x");
  EXPECT_EQ(Load("sub\\\x83\x5C.bmp"), "so");  // ソ: its trail byte 0x5C is neither separator nor letter
}

TEST_F(ResourceFileTest, NonArchiveNamedLikeOneIsSkipped) {
  tree.Write("outer/game/bmp/sub.dat", "PACKDAX. not an archive at all, but long enough to have a header");
  tree.Write("outer/game/bmp.dat", Archive({{"sub\\deep\\e.bmp", Str("found past it"), 0}}));
  tree.MakeDir("outer/game/bmp/sub/deep.dat");  // a directory named like an archive
  EXPECT_EQ(Load("sub\\deep\\e.bmp"), "found past it");
  EXPECT_EQ(Load("sub\\deep\\f.bmp", ResourceFile::kNotFound), "");
}

TEST_F(ResourceFileTest, LooseFileKeepsTerminatorAndNames) {
  tree.Write("outer/game/bmp/Pic.Bmp", "BMdata");
  ResourceFile f;
  ASSERT_EQ(f.Open("sub\\..\\pic.bmp"), 0);
  EXPECT_EQ(f.GetSize(), 6u);
  EXPECT_EQ(f.GetData()[6], 0);
  EXPECT_EQ(f.GetPath(), "sub\\..\\pic.bmp");
  EXPECT_EQ(f.GetFileName(), "pic.bmp");
  EXPECT_EQ(f.GetExtension(), "bmp");
  // A failed open drops what was loaded.
  EXPECT_EQ(f.Open("missing.bmp"), ResourceFile::kNotFound);
  EXPECT_EQ(f.GetData(), nullptr);
  EXPECT_EQ(f.GetPath(), "");
  EXPECT_EQ(f.Open(""), ResourceFile::kEmptyName);
  PackEntry entry{};
  entry.flags = 0x1234;
  auto handle = OpenResourceHandle("pic.bmp", entry);
  ASSERT_TRUE(handle);
  EXPECT_EQ(entry.offset, 0u);
  EXPECT_EQ(entry.unpackedSize, 6u);
  EXPECT_EQ(entry.storedSize, 6u);
  EXPECT_EQ(entry.flags, 0x1234u);  // a loose file leaves the caller's flags
}

TEST_F(ResourceFileTest, HandleIsPositionedAtTheEntry) {
  tree.Write("outer/game/bmp.dat", Archive({{"one.ogg", Str("OggS first"), 0}, {"two.ogg", Str("OggS second"), 0}}));
  PackEntry entry{};
  auto handle = OpenResourceHandle("TWO.ogg", entry);
  ASSERT_TRUE(handle);
  EXPECT_EQ(entry.storedSize, 11u);
  char buf[11];
  uint32_t got = 0;
  ASSERT_TRUE(handle->Read(buf, 11, got));
  EXPECT_EQ(std::string(buf, got), "OggS second");
  EXPECT_EQ(handle->Seek(0, 1), entry.offset + 11u);
}

TEST_F(ResourceFileTest, ReadAndSeekStayWithinTheData) {
  tree.Write("outer/game/bmp/r.bin", "0123456789");
  ResourceFile f;
  ASSERT_EQ(f.Open("r.bin"), 0);
  char buf[16] = {};
  uint32_t got = 99;
  EXPECT_EQ(f.Read(nullptr, 4, &got), 0);
  EXPECT_EQ(got, 99u);
  EXPECT_EQ(f.Read(buf, 4, &got), 1);
  EXPECT_EQ(std::string(buf, got), "0123");
  struct Case {
    int32_t offset;
    int origin;
    uint32_t result;
  } seeks[] = {{0, 0, 0}, {14, 0, 10}, {-3, 0, 0}, {11, 0, 10}, {-4, 2, 6}, {2, 1, 8}, {-100, 1, 0}, {5, 2, 10}};
  for (const auto& s : seeks) EXPECT_EQ(f.Seek(s.offset, s.origin), s.result) << s.offset << "," << s.origin;
  f.Seek(7, 0);
  EXPECT_EQ(f.Read(buf, 16, &got), 1);  // past the end: only the bytes left
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, got), "789");
  EXPECT_EQ(f.Read(buf, 16, nullptr), 1);
  EXPECT_EQ(f.Seek(0, 1), 10u);
}

TEST_F(ResourceFileTest, DamagedArchives) {
  const Bytes good = Archive({{"x.bmp", Str("hello world"), 0}, {"z.bmp", Str("staged bytes here"), 0x200}});
  const size_t rec0 = kPackHeaderSize, rec1 = kPackHeaderSize + kPackEntrySize;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::string name;
    int result;
    std::string data;
  } cases[] = {
      {"intact", [](Bytes&) {}, "x.bmp", 0, "hello world"},
      {"cut inside the header", [](Bytes& a) { a.resize(12); }, "x.bmp", 1, ""},
      {"cut inside the index", [&](Bytes& a) { a.resize(rec1 + 20); }, "z.bmp", 1, ""},
      {"cut inside the index, whole record", [&](Bytes& a) { a.resize(rec1 + 20); }, "x.bmp", 4, ""},
      {"count past the file", [](Bytes& a) { PutLe32(a, 12, 0xFFFFFFFF); }, "z.bmp", 0, "staged bytes here"},
      {"count past the file, missing name", [](Bytes& a) { PutLe32(a, 12, 1000); }, "q.bmp", 1, ""},
      {"offset past the file", [&](Bytes& a) { PutLe32(a, rec0 + 32, 0xFFFFFF00); }, "x.bmp", 4, ""},
      {"stored size past the file", [&](Bytes& a) { PutLe32(a, rec0 + 44, 0x7FFFFFFF); }, "x.bmp", 4, ""},
      {"unpacked size refused", [&](Bytes& a) { PutLe32(a, rec0 + 40, 0xFFFFFFFF); }, "x.bmp", 2, ""},
      {"unpacked size below stored", [&](Bytes& a) { PutLe32(a, rec0 + 40, 5); }, "x.bmp", 0, "hello"},
      {"unpacked size above what raw bytes make", [&](Bytes& a) { PutLe32(a, rec0 + 40, 12); }, "x.bmp", 6, ""},
      {"unpacked size at what the stage can make",
       [&](Bytes& a) { PutLe32(a, rec1 + 40, (GetLe32(a, rec1 + 44) - 4) * 9); }, "z.bmp", 0, "staged bytes here"},
      {"unpacked size above what the stage can make",
       [&](Bytes& a) { PutLe32(a, rec1 + 40, (GetLe32(a, rec1 + 44) - 4) * 9 + 1); }, "z.bmp", 6, ""},
      {"unpacked size lies on a staged entry", [&](Bytes& a) { PutLe32(a, rec1 + 40, 1); }, "z.bmp", 0,
       "staged bytes here"},
      {"stage flags on raw bytes", [&](Bytes& a) { PutLe32(a, rec0 + 36, 0x200); }, "x.bmp", 6, ""},
      {"stage stream cut short", [&](Bytes& a) { PutLe32(a, rec1 + 44, 6); }, "z.bmp", 0,
       std::string("s\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 17)},
      {"stage stream too short for its length", [&](Bytes& a) { PutLe32(a, rec1 + 44, 5); }, "z.bmp", 6, ""},
      {"name fills all 32 bytes", [&](Bytes& a) { std::memset(&a[rec0], 'n', 32); }, std::string(32, 'n'), 0,
       "hello world"},
  };
  for (const auto& c : cases) {
    Bytes archive = good;
    c.damage(archive);
    tree.Write("outer/game/bmp.dat", archive);
    EXPECT_EQ(Load(c.name, c.result), c.data) << c.what;
  }
}

TEST_F(ResourceFileTest, TerminatorFollowsLyingUnpackedSize) {
  Bytes archive = Archive({{"x.bmp", Str("hello world"), 0}});
  PutLe32(archive, kPackHeaderSize + 40, 5);
  tree.Write("outer/game/bmp.dat", archive);
  ResourceFile f;
  ASSERT_EQ(f.Open("x.bmp"), 0);
  EXPECT_EQ(f.GetSize(), 5u);
  EXPECT_EQ(f.GetData()[5], 0);
}

// One object opened again and again reads into the memory of the file before when it has room: each file still reads
// whole and alone, with the terminator after an unstaged one, after a longer file, a staged one or a failed open.
TEST_F(ResourceFileTest, OpeningAgainReadsEachFileWhole) {
  const std::string staged = std::string(300, 's') + "tail";
  Bytes archive = Archive({{"lie.bmp", Str("abcdefghijklmnop"), 0}, {"lzss.bmp", Str(staged), 0x200}});
  PutLe32(archive, kPackHeaderSize + 40, 3);  // lie.bmp keeps 3 of its bytes
  tree.Write("outer/game/bmp.dat", archive);
  tree.Write("outer/game/bmp/long.bin", std::string(5000, 'L'));
  tree.Write("outer/game/bmp/short.bin", "sh");
  struct Step {
    const char* name;
    std::string bytes;
    bool terminated;
  } const steps[] = {{"long.bin", std::string(5000, 'L'), true},
                     {"short.bin", "sh", true},
                     {"lie.bmp", "abc", true},
                     {"lzss.bmp", staged, false},
                     {"short.bin", "sh", true},
                     {"missing.bin", "", false},
                     {"long.bin", std::string(5000, 'L'), true},
                     {"lie.bmp", "abc", true}};
  ResourceFile f;
  const uint8_t* longData = nullptr;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.bytes.empty()) {
      EXPECT_EQ(f.Open(step.name), ResourceFile::kNotFound);
      EXPECT_EQ(f.GetData(), nullptr);
      continue;
    }
    ASSERT_EQ(f.Open(step.name), ResourceFile::kLoaded);
    ASSERT_EQ(f.GetSize(), step.bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.GetData()), f.GetSize()), step.bytes);
    if (step.terminated) {
      EXPECT_EQ(f.GetData()[f.GetSize()], 0);
    }
    // The smaller file right after the long one takes its memory.
    if (std::string_view(step.name) == "short.bin" && longData != nullptr) {
      EXPECT_EQ(f.GetData(), longData);
    }
    longData = std::string_view(step.name) == "long.bin" ? f.GetData() : nullptr;
  }
}

// Entries that claim nearly 4 GiB from a few stored bytes are refused before any buffer is made: a child process
// with a small address-space limit loads them and must come back with "damaged", not a failed or huge allocation.
TEST_F(ResourceFileTest, HugeUnpackedSizeIsRefusedWithoutReservingIt) {
  Bytes archive = Archive({{"raw.bmp", Str("four"), 0}, {"lzss.bmp", Str("some staged bytes"), 0x200}});
  for (size_t rec : {kPackHeaderSize, kPackHeaderSize + kPackEntrySize}) PutLe32(archive, rec + 40, 0xFFFFFFFEu);
  tree.Write("outer/game/bmp.dat", archive);
  for (const char* name : {"raw.bmp", "lzss.bmp"}) {
    SCOPED_TRACE(name);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // What the process has mapped now, plus 256 MiB: far below the 4 GiB the entry asks for.
      if (!testsupport::CapAddressSpace(size_t{256} << 20)) _exit(100);
      ResourceFile f;
      _exit(f.Open(name));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), ResourceFile::kDamaged);
  }
}

}  // namespace
