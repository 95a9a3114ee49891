// Resource folders, the base directory and the Shift-JIS-aware path helpers.
#include "engine/resource/resource_paths.h"

#include <gtest/gtest.h>

#include "support/scoped_files.h"
#include "support/temp_tree.h"

namespace {

class ResourcePathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResourceDirectories::ClearAll(); }
  void TearDown() override { ResourceDirectories::ClearAll(); }
  testsupport::TempTree tree;
  testsupport::ScopedFiles files{tree.Root().string()};
  std::string cwd = files.files().CurrentDirectory();
};

TEST_F(ResourcePathsTest, MakeFullPath) {
  struct Case {
    const char* base;
    std::string name;
    std::string full;
  } cases[] = {
      {"C:\\Game\\script\\", "..\\bmp\\Foo.BMP", "c:\\game\\bmp\\foo.bmp"},
      {"c:\\g\\bmp\\", "\\x.bmp", "c:\\g\\bmp\\x.bmp"},  // a leading separator stays below the base
      {"c:\\g\\bmp\\", "./../a/B.txt", "c:\\g\\a\\b.txt"},
      {"c:\\g\\bmp\\", "..\\..\\..\\..\\x", "c:\\x"},
      {"c:\\g\\bmp\\", "D:/Other/File.OGG", "d:\\other\\file.ogg"},  // a colon: taken whole
      {"c:\\g\\bmp\\", "\\\\Server\\Share\\A", "\\\\server\\share\\a"},
      // A Shift-JIS name whose second byte is 0x5C keeps it; neither byte of a pair is lower-cased.
      {"c:\\g\\bmp\\", "\x83\x5C/\x82\x60.BMP", "c:\\g\\bmp\\\x83\x5C\\\x82\x60.bmp"},
      {"c:\\g\\bmp\\", "\x83\x5C", "c:\\g\\bmp\\\x83\x5C"},
      {"c:\\g\\bmp\\", std::string("a.bmp\0junk", 10), "c:\\g\\bmp\\a.bmp"},
  };
  for (const auto& c : cases) {
    SetBaseDirectory(c.base);
    EXPECT_EQ(MakeFullPath(c.name), c.full) << c.base << " + " << c.name;
  }
}

TEST_F(ResourcePathsTest, ParentDirectory) {
  struct Case {
    std::string in, out;
    int result;
  } cases[] = {
      {"a\\b\\c.txt", "a\\b\\", 0},
      {"a\\b\\c\\", "a\\b\\", 0},
      {"abc", "abc\\", 0},
      {"x\\", "x\\", 1},
      {"c:\\", "c:\\", 1},
      {"", "", 1},
      {"c:\\game\\", "c:\\", 0},
      {"a/b/c", "a/b/", 0},
      {"\\\\srv\\share\\x", "\\\\srv\\share\\", 0},  // the server name stays
      {"\\\\", "\\\\", 1},
      {"a\\\x83\x5C", "a\\", 0},  // 0x5C after a lead byte is no separator
      {"a\\b\\c\x83", "a\\", 0},  // an unfinished pair at the end counts like a final separator
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(ParentDirectory(path), c.result) << c.in;
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST_F(ResourcePathsTest, NameParts) {
  struct Case {
    std::string path, file, ext, stem;
  } cases[] = {
      {"voice\\abc.ogg", "abc.ogg", "ogg", "abc"},
      {"dir.x\\file", "file", "", "file"},
      {"a.b.ogg", "a.b.ogg", "ogg", "a.b"},
      {"", "", "", ""},
      {"c:/x/y.BMP", "y.BMP", "BMP", "y"},
      {"\x95\x5C.txt", "\x95\x5C.txt", "txt", "\x95\x5C"},  // 表.txt: its trail byte is no separator
      {"dir\\", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.file) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
    EXPECT_EQ(StripExtension(c.path), c.stem) << c.path;
  }
}

TEST_F(ResourcePathsTest, BaseDirectory) {
  EXPECT_EQ(GetBaseDirectory(), cwd + "\\");  // from the current directory on first use
  SetBaseDirectory("c:\\x");
  EXPECT_EQ(GetBaseDirectory(), "c:\\x\\");
  SetBaseDirectory("c:\\x/");
  EXPECT_EQ(GetBaseDirectory(), "c:\\x/");
  SetBaseDirectory("\"c:\\prog\\game.exe");  // a quoted program path
  EXPECT_EQ(GetBaseDirectory(), "c:\\prog\\");
  SetBaseDirectory("\"c:\\prog");
  EXPECT_EQ(GetBaseDirectory(), "c:\\prog\\");
}

TEST_F(ResourcePathsTest, DirectoryTable) {
  EXPECT_EQ(ResourceDirectories::GetDirectory(ResourceKind::Bmp), cwd + "\\bmp\\");
  EXPECT_EQ(ResourceDirectories::GetDirectory(static_cast<ResourceKind>(3)), "");
  EXPECT_EQ(ResourceDirectories::GetDirectory(static_cast<ResourceKind>(128)), "");
  ResourceDirectories::InitDirectories();
  const std::pair<ResourceKind, const char*> kinds[] = {
      {ResourceKind::Script, "script\\"}, {ResourceKind::Bmp, "bmp\\"}, {ResourceKind::Chara, "chara\\"},
      {ResourceKind::Voice, "voice\\"},   {ResourceKind::Bgm, "bgm\\"}, {ResourceKind::Se, "se\\"},
      {ResourceKind::System, "system\\"},
  };
  for (const auto& [kind, folder] : kinds) EXPECT_EQ(ResourceDirectories::GetDirectory(kind), cwd + "\\" + folder);
  // An existing directory gets its separator; anything else is a file path whose name is dropped.
  tree.MakeDir("Data");
  ResourceDirectories::SetDirectory(ResourceKind::Se, cwd + "\\data");
  EXPECT_EQ(ResourceDirectories::GetDirectory(ResourceKind::Se), cwd + "\\data\\se\\");
  ResourceDirectories::SetDirectory(ResourceKind::Se, "\"" + cwd + "\\game.exe");
  EXPECT_EQ(ResourceDirectories::GetDirectory(ResourceKind::Se), cwd + "\\se\\");
  ResourceDirectories::SetDirectory(ResourceKind::Se, cwd + "\\");
  EXPECT_EQ(ResourceDirectories::GetDirectory(ResourceKind::Se), cwd + "\\se\\");
}

}  // namespace

namespace {

// Names from scripts and saved games: those that would leave their folder are refused, under either lead-byte rule.
TEST_F(ResourcePathsTest, NamesThatStayInTheirFolder) {
  struct Case {
    std::string name;
    bool stays;
  } cases[] = {
      {"bg01.bmp", true},
      {"sub\\x.bmp", true},
      {"a..b.s", true},
      {"...\\x", true},
      {"\x83\x5C..\\x.s", true},  // ソ.. is one part: its trail byte 0x5C is no separator
      {"", false},
      {"c:\\etc\\passwd", false},
      {"C:etc", false},
      {"x:", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"\\\\server\\share\\x", false},
      {"..\\x.s", false},
      {"../x.s", false},
      {"a\\..\\..\\x.s", false},
      {"a\\..", false},
      {"..", false},
      {"a\x80\\..\\b", false},  // 0x80 pairs with "\" in the path code, not on the host: ".." there
      {"a\xFD\\..\\b", false},
      {std::string("x.s\0..\\..\\y", 11), true},  // the name ends at its zero byte
      {std::string("\0c:\\x", 5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(StaysInFolder(c.name), c.stays) << c.name;
}

// Full paths: inside the game folder (the current directory) when they start with it and never climb above it.
TEST_F(ResourcePathsTest, FullPathsInsideTheGameFolder) {
  std::string game = cwd;
  for (char& ch : game) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {game + "\\bmp\\x.bmp", true},
      {game + "\\bmp\\sub\\..\\x.bmp", true},
      {game + "\\bmp\\..\\script\\a.s", true},
      {game + "\\bmp\\.\\x.bmp", true},
      {game + "\\bmp.dat", true},
      {game + "\\bmp\\..\\..\\x", false},
      {game + "\\..\\x", false},
      {game + "\\..\\" + game.substr(game.rfind('\\') + 1) + "\\bmp\\x.bmp", false},  // out and back in
      {game + "\\a\x80\\..\\..\\x", false},                                           // the host's ".." after 0x80
      {game + ".dat", false},
      {game + "x\\bmp\\x.bmp", false},  // a sibling whose name starts like the game folder's
      {"c:\\etc\\passwd", false},
      {game.substr(0, game.rfind('\\')) + "\\other\\x.bmp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(InsideGameFolder(c.path), c.inside) << c.path;
}

}  // namespace
