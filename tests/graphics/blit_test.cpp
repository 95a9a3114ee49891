// Exact results of the blits, their clipping and scaling, and the level operations, in both image forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/picture.h"
#include "picture_util.h"

namespace {

using pictest::At;
using pictest::Filled;
using pictest::kForms;
using pictest::WithPixels;

std::string Name(ImageForm f) { return f == ImageForm::Plain ? "plain" : "simd"; }

// ---- pictures and images ----

TEST(Picture, CreateRefusesEmptySizesAndKeepsKeyAndFlagsAcrossRecreation) {
  Picture p;
  EXPECT_FALSE(p.image->Create(0, 600));
  EXPECT_FALSE(p.image->Create(-5, 10));
  EXPECT_EQ(p.Width(), 0);
  p.image->SetColorKey(1, 2, 3);
  EXPECT_FALSE(p.CreateKeyed(0, 600));
  EXPECT_EQ(p.image->colorKey, 0x010203u);  // a failed CreateKeyed leaves the key

  p.image->SetFlags(Image::kDibSection);
  ASSERT_TRUE(p.image->Create(4, 3));
  ASSERT_TRUE(p.image->Create(7, 2));
  EXPECT_EQ(p.Width(), 7);
  EXPECT_EQ(p.Height(), 2);
  EXPECT_EQ(p.image->stride, 28);
  EXPECT_EQ(p.image->colorKey, 0x010203u);
  EXPECT_EQ(p.image->flags, Image::kDibSection);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(p, x, y), 0u);  // new pixels are zero
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p.image->pixels) % 8, 0u);

  EXPECT_TRUE(p.CreateKeyed(65536 + 3, 2));  // sizes are taken as 16-bit values
  EXPECT_EQ(p.Width(), 3);
  EXPECT_EQ(p.image->colorKey, 0x00FF00u);
}

// Pixel blocks from 128 KiB up (the screen's and smaller; from 16 KiB, a thumbnail's, under AddressSanitizer) are
// kept when freed and handed to the next picture of the size: whatever the last owner drew, in whatever way it went
// (deleted, re-created at another size, warmed ahead, zeroed ahead once kept, readied unzeroed for a decode's size),
// the new picture starts at zero.
TEST(Picture, PixelsOfAReusedBlockStartAtZero) {
  for (const auto& [kW, kH] : {std::pair{800, 600}, std::pair{300, 600}, std::pair{100, 75}}) {
    WarmPixelBlocks(kW, kH, 2);
    enum class Drop { Delete, Recreate };
    for (Drop drop : {Drop::Delete, Drop::Recreate, Drop::Delete}) {
      auto* dirty = new Picture();
      ASSERT_TRUE(dirty->CreateKeyed(kW, kH));
      dirty->FillRect(0, 0, kW, kH, 0xDEADBEEFu);
      if (drop == Drop::Delete) delete dirty;
      if (drop == Drop::Recreate) {
        ASSERT_TRUE(dirty->image->Create(kW / 2, kH / 2));
      }
      for (int i = 0; i < 3; ++i) {
        Picture fresh;
        ASSERT_TRUE(fresh.image->Create(kW, kH));
        for (int y = 0; y < kH; y += 7)
          for (int x = 0; x < kW; x += 13) ASSERT_EQ(At(fresh, x, y), 0u) << x << ", " << y;
        ASSERT_EQ(At(fresh, kW - 1, kH - 1), 0u);
        fresh.FillRect(0, 0, kW, kH, 0x12345678u);
      }
      if (drop == Drop::Recreate) delete dirty;
    }
    // Blocks left dirty, then zeroed ahead as the pool does: the pictures made on them, and after them, are zero.
    std::vector<std::unique_ptr<Picture>> pictures;
    for (int i = 0; i < 6; ++i) {
      pictures.push_back(Filled(ImageForm::Mmx, kW, kH, 0xDEADBEEFu));
    }
    pictures.clear();
    WarmPixelBlocks(kW, kH, 4);
    for (int i = 0; i < 6; ++i) {
      Picture fresh;
      ASSERT_TRUE(fresh.CreateKeyed(kW, kH));
      const std::vector<uint32_t> pixels = pictest::Pixels(fresh);
      ASSERT_EQ(std::count(pixels.begin(), pixels.end(), 0u), std::ptrdiff_t(pixels.size()))
          << kW << "x" << kH << " #" << i;
      pictures.push_back(Filled(ImageForm::Plain, kW, kH, 0x12345678u));  // keeps the block, then leaves it dirty
    }
    // Blocks readied for a decode's size, new ones among them, never zeroed: pictures made on them start at zero too.
    pictures.clear();
    KeepPixelBlocks(kW, kH, 10);
    for (int i = 0; i < 10; ++i) {
      auto fresh = std::make_unique<Picture>();
      ASSERT_TRUE(fresh->CreateKeyed(kW, kH));
      const std::vector<uint32_t> pixels = pictest::Pixels(*fresh);
      ASSERT_EQ(std::count(pixels.begin(), pixels.end(), 0u), std::ptrdiff_t(pixels.size()))
          << kW << "x" << kH << " readied #" << i;
      pictures.push_back(std::move(fresh));
    }
  }
}

// A keyed copy made in one pass is the new keyed picture with the whole source blitted keyed onto it: in either form,
// into memory a picture before it left dirty, for sources of the size (with the key, another key, the key in the
// alpha byte only), other sizes, no pixels and none at all.
TEST(Picture, AKeyedCopyIsANewKeyedPictureWithTheSourceBlittedOn) {
  constexpr int kW = 800, kH = 600;
  struct Case {
    const char* name;
    int w, h;
    uint32_t key;
    bool none;
  };
  const Case cases[] = {
      {"the size, green key", kW, kH, 0x00FF00u, false},
      {"the size, other key", kW, kH, 0x123456u, false},
      {"smaller", 640, 480, 0x00FF00u, false},
      {"wider", kW + 3, kH, 0x00FF00u, false},
      {"taller", kW, kH + 5, 0x00FF00u, false},
      {"narrower and taller", 300, kH + 1, 0x00FF00u, false},
      {"wider and shorter", kW + 9, 48, 0x123456u, false},
      {"one pixel", 1, 1, 0x00FF00u, false},
      {"no pixels", 0, 0, 0x00FF00u, false},
      {"no source", kW, kH, 0x00FF00u, true},
  };
  for (ImageForm sourceForm : kForms) {
    for (ImageForm form : kForms) {
      for (const Case& c : cases) {
        const std::string what = std::string(c.name) + ", " + Name(sourceForm) + " onto " + Name(form);
        std::unique_ptr<Picture> source;
        if (!c.none) {
          std::vector<uint32_t> pixels(size_t(c.w) * size_t(c.h));
          for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t v = uint32_t(i * 2654435761u);
            pixels[i] = v % 5 == 0 ? c.key : v % 7 == 0 ? c.key | 0xFF000000u : v;  // keys, and keys in alpha only
          }
          source = c.w > 0 ? WithPixels(sourceForm, c.w, c.h, pixels) : std::make_unique<Picture>(sourceForm);
          source->image->colorKey = c.key;
        }
        Picture expected(form);
        ASSERT_TRUE(expected.CreateKeyed(kW, kH)) << what;
        if (source) expected.BlitKeyed(source.get(), 0, 0, nullptr, nullptr, nullptr);
        auto dirty = Filled(form, kW, kH, 0xDEADBEEFu);
        dirty.reset();  // its block is kept for the copy below
        Picture copy(form);
        ASSERT_TRUE(copy.CreateKeyedCopy(kW, kH, source.get())) << what;
        EXPECT_EQ(copy.image->colorKey, 0x00FF00u) << what;
        ASSERT_EQ(pictest::Pixels(copy), pictest::Pixels(expected)) << what;
      }
    }
  }
}

// A picture of scattered colours with alphas 0, 255 and between; with `keys`, the green key and the key in the alpha
// byte only among them. A width of 0 gives a picture without pixels.
std::unique_ptr<Picture> Scrambled(ImageForm form, int w, int h, uint32_t seed, bool keys) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t v = uint32_t((i + seed) * 2654435761u);
    pixels[i] = keys && v % 5 == 0 ? 0x00FF00u : keys && v % 7 == 0 ? 0xFF00FF00u : v % 3 == 0 ? v | 0xFF000000u : v;
    if (v % 11 == 0) pixels[i] &= 0x00FFFFFFu;
  }
  return w > 0 ? WithPixels(form, w, h, pixels) : std::make_unique<Picture>(form);
}

// A keyed copy under an alpha overlay is the keyed copy with the whole overlay alpha-blitted over it, and the picture
// given as well gets the source's stage rectangle keyed onto what it held: in either form, for overlays of every alpha
// (none, partly, wholly opaque), a source with keys and keys in the alpha byte, and sources, overlays or pictures
// given as well of other sizes, with no pixels, or none at all.
TEST(Picture, AKeyedCopyUnderAnOverlayIsTheCopyWithTheOverlayAlphaBlittedOn) {
  constexpr int kH = 600;
  struct Case {
    const char* name;
    int sourceW, sourceH, overlayW, overlayH, alsoW, alsoH;  // an also of 0 x 0: none given
    bool noSource, noOverlay;
  };
  // 806 wide: each row ends in pixels that the eight-pixel loops leave to the narrower ones.
  for (const int kW : {800, 806}) {
    const Case cases[] = {
        {"all the size", kW, kH, kW, kH, kW, kH, false, false},
        {"all the size, no also", kW, kH, kW, kH, 0, 0, false, false},
        {"a smaller source", 640, 480, kW, kH, kW, kH, false, false},
        {"a larger source", kW + 24, kH + 8, kW, kH, kW + 16, kH + 4, false, false},
        {"a wider overlay", kW, kH, kW + 2, kH, kW, kH, false, false},
        {"a shorter overlay", kW, kH, kW, 48, kW, kH, false, false},
        {"a shorter also", kW, kH, kW, kH, kW, 300, false, false},
        {"a source without pixels", 0, 0, kW, kH, kW, kH, false, false},
        {"no source", kW, kH, kW, kH, kW, kH, true, false},
        {"no overlay", kW, kH, kW, kH, kW, kH, false, true},
    };
    for (ImageForm form : kForms) {
      for (const Case& c : cases) {
        const std::string what = std::string(c.name) + ", " + std::to_string(kW) + " wide, " + Name(form);
        std::unique_ptr<Picture> source, overlay, also, alsoExpected;
        if (!c.noSource) source = Scrambled(form, c.sourceW, c.sourceH, 1, true);
        if (!c.noOverlay) overlay = Scrambled(form, c.overlayW, c.overlayH, 7, false);
        if (c.alsoW > 0) {
          also = Scrambled(form, c.alsoW, c.alsoH, 3, false);
          alsoExpected = Scrambled(form, c.alsoW, c.alsoH, 3, false);
          BlitKeyedRect(alsoExpected.get(), 0, 0, source.get(), 0, 0, kW, kH);
        }
        Picture expected(form);
        ASSERT_TRUE(expected.CreateKeyedCopy(kW, kH, source.get())) << what;
        expected.BlitAlpha(overlay.get(), 0, 0, nullptr, nullptr, nullptr);
        Filled(form, kW, kH, 0xDEADBEEFu).reset();  // its block is kept for the copy below
        Picture copy(form);
        ASSERT_TRUE(copy.CreateKeyedCopyUnder(kW, kH, source.get(), overlay.get(), also.get())) << what;
        EXPECT_EQ(copy.image->colorKey, 0x00FF00u) << what;
        ASSERT_EQ(pictest::Pixels(copy), pictest::Pixels(expected)) << what;
        if (also) {
          ASSERT_EQ(pictest::Pixels(*also), pictest::Pixels(*alsoExpected)) << what << ": also";
        }
      }
    }
  }
}

// A layer blended over an area keyed back from the stage, in one pass, is the keyed copy followed by the blend: at
// every level and with weights that differ by channel, for areas inside all three pictures (rows whose ends the
// eight-pixel loops leave to the narrower ones included), and nothing is drawn, with false, for areas that are not.
TEST(Picture, ALayerBlendedOverAKeyedRestoreInOnePassIsTheRestoreThenTheBlend) {
  auto make = [](int w, int h, uint32_t seed, bool keys) { return Scrambled(ImageForm::Mmx, w, h, seed, keys); };
  struct Case {
    const char* name;
    int x, y;
    Rect from;
    bool drawn;
  };
  const Case cases[] = {
      {"the whole screen", 0, 0, {0, 0, 800, 600}, true},
      {"a part, elsewhere in the layer", 37, 101, {5, 3, 408, 214}, true},
      {"one pixel", 799, 599, {0, 0, 1, 1}, true},
      {"past the screen's right", 500, 0, {0, 0, 301, 600}, false},
      {"past the layer's bottom", 0, 0, {0, 100, 800, 601}, false},
      {"left of the screen", -1, 0, {0, 0, 10, 10}, false},
      {"empty", 0, 0, {10, 10, 10, 20}, false},
  };
  const uint32_t weights[][2] = {{0xFFFFFFu - 96 * 0x010101u, 96 * 0x010101u},
                                 {0xFFFFFFu - 0x010101u, 0x010101u},
                                 {0, 0xFFFFFFu},
                                 {0x102030u, 0xC0A080u}};
  const auto stage = make(800, 600, 1, true);
  const auto layer = make(800, 600, 7, false);
  for (const Case& c : cases) {
    for (const auto& [p, q] : weights) {
      const std::string what = std::string(c.name) + ", weights " + std::to_string(p) + "/" + std::to_string(q);
      const auto expected = make(800, 600, 3, false);
      const int w = c.from.right - c.from.left, h = c.from.bottom - c.from.top;
      if (c.drawn) {
        BlitKeyedRect(expected.get(), c.x, c.y, stage.get(), c.x, c.y, w, h);
        expected->BlitBlend(layer.get(), c.x, c.y, p, q, &c.from, nullptr, nullptr);
      }
      const auto screen = make(800, 600, 3, false);
      auto* simd = dynamic_cast<MmxImage*>(screen->image.get());
      ASSERT_NE(simd, nullptr);
      EXPECT_EQ(simd->KeyedCopyThenBlendInOnePass(stage.get(), layer.get(), c.x, c.y, c.from, p, q), c.drawn) << what;
      ASSERT_EQ(pictest::Pixels(*screen), pictest::Pixels(*expected)) << what;
    }
  }
}

// A picture made filled is the created picture with the fill over it: every pixel, in memory a picture before it left
// dirty, for the fill colour word too; sizes Create refuses are refused.
TEST(Picture, AFilledPictureIsACreatedOneWithTheFillOver) {
  struct Case {
    int w, h;
    uint32_t colour, fillColor;
  };
  const Case cases[] = {
      {800, 600, 0x80102030u, 0}, {800, 600, 0u, 0},      {800, 600, 0xFFFFFFFFu, 0x00445566u},
      {300, 7, 0x00FF00u, 0},     {1, 1, 0xFFFFFFFFu, 0}, {0, 600, 0x11u, 0},
      {800, -1, 0x11u, 0},
  };
  for (ImageForm form : kForms) {
    for (const Case& c : cases) {
      const std::string what =
          std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.colour) + ", " + Name(form);
      Picture expected(form);
      expected.image->fillColor = c.fillColor;
      const bool made = expected.image->Create(c.w, c.h);
      if (made) expected.image->Fill(c.colour, nullptr);
      if (c.w > 0 && c.h > 0) Filled(form, c.w, c.h, 0xDEADBEEFu).reset();  // its block is kept for the one below
      Picture filled(form);
      filled.image->fillColor = c.fillColor;
      ASSERT_EQ(filled.image->CreateFilled(c.w, c.h, c.colour), made) << what;
      EXPECT_EQ(filled.Width(), expected.Width()) << what;
      EXPECT_EQ(filled.Height(), expected.Height()) << what;
      ASSERT_EQ(pictest::Pixels(filled), pictest::Pixels(expected)) << what;
    }
  }
}

TEST(Picture, PixelAddressIsNullOutsideTheImage) {
  auto p = Filled(ImageForm::Plain, 5, 4, 0);
  EXPECT_EQ(p->image->PixelAddress(5, 0), nullptr);
  EXPECT_EQ(p->image->PixelAddress(-1, 0), nullptr);
  EXPECT_EQ(p->image->PixelAddress(0, 4), nullptr);
  EXPECT_EQ(p->image->PixelAddress(4, 3), p->image->pixels + 19);
  Picture empty;
  EXPECT_EQ(empty.image->PixelAddress(0, 0), nullptr);
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.image->Fill(0, nullptr), 1);
}

TEST(Picture, FillClipsToTheImageAndStoresTheWholeWord) {
  auto p = Filled(ImageForm::Plain, 4, 3, 0x11111111);
  p->image->Fill(0xFFFFFFFF, nullptr);  // -1 is the fill colour, 0
  EXPECT_EQ(At(*p, 3, 2), 0u);
  EXPECT_TRUE(p->FillRect(2, -1, 10, 2, 0xAB123456));
  const uint32_t want[3][4] = {{0, 0, 0xAB123456, 0xAB123456}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*p, x, y), want[y][x]) << x << "," << y;
  Rect inverted{3, 2, 1, 0};
  EXPECT_EQ(p->image->Fill(7, &inverted), 0);
  EXPECT_EQ(At(*p, 2, 1), 0u);
}

// ---- clipping ----

struct ClipCase {
  const char* what;
  int srcW, srcH;  // source picture
  Rect srcRect;    // given rectangle (left = -999: none)
  int x, y;
  Size dstSize;  // cx = -999: none
  int result;
  Rect wantSrc, wantDst;
  int dstW = 800, dstH = 600;
};

TEST(ClipBlit, ClipsTheDestinationAndRefusesSourcesOutsideTheirPicture) {
  const Rect none{-999, 0, 0, 0};
  const Size unscaled{-999, 0};
  const ClipCase cases[] = {
      {"whole picture", 800, 600, none, 0, 0, unscaled, 0, {0, 0, 800, 600}, {0, 0, 800, 600}},
      {"source one past the right", 800, 600, {0, 0, 801, 600}, 0, 0, unscaled, 2, {}, {}, 900, 600},
      {"negative source left", 800, 600, {-1, 0, 10, 10}, 0, 0, unscaled, 2, {}, {}},
      {"negative source top", 800, 600, {0, -3, 10, 10}, 5, 5, unscaled, 2, {}, {}},
      {"left clip", 800, 600, none, -10, 0, unscaled, 0, {10, 0, 800, 600}, {0, 0, 790, 600}},
      {"right clip", 800, 600, {0, 0, 20, 5}, 790, 0, unscaled, 0, {0, 0, 10, 5}, {790, 0, 800, 5}},
      {"top and bottom clip", 30, 30, {0, 0, 30, 30}, 0, -7, unscaled, 0, {0, 7, 30, 30}, {0, 0, 30, 23}},
      {"bottom clip", 30, 700, {0, 0, 30, 700}, 3, 10, unscaled, 0, {0, 0, 30, 590}, {3, 10, 33, 600}},
      {"wholly left", 30, 30, none, -30, 0, unscaled, 1, {}, {}},
      {"wholly below", 30, 30, none, 0, 600, unscaled, 1, {}, {}},
      {"empty source", 30, 30, {5, 5, 5, 9}, 0, 0, unscaled, 1, {}, {}},
      {"equal size is unscaled", 30, 30, none, 1, 2, {30, 30}, 0, {0, 0, 30, 30}, {1, 2, 31, 32}},
      {"scaled to width 0", 30, 30, none, 0, 0, {0, 30}, 1, {}, {}},
      {"scaled to height 0", 30, 30, none, 0, 0, {60, 0}, 1, {}, {}},
      {"scaled, clipped left", 100, 10, none, -3, 0, {50, 10}, 0, {6, 0, 100, 10}, {0, 0, 47, 10}},
      {"scaled, clipped right", 100, 10, none, 780, 0, {200, 20}, 0, {0, 0, 100, 10}, {780, 0, 800, 20}},
      {"scaled source outside", 100, 10, {0, 0, 101, 10}, 0, 0, {50, 5}, 2, {}, {}},
      // 20 x 10 - 25 is an exact multiple of 25: the clip advances 175 / 25 + 1 = 8 columns.
      {"scaled, clipped left at an exact multiple", 10, 1, none, -20, 0, {25, 1}, 0, {8, 0, 10, 1}, {0, 0, 5, 1}},
  };
  for (ImageForm form : kForms) {
    for (const ClipCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + Name(form));
      auto dst = Filled(form, c.dstW, c.dstH, 0);
      auto src = Filled(form, c.srcW, c.srcH, 0);
      const Rect* sr = c.srcRect.left == -999 ? nullptr : &c.srcRect;
      const Size* ds = c.dstSize.cx == -999 ? nullptr : &c.dstSize;
      ASSERT_EQ(dst->image->ClipBlit(src.get(), c.x, c.y, sr, ds, nullptr), c.result);
      if (c.result != 0) continue;
      const Image& i = *dst->image;
      EXPECT_EQ(std::vector<int>({i.srcRect.left, i.srcRect.top, i.srcRect.right, i.srcRect.bottom}),
                std::vector<int>({c.wantSrc.left, c.wantSrc.top, c.wantSrc.right, c.wantSrc.bottom}));
      EXPECT_EQ(std::vector<int>({i.dstRect.left, i.dstRect.top, i.dstRect.right, i.dstRect.bottom}),
                std::vector<int>({c.wantDst.left, c.wantDst.top, c.wantDst.right, c.wantDst.bottom}));
    }
  }
}

TEST(ClipBlit, AClipRectangleIsClampedInTheCallersStorage) {
  auto dst = Filled(ImageForm::Plain, 800, 600, 0);
  auto src = Filled(ImageForm::Plain, 10, 10, 0x123456);
  Rect clip{-50, 20, 900, 650};
  dst->image->BlitCopy(src.get(), 0, 15, nullptr, nullptr, &clip);
  EXPECT_EQ(clip.left, 0);
  EXPECT_EQ(clip.top, 20);
  EXPECT_EQ(clip.right, 800);
  EXPECT_EQ(clip.bottom, 600);
  EXPECT_EQ(At(*dst, 0, 19), 0u);  // above the clip
  EXPECT_EQ(At(*dst, 0, 20), 0x123456u);
  // The clamp comes first, also when there turns out to be nothing to draw.
  Picture empty;
  for (Picture* nothing : {static_cast<Picture*>(nullptr), &empty}) {
    Rect wide{-5, -5, 1000, 1000};
    dst->image->BlitKeyed(nothing, 0, 0, nullptr, nullptr, &wide);
    EXPECT_EQ(std::vector<int>({wide.left, wide.top, wide.right, wide.bottom}), std::vector<int>({0, 0, 800, 600}));
  }
}

TEST(ClipBlit, MissingOrEmptyPicturesDrawNothing) {
  for (ImageForm form : kForms) {
    auto dst = Filled(form, 4, 4, 0x55);
    Picture empty(form);
    dst->image->BlitCopy(nullptr, 0, 0, nullptr, nullptr, nullptr);
    dst->image->BlitAlpha(&empty, 0, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(CopyRect(nullptr, 0, 0, dst.get(), 0, 0, 4, 4));
    EXPECT_TRUE(BlendRect(dst.get(), 0, 0, 4, 4, nullptr, 0, 0, 0, 4, 4, 100));
    EXPECT_TRUE(dst->CopyThenBlend(nullptr, 0, 0, &empty, 0, 0, 4, 4, 100));
    empty.image->BlitKeyed(dst.get(), 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(At(*dst, 3, 3), 0x55u);
    EXPECT_EQ(empty.Width(), 0);
  }
}

// ---- per-pixel operations ----

TEST(Blit, KeyedSkipsOnlyTheWholeKeyWord) {
  for (ImageForm form : kForms) {
    SCOPED_TRACE(Name(form));
    // Widths 1, 2, 3, 5 and 7 walk every group size of the vector loop.
    for (int w : {1, 2, 3, 5, 7}) {
      std::vector<uint32_t> px;
      for (int i = 0; i < w; ++i) px.push_back(i % 2 ? 0x0000FF00u : 0x0100FF00u);
      auto src = WithPixels(form, w, 1, px);
      auto dst = Filled(form, w, 1, 0x00ABCDEF);
      EXPECT_TRUE(CopyRect(dst.get(), 0, 0, src.get(), 0, 0, w, 1));
      for (int i = 0; i < w; ++i) EXPECT_EQ(At(*dst, i, 0), i % 2 ? 0x00ABCDEFu : 0x0100FF00u) << i;
    }
    auto green = Filled(form, 6, 6, 0x00FF00);
    auto dst = Filled(form, 6, 6, 0x777777);
    dst->image->BlitKeyed(green.get(), 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(pictest::Pixels(*dst), pictest::Pixels(*Filled(form, 6, 6, 0x777777)));
    green->image->SetColorKey(0, 0, 0);
    dst->image->BlitKeyed(green.get(), 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(At(*dst, 5, 5), 0x00FF00u);
  }
}

TEST(Blit, CopyMovesAllThirtyTwoBits) {
  for (ImageForm form : kForms) {
    auto src = WithPixels(form, 3, 1, {0xFF00FF00, 0x12345678, 0});
    auto dst = Filled(form, 3, 1, 0x99);
    dst->image->BlitCopy(src.get(), 0, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(pictest::Pixels(*dst), std::vector<uint32_t>({0xFF00FF00, 0x12345678, 0})) << Name(form);
  }
}

// White over black, and 200 over 100, through every level range of the three level operations.
TEST(LevelOperations, BlendRectAndCopyThenBlendAtEveryLevelRange) {
  struct Case {
    int level;
    uint32_t whiteOverBlack, c200Over100;
  };
  const Case cases[] = {
      {0, 0x000000, 0x646464},     {1, 0x000000, 0x636363},           {128, 0x7F7F7F, 0x959595},
      {254, 0xFDFDFD, 0xC6C6C6},   {255, 0xFEFEFE, 0xC7C7C7},         {256, 0xFFFFFF, 0xC8C8C8},
      {65536, 0x000000, 0x646464}, {65535 + 300, 0xFFFFFF, 0xC8C8C8},
  };
  for (ImageForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(form) + " level " + std::to_string(c.level));
      auto white = Filled(form, 3, 2, 0xFFFFFF);
      auto black = Filled(form, 3, 2, 0);
      EXPECT_TRUE(BlendRect(black.get(), 0, 0, 3, 2, white.get(), 0, 0, 0, 3, 2, c.level));
      EXPECT_EQ(At(*black, 2, 1), c.whiteOverBlack);

      auto s = Filled(form, 3, 2, 0x80C8C8C8);  // the source's alpha byte plays no part, and ends 0
      auto d = Filled(form, 3, 2, 0xFF646464);
      BlendRect(d.get(), 0, 0, 3, 2, s.get(), 0, 0, 0, 3, 2, c.level);
      uint32_t want = c.c200Over100;
      if (uint16_t(c.level) == 0) want |= 0xFF000000u;    // untouched
      if (uint16_t(c.level) >= 256) want |= 0x80000000u;  // keyed copy of the whole word
      EXPECT_EQ(At(*d, 1, 1), want);

      // CopyThenBlend: base copied first, then the other blended over it; nothing at level 0.
      auto base = Filled(form, 3, 2, 0x646464);
      auto shown = Filled(form, 3, 2, 0x123456);
      EXPECT_TRUE(shown->CopyThenBlend(base.get(), 0, 0, s.get(), 0, 0, 3, 2, c.level, 99));
      uint32_t wantShown = uint16_t(c.level) == 0 ? 0x123456u : want & 0x80FFFFFFu;
      EXPECT_EQ(At(*shown, 0, 0), wantShown);
    }
  }
}

TEST(LevelOperations, BlendRectScalesToTheDestinationSize) {
  for (ImageForm form : kForms) {
    auto src = WithPixels(form, 2, 1, {0xFFFFFF, 0x000000});
    auto dst = Filled(form, 4, 2, 0);
    BlendRect(dst.get(), 0, 0, 4, 2, src.get(), 0, 0, 0, 2, 1, 128);
    EXPECT_EQ(pictest::Row(*dst, 1), std::vector<uint32_t>({0x7F7F7F, 0x7F7F7F, 0x7F7F7F, 0})) << Name(form);
    // At 256 the keyed copy is unscaled.
    auto dst2 = Filled(form, 4, 2, 0x010101);
    BlendRect(dst2.get(), 0, 0, 4, 2, src.get(), 0, 0, 0, 2, 1, 256);
    EXPECT_EQ(pictest::Row(*dst2, 0), std::vector<uint32_t>({0xFFFFFF, 0, 0x010101, 0x010101}));
    EXPECT_EQ(At(*dst2, 0, 1), 0x010101u);
  }
}

TEST(LevelOperations, BlendRectFadedWeighsBySourceAlpha) {
  struct Case {
    uint32_t alpha;
    int level;
    uint32_t want;  // 200 over 100
  };
  const Case cases[] = {
      {255, 128, 0x959595},  // source weight 128, destination weight 127: 100 + 49
      {0, 128, 0x636363},    // transparent still multiplies D by 255/256
      {128, 128, 0x7C7C7C},  // weights 64 and 191: 50 + 74
      {255, 1, 0x636363},    // weights 1 and 254: 0 + 99
      {0, 255, 0xC8C8C8},    // 255 is already the keyed copy, alpha ignored
      {77, 0, 0x646464},
  };
  for (ImageForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(form) + " alpha " + std::to_string(c.alpha) + " level " + std::to_string(c.level));
      auto s = Filled(form, 5, 1, c.alpha << 24 | 0xC8C8C8);
      auto d = Filled(form, 5, 1, 0x646464);
      EXPECT_TRUE(BlendRectFaded(d.get(), 0, 0, s.get(), 0, 0, 5, 1, c.level));
      uint32_t want = c.want;
      if (c.level >= 255) want |= c.alpha << 24;
      for (int x = 0; x < 5; ++x) EXPECT_EQ(At(*d, x, 0), want) << x;
    }
  }
}

TEST(Blit, AlphaBlitDiffersBetweenTheFormsExactlyAsDocumented) {
  struct Case {
    uint32_t alpha;
    uint32_t plain, simd;  // colour 200 over 100
  };
  const Case cases[] = {
      {0, 0x646464, 0x646464},
      {255, 0xC8C8C8, 0xC8C8C8},
      {128, 0x959595, 0x969696},
      {1, 0x636363, 0x636363},
  };
  for (const Case& c : cases) {
    for (ImageForm form : kForms) {
      SCOPED_TRACE(Name(form) + " alpha " + std::to_string(c.alpha));
      auto s = Filled(form, 7, 2, c.alpha << 24 | 0xC8C8C8);
      auto d = Filled(form, 7, 2, 0xEE646464);
      EXPECT_TRUE(BlitAlphaRect(d.get(), 0, 0, s.get(), 0, 0, 7, 2));
      uint32_t want = form == ImageForm::Plain ? c.plain : c.simd;
      for (int x = 0; x < 7; ++x) EXPECT_EQ(At(*d, x, 1), want) << x;
    }
  }
}

TEST(Blit, BlendWritesAlphaZeroWhateverTheWeightsTopByte) {
  for (ImageForm form : kForms) {
    auto s = Filled(form, 5, 1, 0xFF102030);
    auto d = Filled(form, 5, 1, 0xFF405060);
    d->image->BlitBlend(s.get(), 0, 0, 0xFF808080, 0xFF404040, nullptr, nullptr, nullptr);
    // red 0x10*0x40/256 + 0x40*0x80/256 = 4 + 32; green 8 + 40; blue 12 + 48
    EXPECT_EQ(At(*d, 4, 0), 0x0024303Cu) << Name(form);
  }
}

// ---- scaling ----

TEST(Blit, ScaledBlitsStepThroughTheSource) {
  for (ImageForm form : kForms) {
    SCOPED_TRACE(Name(form));
    std::vector<uint32_t> px;
    for (uint32_t i = 0; i < 100; ++i) px.push_back(i);
    auto src = WithPixels(form, 100, 1, px);
    auto wide = Filled(form, 200, 1, 0xFFFFFFFF);
    Size twice{200, 1};
    wide->image->BlitCopy(src.get(), 0, 0, nullptr, &twice, nullptr);
    EXPECT_EQ(At(*wide, 0, 0), 0u);
    EXPECT_EQ(At(*wide, 1, 0), 0u);
    EXPECT_EQ(At(*wide, 2, 0), 0u);
    EXPECT_EQ(At(*wide, 3, 0), 1u);
    EXPECT_EQ(At(*wide, 199, 0), 99u);

    auto half = Filled(form, 50, 1, 0xFFFFFFFF);
    Size halved{50, 1};
    half->image->BlitCopy(src.get(), 0, 0, nullptr, &halved, nullptr);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(At(*half, i, 0), uint32_t(2 * i)) << i;
  }
}

// The leading clip advances the source by error / dst + 1, which is one column more than the stepping would reach
// when n x src is an exact multiple of dst above dst; everywhere else it lands where the stepping does.
bool ClipOvershoots(int n, int src, int dst) { return n > 0 && n * src > dst && (n * src) % dst == 0; }

// A scaled blit clipped on any side draws exactly the pixels of the unclipped blit that fall inside.
TEST(Blit, ClippedScaledBlitsMatchTheUnclippedOnes) {
  for (ImageForm form : kForms) {
    for (int srcW : {1, 3, 7, 10, 13}) {
      for (int dstW : {1, 2, 5, 9, 21, 26}) {
        std::vector<uint32_t> px;
        for (int i = 0; i < srcW * srcW; ++i) px.push_back(0x01000000u * uint32_t(i) + 0x010203u);
        auto src = WithPixels(form, srcW, srcW, px);
        auto whole = Filled(form, 40, 40, 0x11);
        Size size{dstW, dstW};
        whole->image->BlitBlend(src.get(), 10, 10, 0x404040, 0xC0C0C0, nullptr, &size, nullptr);
        for (int shift : {-9, -4, -1, 1, 3, 8}) {
          SCOPED_TRACE(Name(form) + " " + std::to_string(srcW) + "->" + std::to_string(dstW) + " shift " +
                       std::to_string(shift));
          auto part = Filled(form, 6, 6, 0x11);
          // Place the picture so that the 6x6 window sees the blit from every side.
          const int ox = 10 + shift, oy = 10 - shift;
          if (ClipOvershoots(ox - 10, srcW, dstW) || ClipOvershoots(oy - 10, srcW, dstW)) continue;
          part->image->BlitBlend(src.get(), 10 - ox, 10 - oy, 0x404040, 0xC0C0C0, nullptr, &size, nullptr);
          for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
              uint32_t want =
                  (ox + x < 40 && oy + y < 40 && ox + x >= 0 && oy + y >= 0) ? At(*whole, ox + x, oy + y) : 0x11u;
              ASSERT_EQ(At(*part, x, y), want) << x << "," << y;
            }
        }
      }
    }
  }
}

// ---- copies within one picture ----

TEST(Blit, OverlappingCopiesWithinOnePictureFollowEachFormsOrder) {
  const std::vector<uint32_t> row = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  struct Case {
    int width, shift;
    std::vector<uint32_t> plain, simd;
  };
  const Case cases[] = {
      // Shifted right by one: the plain loop repeats the first pixel; the vector loop reads groups of four whole.
      {8, 1, {10, 10, 10, 10, 10, 10, 10, 10, 10, 19}, {10, 10, 11, 12, 13, 13, 15, 16, 17, 19}},
      // Width 7: one pixel, then two, then four.
      {7, 2, {10, 11, 10, 11, 10, 11, 10, 11, 10, 19}, {10, 11, 10, 11, 10, 11, 10, 15, 16, 19}},
      // Shifted left: no pixel is read after it was written; both forms agree.
      {7, -2, {12, 13, 14, 15, 16, 17, 18, 17, 18, 19}, {12, 13, 14, 15, 16, 17, 18, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    for (ImageForm form : kForms) {
      SCOPED_TRACE(Name(form) + " width " + std::to_string(c.width) + " shift " + std::to_string(c.shift));
      auto p = WithPixels(form, 10, 1, row);
      const int sx = c.shift > 0 ? 0 : -c.shift;
      const int dx = c.shift > 0 ? c.shift : 0;
      Rect r{sx, 0, sx + c.width, 1};
      p->image->BlitCopy(p.get(), dx, 0, &r, nullptr, nullptr);
      EXPECT_EQ(pictest::Row(*p, 0), form == ImageForm::Plain ? c.plain : c.simd);
      auto k = WithPixels(form, 10, 1, row);
      k->image->BlitKeyed(k.get(), dx, 0, &r, nullptr, nullptr);
      EXPECT_EQ(pictest::Row(*k, 0), form == ImageForm::Plain ? c.plain : c.simd) << "keyed";
    }
  }
}

TEST(Blit, CopiesDownwardWithinOnePictureRepeatRowsInBothForms) {
  for (ImageForm form : kForms) {
    auto p = WithPixels(form, 2, 4, {1, 1, 2, 2, 3, 3, 4, 4});
    Rect r{0, 0, 2, 3};
    p->image->BlitCopy(p.get(), 0, 1, &r, nullptr, nullptr);
    EXPECT_EQ(pictest::Pixels(*p), std::vector<uint32_t>({1, 1, 1, 1, 1, 1, 1, 1})) << Name(form);
  }
}

}  // namespace
