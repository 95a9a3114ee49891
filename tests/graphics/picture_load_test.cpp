// Loading pictures by path: loose files and archive entries through the resource layer, failures leave the picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/picture.h"
#include "engine/resource/pack_builder.h"
#include "support/bmp_bytes.h"
#include "support/scoped_files.h"
#include "support/temp_tree.h"

namespace {

// Builds a 2×1 24-bit BMP whose row bytes are blue, green, red for each pixel plus two padding
// bytes, making a four-byte row. Only the first pixel's blue varies, so a blue of 0x11 reads back
// as 0x302011 and the second pixel is always 0x605040.
std::vector<uint8_t> TwoPixelBmp(uint8_t blue) {
  bmptest::BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.rows = {blue, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
  return bmptest::MakeBmp(s);
}

class PictureLoad : public ::testing::Test {
 protected:
  testsupport::TempTree tree;
  testsupport::ScopedFiles files{tree.Root().string()};
  // Every path under test is built by appending backslash-separated parts to this directory.
  std::string current = files.files().CurrentDirectory();
};

TEST_F(PictureLoad, ReadsLooseFilesAndArchiveEntriesByPath) {
  tree.Write("bmp/Loose.bmp", TwoPixelBmp(0x11));
  auto archive = BuildPackArchive({{"packed.bmp", TwoPixelBmp(0x22), 0x200}});
  auto upper = BuildPackArchive({{"bmp\\up.bmp", TwoPixelBmp(0x33), 0}});
  ASSERT_TRUE(archive && upper);
  tree.Write("bmp.dat", *archive);  // the archive of the folder bmp stands beside it
  tree.Write("game.dat", *upper);   // the archive of game holds bmp\up.bmp
  // The directory exists on disk but holds no up.bmp, so that picture can only come from game.dat.
  tree.MakeDir("game/bmp");

  const struct {
    std::string path;
    uint32_t first;
  } cases[] = {
      {current + "\\bmp\\loose.bmp", 0x302011},     // a drive path, any case
      {"bmp\\loose.bmp", 0x302011},                 // below the current directory
      {current + "\\bmp\\packed.bmp", 0x302022},    // the folder's archive, stored compressed
      {current + "\\game\\bmp\\up.bmp", 0x302033},  // the archive one level up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Picture p;
    // Load returns 0 on success and 1 on failure, as the refusal test checks.
    ASSERT_EQ(p.Load(c.path, 0), 0);
    EXPECT_EQ(p.Width(), 2);
    EXPECT_EQ(*p.image->PixelAddress(0, 0), c.first);
    EXPECT_EQ(*p.image->PixelAddress(1, 0), 0x605040u);
    EXPECT_EQ(p.image->bitDepth, 24u);
  }
}

TEST_F(PictureLoad, PathsLongerThanTheOldBufferStillLoad) {
  std::string rel = "bmp";
  std::string win = current + "\\bmp";
  for (int i = 0; i < 3; ++i) {
    rel += "/" + std::string(90, char('a' + i));
    win += "\\" + std::string(90, char('a' + i));
  }
  tree.Write(rel + "/deep.bmp", TwoPixelBmp(0x44));
  // Three 90-character parts plus separators take the path past 260 characters whatever length
  // current has.
  ASSERT_GT(win.size(), 260u);
  Picture p;
  EXPECT_EQ(p.Load(win + "\\deep.bmp", 0), 0);
  EXPECT_EQ(*p.image->PixelAddress(0, 0), 0x302044u);
}

TEST_F(PictureLoad, MissingOrRefusedFilesFailAndLeaveThePicture) {
  std::vector<uint8_t> topDown = TwoPixelBmp(1);
  // A negative height marks top-down rows, and Load must refuse it just as it refuses a missing
  // file or plain text.
  topDown[25] = 0xFF, topDown[24] = 0xFF, topDown[23] = 0xFF, topDown[22] = 0xFF;  // height -1
  tree.Write("bmp/topdown.bmp", topDown);
  tree.Write("bmp/text.bmp", std::string("not a picture"));
  for (const char* name : {"missing.bmp", "topdown.bmp", "text.bmp"}) {
    SCOPED_TRACE(name);
    Picture p;
    // The 3×3 fill is the state a failed Load must leave intact, and the test checks both the size
    // and the corner pixel.
    ASSERT_TRUE(p.image->Create(3, 3));
    p.image->Fill(0xABCDEF, nullptr);
    EXPECT_EQ(p.Load(current + "\\bmp\\" + name, 0), 1);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(*p.image->PixelAddress(2, 2), 0xABCDEFu);
  }
}

}  // namespace
