// The window double's picture file: what it writes is the window image, as the engine's own BMP loader reads it.
#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

#include "engine/graphics/picture.h"
#include "support/scoped_files.h"
#include "support/temp_tree.h"

namespace {

TEST(HeadlessWindow, WriteBmpGivesTheWindowImageBackThroughTheLoader) {
  testsupport::TempTree tree;
  testsupport::ScopedFiles files{tree.Root().string()};
  plat::HeadlessWindow w;
  auto& image = w.MutableImage();
  for (int y = 0; y < plat::HeadlessWindow::kHeight; ++y) {
    for (int x = 0; x < plat::HeadlessWindow::kWidth; ++x) {
      // Each pixel mixes x and y into different bytes and is masked to 24 bits, so most pixels
      // differ and a swapped or shifted coordinate shows; for example x=1, y=0 gives (7 << 8) ^ 1
      // = 0x701.
      image[size_t(y) * plat::HeadlessWindow::kWidth + x] =
          (uint32_t(x * 7 + y) << 8 ^ uint32_t(y * 3) << 16 ^ uint32_t(x)) & 0xFFFFFF;
    }
  }
  ASSERT_TRUE(w.WriteBmp(tree.Path("frame.bmp").string()));
  // 54 header bytes plus 800 × 600 pixels at 3 bytes each, 1,440,054 in all; 800 × 3 = 2400 is a
  // multiple of 4, so rows carry no padding.
  EXPECT_EQ(tree.Read("frame.bmp").size(), 54u + 800u * 600u * 3u);

  Picture p;
  ASSERT_EQ(p.Load(files.files().CurrentDirectory() + "\\frame.bmp", 0), 0);
  ASSERT_EQ(p.Width(), 800);
  ASSERT_EQ(p.Height(), 600);
  // The four corners catch an image that is flipped or mirrored, and the two inner points catch a
  // wrong stride.
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {123, 456}, {400, 300}}) {
    EXPECT_EQ(*p.image->PixelAddress(x, y) & 0xFFFFFF, w.Pixel(x, y)) << x << "," << y;
  }
  // A folder that does not exist makes WriteBmp return false.
  EXPECT_FALSE(w.WriteBmp(tree.Path("missing/folder/frame.bmp").string()));
}

}  // namespace
