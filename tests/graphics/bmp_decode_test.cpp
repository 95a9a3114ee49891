// BMP decoding: agreement with ImageMagick's own decode on files of every supported depth, and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include "engine/graphics/picture.h"
#include "support/bmp_bytes.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using bmptest::BmpSpec;
using bmptest::MakeBmp;

// -1: the file was refused before decoding; otherwise DecodeBitmap's result.
int Decode(Picture& p, const std::vector<uint8_t>& file) {
  BitmapHandle block = p.image->ReadBitmapBytes(file);
  if (!block) return -1;
  return p.image->DecodeBitmap(std::move(block), 0);
}

uint32_t Pixel(Picture& p, int x, int y) { return *p.image->PixelAddress(x, y); }

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's decode of a file, as R, G, B, A bytes per pixel, top row first.
std::vector<uint8_t> Reference(const fs::path& bmp, const fs::path& raw) {
  std::string cmd = "convert '" + bmp.string() + "' -depth 8 rgba:'" + raw.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadFile(raw);
}

void WriteRandomPpm(const fs::path& path, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int i = 0; i < w * h * 3; ++i) out.put(char(rng() & 0xFF));
}

struct MagickCase {
  const char* options;
  uint16_t bitCount;
};

TEST(BmpDecode, AgreesWithImageMagickOnEveryPaletteAndTrueColourDepth) {
  const MagickCase cases[] = {
      {"-type TrueColor", 24},
      {"-colors 200 -type Palette", 8},
      {"-colors 16 -type Palette", 4},
      {"-colors 2 -type Palette", 1},
  };
  // Widths that leave every kind of row padding: 3 (24-bit rows of 12 bytes), 9 (4-bit rows of 8), 33 (1-bit rows
  // of 8), 13 and 1.
  const int sizes[][2] = {{13, 7}, {3, 3}, {9, 4}, {33, 5}, {1, 2}};
  testsupport::TempTree dir;
  std::set<uint16_t> seenDepths;
  uint32_t seed = 1;
  for (const MagickCase& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(c.options) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      WriteRandomPpm(dir.Path("in.ppm"), size[0], size[1], seed++);
      fs::path bmp = dir.Path("out.bmp");
      std::string cmd = "convert '" + (dir.Path("in.ppm")).string() + "' " + c.options + " -compress none BMP3:'" +
                        bmp.string() + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      std::vector<uint8_t> file = ReadFile(bmp);
      ASSERT_GE(file.size(), 54u);
      // ImageMagick picks the depth from the colours it found: few pixels may give a smaller one.
      const uint16_t bitCount = uint16_t(file[28] | file[29] << 8);
      ASSERT_LE(bitCount, c.bitCount);
      seenDepths.insert(bitCount);
      std::vector<uint8_t> ref = Reference(bmp, dir.Path("ref.raw"));
      ASSERT_EQ(ref.size(), size_t(size[0] * size[1] * 4));

      for (ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
        Picture p(form);
        ASSERT_EQ(Decode(p, file), 1);
        ASSERT_EQ(p.Width(), size[0]);
        ASSERT_EQ(p.Height(), size[1]);
        EXPECT_EQ(p.image->bitDepth, bitCount);
        for (int y = 0; y < size[1]; ++y) {
          for (int x = 0; x < size[0]; ++x) {
            const uint8_t* r = &ref[(y * size[0] + x) * 4];
            uint32_t want = uint32_t(r[0]) << 16 | uint32_t(r[1]) << 8 | r[2];
            ASSERT_EQ(Pixel(p, x, y), want) << "at " << x << "," << y;
          }
        }
      }
    }
  }
  EXPECT_EQ(seenDepths, std::set<uint16_t>({1, 4, 8, 24}));
}

// 16- and 32-bit files made here with random words (padding filled with junk), decoded by both.
TEST(BmpDecode, AgreesWithImageMagickOnHandMade16And32BitFiles) {
  testsupport::TempTree dir;
  std::mt19937 rng(7);
  for (uint16_t bits : {uint16_t(16), uint16_t(32)}) {
    for (int w : {1, 3, 6, 11}) {
      const int h = 4;
      SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(w));
      BmpSpec spec;
      spec.width = w;
      spec.height = h;
      spec.bitCount = bits;
      const size_t rowBytes = (bits * w + 31) / 32 * 4;
      for (size_t i = 0; i < rowBytes * h; ++i) spec.rows.push_back(uint8_t(rng()));
      std::vector<uint8_t> file = MakeBmp(spec);
      std::ofstream(dir.Path("hand.bmp"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), file.size());
      std::vector<uint8_t> ref = Reference(dir.Path("hand.bmp"), dir.Path("ref.raw"));
      ASSERT_EQ(ref.size(), size_t(w * h * 4));

      Picture p;
      ASSERT_EQ(Decode(p, file), 1);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint8_t* r = &ref[(y * w + x) * 4];
          uint32_t got = Pixel(p, x, y);
          if (bits == 32) {
            uint32_t want = uint32_t(r[3]) << 24 | uint32_t(r[0]) << 16 | uint32_t(r[1]) << 8 | r[2];
            ASSERT_EQ(got, want) << "at " << x << "," << y;
          } else {
            // ImageMagick widens 5 bits by replication; ours keeps the low three bits 0. Compare the 5-bit values.
            for (int c = 0; c < 3; ++c) {
              uint32_t ours = (got >> (16 - 8 * c)) & 0xFF;
              ASSERT_EQ(ours & 7, 0u);
              ASSERT_EQ(ours >> 3, uint32_t(std::lround(r[c] * 31.0 / 255.0))) << "channel " << c;
            }
            ASSERT_EQ(got >> 24, 0u);
          }
        }
      }
    }
  }
}

std::vector<uint8_t> Table(std::initializer_list<uint32_t> colours) {
  std::vector<uint8_t> t;
  for (uint32_t c : colours) bmptest::Put(t, c, 4);
  return t;
}

TEST(BmpDecode, RowsRunBottomUpWithPaddingSkipped) {
  // 24-bit, 3 wide: 9 pixel bytes and 3 of padding per row, the padding filled with junk.
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
  Picture p;
  ASSERT_EQ(Decode(p, MakeBmp(s)), 1);
  EXPECT_EQ(Pixel(p, 0, 1), 0x030201u);  // first stored row is the bottom one
  EXPECT_EQ(Pixel(p, 2, 1), 0x090807u);
  EXPECT_EQ(Pixel(p, 0, 0), 0x0D0C0Bu);
  EXPECT_EQ(Pixel(p, 2, 0), 0x131211u);
}

TEST(BmpDecode, PaletteDepthsIndexTheTableMostSignificantBitsFirst) {
  BmpSpec one;
  one.width = 33;
  one.height = 1;
  one.bitCount = 1;
  one.table = Table({0x000000, 0xFFFFFF});
  one.rows = {0x80, 0x00, 0x00, 0x00, 0x80, 0xAA, 0xAA, 0xAA};  // 8-byte rows: pixels 0 and 32 set, junk after
  Picture p1;
  ASSERT_EQ(Decode(p1, MakeBmp(one)), 1);
  EXPECT_EQ(Pixel(p1, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(p1, 1, 0), 0u);
  EXPECT_EQ(Pixel(p1, 31, 0), 0u);
  EXPECT_EQ(Pixel(p1, 32, 0), 0xFFFFFFu);

  BmpSpec four;
  four.width = 9;
  four.height = 1;
  four.bitCount = 4;
  four.coloursUsed = 16;
  std::vector<uint8_t> t;
  for (uint32_t i = 0; i < 16; ++i) bmptest::Put(t, 0xAB000000u | i * 0x010101u, 4);  // reserved byte ignored
  four.table = t;
  four.rows = {0x12, 0x34, 0x56, 0x78, 0x9F, 0xEE, 0xEE, 0xEE};
  Picture p4;
  ASSERT_EQ(Decode(p4, MakeBmp(four)), 1);
  const uint32_t want[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(p4, x, 0), want[x] * 0x010101u) << x;
}

TEST(BmpDecode, EightBitFileWithSixteenColoursKeepsRowsAfterTheFullTableRoom) {
  BmpSpec s;
  s.width = 3;
  s.height = 1;
  s.bitCount = 8;
  s.coloursUsed = 16;
  std::vector<uint8_t> t;
  for (uint32_t i = 0; i < 16; ++i) bmptest::Put(t, 0x100000u * i + 0x42, 4);
  s.table = t;
  s.rows = {3, 200, 15, 0};
  Picture p;
  ASSERT_EQ(Decode(p, MakeBmp(s)), 1);
  EXPECT_EQ(Pixel(p, 0, 0), 0x300042u);
  EXPECT_EQ(Pixel(p, 1, 0), 0u);  // entries 16-255 are black
  EXPECT_EQ(Pixel(p, 2, 0), 0xF00042u);
}

TEST(BmpDecode, SixteenBitWordsAreFiveFiveFiveWhateverTheMasks) {
  for (uint32_t compression : {0u, 3u}) {
    BmpSpec s;
    s.width = 3;
    s.height = 1;
    s.bitCount = 16;
    s.compression = compression;
    if (compression == 3) s.table = Table({0xF800, 0x07E0, 0x001F});  // 5-6-5 masks, skipped
    s.rows = {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x7C, 0, 0};
    Picture p;
    ASSERT_EQ(Decode(p, MakeBmp(s)), 1);
    EXPECT_EQ(Pixel(p, 0, 0), 0xF8F8F8u);
    EXPECT_EQ(Pixel(p, 1, 0), 0u);
    EXPECT_EQ(Pixel(p, 2, 0), 0xF80000u | 0xF8u);  // 0x7C1F: red 31, green 0, blue 31
  }
}

TEST(BmpDecode, ThirtyTwoBitKeepsTheFourthByteAsAlpha) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 32;
  s.rows = {0x10, 0x20, 0x30, 0x80};
  Picture p;
  ASSERT_EQ(Decode(p, MakeBmp(s)), 1);
  EXPECT_EQ(Pixel(p, 0, 0), 0x80302010u);
  EXPECT_EQ(p.image->bitDepth, 32u);
}

TEST(BmpDecode, UnsupportedDepthFailsAfterResizing) {
  for (uint16_t bits : {uint16_t(2), uint16_t(0), uint16_t(3), uint16_t(48)}) {
    BmpSpec s;
    s.width = 7;
    s.height = 3;
    s.bitCount = bits;
    s.rows.assign((bits * 7 + 31) / 32 * 4 * 3, 0x55);
    Picture p;
    ASSERT_TRUE(p.image->Create(4, 4));
    EXPECT_EQ(Decode(p, MakeBmp(s)), 0) << bits;
    EXPECT_EQ(p.Width(), 7);
    EXPECT_EQ(p.Height(), 3);
  }
}

// Pictures from 128 KiB up take the pixel blocks of pictures freed before them, and a decode that writes every row
// takes one without zeroing it: whatever the block's last owner drew, a decode gives exactly the file's pixels, and
// one that fails after resizing leaves a black picture.
TEST(BmpDecode, DecodingIntoAKeptBlockShowsNothingOfItsLastOwner) {
  constexpr int kW = 251, kH = 149;  // a size of this test's own
  struct Case {
    uint16_t bitCount;
    int result;
  };
  for (const Case c : {Case{32, 1}, Case{24, 1}, Case{2, 0}, Case{32, 1}}) {
    for (int i = 0; i < 2; ++i) {
      auto* last = new Picture();
      ASSERT_TRUE(last->image->Create(kW, kH));
      last->image->Fill(0xDEADBEEFu, nullptr);
      delete last;
    }
    BmpSpec s;
    s.width = kW;
    s.height = kH;
    s.bitCount = c.bitCount;
    const size_t rowBytes = (size_t(c.bitCount) * kW + 31) / 32 * 4;
    for (size_t i = 0; i < rowBytes * kH; ++i) s.rows.push_back(uint8_t(i * 13 + i / 251));
    const std::vector<uint8_t> file = MakeBmp(s);
    for (bool inPlace : {false, true}) {
      Picture p;
      if (inPlace) {
        EXPECT_EQ(p.image->DecodeBitmapBytes(file), c.result == 1) << c.bitCount;
      } else {
        EXPECT_EQ(Decode(p, file), c.result) << c.bitCount;
      }
      ASSERT_EQ(p.Width(), kW);
      for (int y = 0; y < kH; ++y) {
        const uint8_t* row = s.rows.data() + rowBytes * size_t(kH - 1 - y);
        for (int x = 0; x < kW; ++x) {
          uint32_t want = 0;
          if (c.bitCount == 32)
            want = row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | uint32_t(row[4 * x + 3]) << 24;
          if (c.bitCount == 24) want = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
          ASSERT_EQ(Pixel(p, x, y), want) << c.bitCount << " at " << x << ", " << y << (inPlace ? " in place" : "");
        }
      }
    }
  }
}

TEST(BmpDecode, AnotherSizeRecreatesTheImageKeepingKeyAndFlags) {
  BmpSpec s;
  s.width = 5;
  s.height = 2;
  s.rows.assign(16 * 2, 0x7F);
  Picture p;
  ASSERT_TRUE(p.image->Create(8, 8));
  p.image->SetColorKey(1, 2, 3);
  p.image->SetFlags(Image::kDibSection);
  ASSERT_EQ(Decode(p, MakeBmp(s)), 1);
  EXPECT_EQ(p.Width(), 5);
  EXPECT_EQ(p.Height(), 2);
  EXPECT_EQ(p.image->colorKey, 0x010203u);
  EXPECT_EQ(p.image->flags, Image::kDibSection);
  EXPECT_EQ(Pixel(p, 4, 1), 0x7F7F7Fu);
}

TEST(BmpDecode, ZeroSizedFileLoadsAsAnEmptyPicture) {
  BmpSpec s;
  s.width = 0;
  s.height = 5;
  Picture p;
  ASSERT_TRUE(p.image->Create(4, 4));
  EXPECT_EQ(Decode(p, MakeBmp(s)), 1);
  EXPECT_EQ(p.Width(), 0);
  EXPECT_EQ(p.image->PixelAddress(0, 0), nullptr);
}

// Files whose headers lie: refused before anything is decoded, and the picture keeps what it had.
TEST(BmpDecode, LyingHeadersAreRefusedAndLeaveThePicture) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  auto with = [](auto change) {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.rows.assign(16, 0x11);
    change(s);
    return MakeBmp(s);
  };
  std::vector<uint8_t> notBm = with([](BmpSpec&) {});
  notBm[1] = 'N';
  const Case cases[] = {
      {"empty file", {}},
      {"not BM", notBm},
      {"top-down rows", with([](BmpSpec& s) { s.height = -2; })},
      {"negative width", with([](BmpSpec& s) { s.width = -2; })},
      {"rows that overflow 32 bits", with([](BmpSpec& s) { s.width = 0x40000000, s.height = 0x40000000; })},
      {"rows past any address space", with([](BmpSpec& s) { s.width = 0x7FFFFFFF, s.height = 0x7FFFFFFF; })},
      {"huge bit count", with([](BmpSpec& s) { s.bitCount = 0xFFFF, s.width = 0x7FFFFFFF, s.height = 64; })},
  };
  for (const Case& c : cases) {
    Picture p;
    ASSERT_TRUE(p.image->Create(3, 3));
    p.image->Fill(0x123456, nullptr);
    p.image->bitDepth = 32;  // an overlay drawn with the alpha blit must not turn invisible after a refused file
    EXPECT_EQ(Decode(p, c.file), -1) << c.what;
    EXPECT_EQ(p.Width(), 3) << c.what;
    EXPECT_EQ(Pixel(p, 2, 2), 0x123456u) << c.what;
    EXPECT_EQ(p.image->bitDepth, 32u) << c.what;
  }
}

// Files shorter than they claim: what is missing reads as zero, nothing past the bytes is read (ASan watches).
TEST(BmpDecode, ShortFilesReadZerosWhereTheyEnd) {
  BmpSpec s;
  s.width = 4;
  s.height = 4;
  for (int i = 0; i < 48; ++i) s.rows.push_back(uint8_t(0x40 + i));
  std::vector<uint8_t> whole = MakeBmp(s);

  std::vector<uint8_t> cut(whole.begin(), whole.begin() + 54 + 13);  // the bottom row and one byte more
  Picture p;
  ASSERT_EQ(Decode(p, cut), 1);
  EXPECT_EQ(Pixel(p, 0, 3), 0x424140u);
  EXPECT_EQ(Pixel(p, 0, 2), 0x00004Cu);
  EXPECT_EQ(Pixel(p, 3, 0), 0u);

  // A colour count far past the file: the table read stops at the file's end, the rows are read as usual.
  BmpSpec big = s;
  big.coloursUsed = 0x40000000;
  Picture q;
  ASSERT_EQ(Decode(q, MakeBmp(big)), 1);
  Picture r;
  ASSERT_EQ(Decode(r, whole), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(q, x, y), Pixel(r, x, y));

  // A pixel offset past the end: a black picture, loaded.
  BmpSpec far = s;
  far.pixelOffset = 1 << 20;
  std::vector<uint8_t> farFile = MakeBmp(far);
  farFile.resize(54);
  Picture f;
  ASSERT_EQ(Decode(f, farFile), 1);
  EXPECT_EQ(Pixel(f, 1, 1), 0u);

  // Only the two letters and a few bytes: every missing header field is 0, so a 0 bit count is refused.
  std::vector<uint8_t> stub = {'B', 'M', 1, 2, 3};
  Picture g;
  EXPECT_EQ(Decode(g, stub), 0);
}

// Decoding a file where it lies gives what the block made from it gives: the same result, size, depth and pixels,
// and a refused file leaves the picture as the block path leaves it. The cases are the well-formed files decoded in
// place and the odd ones that must go through the block (a short table, rows elsewhere, a cut file).
TEST(BmpDecode, DecodingInPlaceMatchesTheBlock) {
  auto rows = [](size_t n, uint8_t seed) {
    std::vector<uint8_t> r(n);
    for (size_t i = 0; i < n; ++i) r[i] = uint8_t(seed + i * 37 + i / 7);
    return r;
  };
  auto table = [](size_t entries) {
    std::vector<uint8_t> t(entries * 4);
    for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(0x80 + i * 13);
    return t;
  };
  auto spec = [&](int32_t w, int32_t h, uint16_t bits, size_t rowBytes, size_t tableEntries) {
    BmpSpec s;
    s.width = w, s.height = h, s.bitCount = bits;
    s.table = table(tableEntries);
    s.rows = rows(rowBytes * size_t(h), uint8_t(bits));
    return s;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"24-bit", MakeBmp(spec(5, 3, 24, 16, 0))});
  cases.push_back({"32-bit", MakeBmp(spec(3, 4, 32, 12, 0))});
  cases.push_back({"8-bit, full table", MakeBmp(spec(6, 3, 8, 8, 256))});
  cases.push_back({"4-bit, full table", MakeBmp(spec(7, 2, 4, 4, 16))});
  cases.push_back({"1-bit, full table", MakeBmp(spec(33, 2, 1, 8, 2))});
  BmpSpec masks = spec(3, 3, 16, 8, 3);
  masks.compression = 3;
  cases.push_back({"16-bit with masks", MakeBmp(masks)});
  cases.push_back({"16-bit, no masks", MakeBmp(spec(3, 3, 16, 8, 0))});
  // Sixteen colours named, the full room written: entries past the sixteenth read as zero, not as the file's.
  BmpSpec named = spec(6, 3, 8, 8, 256);
  named.coloursUsed = 16;
  cases.push_back({"8-bit, 16 colours named", MakeBmp(named)});
  BmpSpec shortTable = spec(6, 3, 8, 8, 16);
  shortTable.coloursUsed = 16;
  cases.push_back({"8-bit, rows after a short table", MakeBmp(shortTable)});
  BmpSpec many = spec(4, 4, 24, 12, 0);
  many.coloursUsed = 0x40000000;
  cases.push_back({"colour count past the file", MakeBmp(many)});
  BmpSpec gap = spec(4, 2, 24, 12, 0);
  gap.pixelOffset = 70;
  cases.push_back({"rows after a gap", MakeBmp(gap)});
  std::vector<uint8_t> early = MakeBmp(spec(4, 2, 24, 12, 0));
  early[10] = 50;  // the rows start inside the info header
  cases.push_back({"rows overlapping the header", early});
  std::vector<uint8_t> cut = MakeBmp(spec(4, 4, 24, 12, 0));
  cut.resize(cut.size() - 1);
  cases.push_back({"one byte short", cut});
  std::vector<uint8_t> longer = MakeBmp(spec(4, 4, 24, 12, 0));
  longer.resize(longer.size() + 9, 0xEE);
  cases.push_back({"bytes after the rows", longer});
  cases.push_back({"2-bit depth", MakeBmp(spec(5, 2, 2, 4, 4))});
  cases.push_back({"no width", MakeBmp(spec(0, 2, 24, 0, 0))});
  cases.push_back({"header only", std::vector<uint8_t>(early.begin(), early.begin() + 54)});
  cases.push_back({"two letters", {'B', 'M'}});
  BmpSpec topDown = spec(2, 2, 24, 8, 0);
  topDown.height = -2;
  cases.push_back({"top-down", MakeBmp(topDown)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture viaBlock, inPlace;
    for (Picture* p : {&viaBlock, &inPlace}) {
      ASSERT_TRUE(p->image->Create(3, 3));
      p->image->Fill(0x123456, nullptr);
      p->image->bitDepth = 7;
    }
    const int blockResult = Decode(viaBlock, c.file);
    EXPECT_EQ(inPlace.image->DecodeBitmapBytes(c.file), blockResult == 1);
    ASSERT_EQ(inPlace.Width(), viaBlock.Width());
    ASSERT_EQ(inPlace.Height(), viaBlock.Height());
    EXPECT_EQ(inPlace.image->bitDepth, viaBlock.image->bitDepth);
    for (int y = 0; y < viaBlock.Height(); ++y)
      for (int x = 0; x < viaBlock.Width(); ++x)
        ASSERT_EQ(Pixel(inPlace, x, y), Pixel(viaBlock, x, y)) << x << "," << y;
  }
}

}  // namespace

namespace {

int RunTool(const std::string& args, const fs::path& errFile) {
  // The shell records the exit code, so the test needs no process headers.
  const fs::path codeFile = errFile.string() + ".code";
  std::string cmd = std::string(MV_TOOL_PATH) + " decode-bmp " + args + " 2>'" + errFile.string() + "'; echo $? >'" +
                    codeFile.string() + "'";
  std::system(cmd.c_str());
  std::vector<uint8_t> code = ReadFile(codeFile);
  return code.empty() ? -1 : std::atoi(std::string(code.begin(), code.end()).c_str());
}

TEST(DecodeBmpTool, WritesThePictureAsPamWithTheStoredAlpha) {
  testsupport::TempTree dir;
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 32;
  s.rows = {1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0xFF, 10, 11, 12, 1, 13, 14, 15, 2, 16, 17, 18, 3};
  std::vector<uint8_t> file = MakeBmp(s);
  std::ofstream(dir.Path("in.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  ASSERT_EQ(
      RunTool("'" + (dir.Path("in.bmp")).string() + "' '" + (dir.Path("out.pam")).string() + "'", dir.Path("err")), 0);
  std::vector<uint8_t> pam = ReadFile(dir.Path("out.pam"));
  const std::string header = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  ASSERT_EQ(pam.size(), header.size() + 24);
  EXPECT_EQ(std::string(pam.begin(), pam.begin() + long(header.size())), header);
  // Top row first (the second stored row), R G B A.
  const std::vector<uint8_t> want = {12, 11, 10, 1,    15, 14, 13, 2, 18, 17, 16, 3,
                                     3,  2,  1,  0x80, 6,  5,  4,  0, 9,  8,  7,  0xFF};
  EXPECT_EQ(std::vector<uint8_t>(pam.begin() + long(header.size()), pam.end()), want);
  // ImageMagick reads the same picture from our PAM.
  std::vector<uint8_t> ref = Reference(dir.Path("out.pam"), dir.Path("ref.raw"));
  EXPECT_EQ(ref, want);
}

TEST(DecodeBmpTool, RefusedFilesSayWhyAndExitOne) {
  testsupport::TempTree dir;
  BmpSpec topDown;
  topDown.width = 2;
  topDown.height = -2;
  topDown.rows.assign(16, 0);
  BmpSpec twoBit = topDown;
  twoBit.height = 2;
  twoBit.bitCount = 2;
  const struct {
    std::vector<uint8_t> file;
    const char* reason;
  } cases[] = {{{'P', '6'}, "does not begin with \"BM\""},
               {MakeBmp(topDown), "top-down"},
               {MakeBmp(twoBit), "unsupported bit count 2"}};
  for (const auto& c : cases) {
    std::ofstream(dir.Path("bad.bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    EXPECT_EQ(
        RunTool("'" + (dir.Path("bad.bmp")).string() + "' '" + (dir.Path("bad.pam")).string() + "'", dir.Path("err")),
        1);
    std::vector<uint8_t> err = ReadFile(dir.Path("err"));
    EXPECT_NE(std::string(err.begin(), err.end()).find(c.reason), std::string::npos) << c.reason;
    EXPECT_FALSE(fs::exists(dir.Path("bad.pam")));
  }
}

}  // namespace
