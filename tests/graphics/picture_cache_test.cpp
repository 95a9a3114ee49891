// The picture cache: predictions decoded on a pool, handed to loads only while their file is unchanged, dropped when
// their reader stops naming them, and never more pixels held than the byte bound.
#include "engine/graphics/picture_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/resource/pack_builder.h"
#include "support/bmp_bytes.h"
#include "support/scoped_files.h"
#include "support/temp_tree.h"

namespace {

using Reader = PictureCache::Reader;

// A 24-bit picture of `width` x 2 whose first pixel's blue byte is `blue`.
std::vector<uint8_t> Bmp(uint8_t blue, int width = 2) {
  bmptest::BmpSpec s;
  s.width = width;
  s.height = 2;
  const size_t rowBytes = (size_t(width) * 3 + 3) / 4 * 4;
  s.rows.assign(rowBytes * 2, 0x40);
  s.rows[rowBytes] = blue;  // the stored rows run bottom up: the top row comes second
  return bmptest::MakeBmp(s);
}

uint32_t FirstPixel(Image& image) { return image.pixels != nullptr ? *image.PixelAddress(0, 0) : 0xDEADu; }

class PictureCacheTest : public ::testing::Test {
 public:
  // Nothing the shared cache still decodes may outlive this test's files.
  void TearDown() override { PictureCache::Shared().Clear(); }

  testsupport::TempTree tree;
  testsupport::ScopedFiles files{tree.Root().string()};
  std::string current = files.files().CurrentDirectory();
  res::WorkerPool pool{2};

  std::string Path(const std::string& name) const { return current + "\\bmp\\" + name; }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) { tree.Write("bmp/" + name, bytes); }
};

TEST_F(PictureCacheTest, PredictionsThatNoLoadTakesAreDroppedWhenNoLongerNamed) {
  PictureCache cache(PictureCache::kDefaultBound, pool);
  for (const char* n : {"a.bmp", "b.bmp", "c.bmp"}) Put(n, Bmp(0x11));
  const std::vector<std::string> first = {Path("a.bmp"), Path("b.bmp")};
  cache.Predict(Reader::Script, first);
  cache.WaitIdle();
  EXPECT_TRUE(cache.Holds(Path("a.bmp")));
  EXPECT_TRUE(cache.Holds(Path("b.bmp")));
  PlainImage taken;
  ASSERT_TRUE(cache.Take(Path("b.bmp"), taken));

  // The script moved on: a is no longer ahead and was never loaded; b was loaded and stays for a later load.
  const std::vector<std::string> second = {Path("c.bmp")};
  cache.Predict(Reader::Script, second);
  cache.WaitIdle();
  EXPECT_FALSE(cache.Holds(Path("a.bmp")));
  EXPECT_TRUE(cache.Holds(Path("b.bmp")));
  EXPECT_TRUE(cache.Holds(Path("c.bmp")));
  EXPECT_EQ(cache.HeldBytes(), 2u * 2 * 2 * 4);

  // Another reader's set leaves the script's alone.
  cache.Predict(Reader::Screens, {});
  EXPECT_TRUE(cache.Holds(Path("c.bmp")));
  cache.Predict(Reader::Script, {});
  EXPECT_FALSE(cache.Holds(Path("c.bmp")));
  EXPECT_EQ(cache.Entries(), 1u);
}

TEST_F(PictureCacheTest, AFileReplacedAfterItsPredictionLoadsWithItsNewBytes) {
  auto pack = BuildPackArchive({{"packed.bmp", Bmp(0x21), 0x200}});
  ASSERT_TRUE(pack);
  const struct {
    const char* what;
    std::function<void(PictureCacheTest&)> replace;
    std::string path;
  } cases[] = {
      {"rewritten in place, same size",
       [](PictureCacheTest& t) {
         std::this_thread::sleep_for(std::chrono::milliseconds(30));  // past the file system's clock step
         t.Put("p.bmp", Bmp(0x99));
       },
       "p.bmp"},
      {"renamed over, same size",
       [](PictureCacheTest& t) {
         t.tree.Write("new.bmp", Bmp(0x99));
         std::filesystem::rename(t.tree.Path("new.bmp"), t.tree.Path("bmp/p.bmp"));
       },
       "p.bmp"},
      {"rewritten longer", [](PictureCacheTest& t) { t.Put("p.bmp", Bmp(0x99, 3)); }, "p.bmp"},
      {"a loose file now stands before the archive's entry",
       [](PictureCacheTest& t) { t.Put("packed.bmp", Bmp(0x99)); }, "packed.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tree.Path("bmp"));
    tree.Write("bmp.dat", *pack);
    Put("p.bmp", Bmp(0x21));
    // The same file unchanged is handed out, byte for byte what a load reads.
    {
      PictureCache cache(PictureCache::kDefaultBound, pool);
      const std::vector<std::string> named = {Path(c.path)};
      cache.Predict(Reader::Script, named);
      cache.WaitIdle();
      PlainImage fromCache, fromFile;
      ASSERT_TRUE(cache.Take(Path(c.path), fromCache));
      ASSERT_EQ(fromFile.Load(Path(c.path), 0), 0);
      ASSERT_EQ(fromCache.Width(), fromFile.Width());
      EXPECT_EQ(std::memcmp(fromCache.pixels, fromFile.pixels, size_t(fromFile.Width()) * fromFile.Height() * 4), 0);
      EXPECT_EQ(fromCache.bitDepth, 24u);
    }
    PictureCache cache(PictureCache::kDefaultBound, pool);
    const std::vector<std::string> named = {Path(c.path)};
    cache.Predict(Reader::Script, named);
    cache.WaitIdle();
    ASSERT_TRUE(cache.Holds(Path(c.path)));
    c.replace(*this);
    PlainImage image;
    EXPECT_FALSE(cache.Take(Path(c.path), image));
    EXPECT_FALSE(cache.Holds(Path(c.path)));
    ASSERT_EQ(image.Load(Path(c.path), 0), 0);
    EXPECT_EQ(FirstPixel(image), 0x404099u);
  }
}

// A take of a large picture is copied in bands over the pool; every row must land where a load puts it, also into
// an image that held another picture of another size.
TEST_F(PictureCacheTest, LargePicturesTakenMatchTheirLoadsRowForRow) {
  const struct { int width, height; } sizes[] = {{800, 600}, {640, 240}, {333, 397}, {3, 1}};
  PictureCache cache(PictureCache::kDefaultBound, pool);
  PlainImage fromCache;
  fromCache.Allocate(17, 5, true);
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    bmptest::BmpSpec spec;
    spec.width = size.width;
    spec.height = size.height;
    const size_t rowBytes = (size_t(size.width) * 3 + 3) / 4 * 4;
    spec.rows.resize(rowBytes * size_t(size.height));
    for (size_t i = 0; i < spec.rows.size(); ++i) spec.rows[i] = uint8_t(i * 7 + i / rowBytes * 13);
    const std::string name = "big" + std::to_string(size.width) + ".bmp";
    Put(name, bmptest::MakeBmp(spec));
    const std::vector<std::string> named = {Path(name)};
    cache.Predict(Reader::Screens, named);
    cache.WaitIdle();
    ASSERT_TRUE(cache.Take(Path(name), fromCache));
    PlainImage fromFile;
    ASSERT_EQ(fromFile.Load(Path(name), 0), 0);
    ASSERT_EQ(fromCache.Width(), size.width);
    ASSERT_EQ(fromCache.Height(), size.height);
    for (int y = 0; y < size.height; ++y) {
      ASSERT_EQ(std::memcmp(fromCache.PixelAddress(0, y), fromFile.PixelAddress(0, y), size_t(size.width) * 4), 0)
          << "row " << y;
    }
  }
}

TEST_F(PictureCacheTest, TheProgramsLoadsTakeWhatWasPredictedForThem) {
  Put("shared.bmp", Bmp(0x31));
  PictureCache& cache = PictureCache::Shared();
  const std::vector<std::string> named = {"bmp\\shared.bmp"};  // a relative path: below the current directory
  cache.Predict(Reader::Screens, named);
  cache.WaitIdle();
  ASSERT_TRUE(cache.Holds(Path("shared.bmp")));
  Picture p;
  ASSERT_EQ(p.Load(Path("shared.bmp"), 0), 0);
  EXPECT_EQ(FirstPixel(*p.image), 0x404031u);
  // Taken: a new set of the same reader no longer drops it.
  cache.Predict(Reader::Screens, {});
  EXPECT_TRUE(cache.Holds(Path("shared.bmp")));
  cache.Clear();
  EXPECT_EQ(cache.Entries(), 0u);
}

TEST_F(PictureCacheTest, TheByteBoundHoldsWhileTwoHundredPicturesAreDecoded) {
  // 200 pictures of 64 x 2 (512 bytes of pixels each), a bound that holds 20 of them.
  constexpr size_t kPictureBytes = 64 * 2 * 4;
  PictureCache cache(20 * kPictureBytes, pool);
  std::vector<std::string> named;
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%03d.bmp", i);
    Put(name, Bmp(uint8_t(i), 64));
    named.push_back(Path(name));
  }
  cache.Predict(Reader::Script, named);
  size_t most = 0;
  for (int i = 0; i < 2000 && cache.Entries() > 0; ++i) most = std::max(most, cache.HeldBytes());
  cache.WaitIdle();
  most = std::max(most, cache.HeldBytes());
  EXPECT_LE(most, cache.ByteBound());
  EXPECT_EQ(cache.HeldBytes(), 20 * kPictureBytes);
  // The nearest are kept, the farthest gave way.
  EXPECT_TRUE(cache.Holds(named.front()));
  EXPECT_FALSE(cache.Holds(named.back()));
  // Loads make room for the next ones: a taken picture gives way before any prediction does.
  PlainImage image;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(cache.Take(named[size_t(i)], image)) << i;
  const std::vector<std::string> next(named.begin() + 20, named.begin() + 40);
  cache.Predict(Reader::Script, next);
  cache.WaitIdle();
  EXPECT_LE(cache.HeldBytes(), cache.ByteBound());
  for (const std::string& path : next) EXPECT_TRUE(cache.Holds(path)) << path;
}

TEST_F(PictureCacheTest, FilesThatCannotBeReadAreLeftToTheLoad) {
  Put("bad.bmp", std::vector<uint8_t>{'X', 'Y', 0, 0});
  Put("two-bit.bmp", [] {
    bmptest::BmpSpec s;
    s.bitCount = 2;
    s.rows = {0, 0, 0, 0};
    return bmptest::MakeBmp(s);
  }());
  PictureCache cache(PictureCache::kDefaultBound, pool);
  const std::vector<std::string> named = {Path("missing.bmp"), Path("bad.bmp"), Path("two-bit.bmp")};
  cache.Predict(Reader::Script, named);
  cache.WaitIdle();
  EXPECT_EQ(cache.HeldBytes(), 0u);
  for (const std::string& path : named) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(cache.Holds(path));
    PlainImage image;
    EXPECT_FALSE(cache.Take(path, image));
    EXPECT_EQ(image.pixels, nullptr);
  }
}

TEST_F(PictureCacheTest, AWorkerReadingPictureAfterPictureGivesEachItsOwnPixels) {
  // One worker reads every file into the memory of the one before: a file cut short after a larger one (the rest of
  // which must not show through), smaller ones, larger again.
  struct Case {
    const char* name;
    int width, height;  // 0: 64 x 64, the file cut in half
  };
  const Case cases[] = {{"wide.bmp", 300, 40}, {"cut.bmp", 0, 0}, {"small.bmp", 3, 2},
                        {"mid.bmp", 77, 9},    {"one.bmp", 1, 1}, {"wider.bmp", 400, 50}};
  res::WorkerPool one(1);
  PictureCache cache(PictureCache::kDefaultBound, one);
  std::vector<std::string> named;
  std::vector<std::vector<uint8_t>> bytes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    bmptest::BmpSpec s;
    s.width = cases[i].width != 0 ? cases[i].width : 64;
    s.height = cases[i].height != 0 ? cases[i].height : 64;
    const size_t rowBytes = (size_t(s.width) * 3 + 3) / 4 * 4;
    for (size_t b = 0; b < rowBytes * size_t(s.height); ++b) s.rows.push_back(uint8_t(b * 13 + i * 71));
    std::vector<uint8_t> file = bmptest::MakeBmp(s);
    if (cases[i].width == 0) file.resize(file.size() / 2);
    Put(cases[i].name, file);
    named.push_back(Path(cases[i].name));
    bytes.push_back(std::move(file));
  }
  cache.Predict(Reader::Script, named);
  cache.WaitIdle();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    PlainImage taken, direct;
    const bool decoded = direct.DecodeBitmapBytes(bytes[i]);
    ASSERT_EQ(cache.Take(named[i], taken), decoded);
    if (!decoded) continue;
    ASSERT_EQ(taken.Width(), direct.Width());
    ASSERT_EQ(taken.Height(), direct.Height());
    EXPECT_EQ(std::memcmp(taken.pixels, direct.pixels, size_t(direct.Width()) * size_t(direct.Height()) * 4), 0);
  }
}

}  // namespace
