// The plain and the SIMD image forms give the same bytes over many random pictures, rectangles and levels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/cpu_features.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/row_check.h"
#include "engine/graphics/thumbnail.h"
#include "picture_util.h"

namespace {

using pictest::Pixels;

struct Rng {
  std::mt19937 gen;
  int In(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
  bool Chance(int percent) { return In(0, 99) < percent; }
  uint32_t Word() { return uint32_t(gen()); }
};

// Random pixels with the values the operations treat specially: the key, and alpha 0 and 255.
void Scribble(Picture& p, Rng& rng) {
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < p.Width(); ++x) {
      uint32_t v = rng.Word();
      switch (rng.In(0, 5)) {
        case 0:
          v = 0x0000FF00;
          break;
        case 1:
          v &= 0x00FFFFFF;
          break;
        case 2:
          v |= 0xFF000000;
          break;
        default:
          break;
      }
      *p.image->PixelAddress(x, y) = v;
    }
  }
}

// A plain-form picture of a random size up to maxW x maxH with random pixels.
std::unique_ptr<Picture> RandomPicture(Rng& rng, int maxW, int maxH) {
  auto p = std::make_unique<Picture>(ImageForm::Plain);
  p->image->Create(rng.In(1, maxW), rng.In(1, maxH));
  Scribble(*p, rng);
  return p;
}

// Pictures of the given forms with one random size up to maxW x maxH and the same random pixels.
std::vector<std::unique_ptr<Picture>> RandomTwins(Rng& rng, int maxW, int maxH,
                                                  std::initializer_list<ImageForm> forms) {
  const int w = rng.In(1, maxW), h = rng.In(1, maxH);
  std::vector<std::unique_ptr<Picture>> out;
  for (ImageForm form : forms) {
    out.push_back(std::make_unique<Picture>(form));
    out.back()->image->Create(w, h);
  }
  Scribble(*out[0], rng);
  for (size_t i = 1; i < out.size(); ++i) {
    std::copy(out[0]->image->pixels, out[0]->image->pixels + w * h, out[i]->image->pixels);
    out[i]->image->colorKey = out[0]->image->colorKey;
  }
  return out;
}

int Level(Rng& rng) {
  const int special[] = {0, 1, 2, 127, 128, 129, 254, 255, 256, 257, 511, 65535, 65536, 65791};
  return rng.Chance(60) ? special[rng.In(0, 13)] : rng.In(0, 70000);
}

uint32_t Weight(Rng& rng) {
  int l = rng.In(0, 255);
  return rng.Chance(70) ? uint32_t(l) * 0x010101u : rng.Word();
}

struct Op {
  const char* name;
  bool selfSafe;  // the two forms agree on a blit of a picture into itself
  std::function<void(Picture& dst, Picture* src, Rng& rng)> run;
};

// Draws one random call's arguments from the generator; both forms replay the same generator state.
struct Args {
  int x, y;
  Rect srcRect;
  bool hasSrcRect;
  Size size;
  bool hasSize;
  Rect clip;
  bool hasClip;
  int sx, sy, w, h, dw, dh, level;
  uint32_t p, q;

  static Args Draw(Rng& rng, const Picture& src) {
    Args a{};
    const int sw = std::max(src.Width(), 1), sh = std::max(src.Height(), 1);
    a.x = rng.In(-30, 60);
    a.y = rng.In(-30, 60);
    a.sx = rng.Chance(85) ? rng.In(0, sw - 1) : rng.In(-5, sw + 5);
    a.sy = rng.Chance(85) ? rng.In(0, sh - 1) : rng.In(-5, sh + 5);
    a.w = rng.Chance(85) ? rng.In(0, sw - std::clamp(a.sx, 0, sw - 1)) : rng.In(-3, 50);
    a.h = rng.Chance(85) ? rng.In(0, sh - std::clamp(a.sy, 0, sh - 1)) : rng.In(-3, 50);
    a.hasSrcRect = rng.Chance(80);
    a.srcRect = Rect{a.sx, a.sy, a.sx + a.w, a.sy + a.h};
    a.hasSize = rng.Chance(40);
    a.dw = rng.In(-2, 70);
    a.dh = rng.In(-2, 70);
    a.size = Size{a.dw, a.dh};
    a.hasClip = rng.Chance(30);
    a.clip = Rect{rng.In(-10, 30), rng.In(-10, 30), rng.In(-10, 60), rng.In(-10, 60)};
    a.level = Level(rng);
    a.p = Weight(rng);
    a.q = Weight(rng);
    return a;
  }
  const Rect* SrcRect() const { return hasSrcRect ? &srcRect : nullptr; }
  const Size* DstSize() const { return hasSize ? &size : nullptr; }
  Rect* Clip() { return hasClip ? &clip : nullptr; }
};

const std::vector<Op>& Ops() {
  static const std::vector<Op> ops = {
      {"BlitKeyed", false,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         d.image->BlitKeyed(s, a.x, a.y, a.SrcRect(), a.DstSize(), a.Clip());
       }},
      {"BlitCopy", false,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         d.image->BlitCopy(s, a.x, a.y, a.SrcRect(), a.DstSize(), a.Clip());
       }},
      {"BlitBlend", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         d.image->BlitBlend(s, a.x, a.y, a.p, a.q, a.SrcRect(), a.DstSize(), a.Clip());
       }},
      {"BlitAlphaFaded", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         d.image->BlitAlphaFaded(s, a.x, a.y, a.p, a.q, a.SrcRect(), a.DstSize(), a.Clip());
       }},
      {"CopyThenBlend", false,
       [](Picture& d, Picture* s, Rng& r) {
         // A base of its own (the one-pass cross-fade) or the source itself (two passes).
         Args a = Args::Draw(r, *s);
         Picture base(ImageForm::Plain);
         base.image->Create(s->Width() + r.In(-1, 1), s->Height() + r.In(-1, 1));
         Scribble(base, r);
         d.CopyThenBlend(r.Chance(80) ? &base : s, a.x, a.y, s, a.sx, a.sy, a.w, a.h, a.level);
       }},
      {"BlendRect", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         BlendRect(&d, a.x, a.y, a.dw, a.dh, s, 0, a.sx, a.sy, a.w, a.h, a.level % 256 == 0 ? 128 : a.level % 256);
       }},
      {"BlendRectFaded", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         BlendRectFaded(&d, a.x, a.y, s, a.sx, a.sy, a.w, a.h, a.level % 255 == 0 ? 77 : a.level % 255);
       }},
      {"AddAlpha", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         PixelBlender().AddAlpha(&d, a.x, a.y, s, a.sx, a.sy, a.w, a.h, a.level);
       }},
      {"AddAlphaScaled", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         PixelBlender().AddAlphaScaled(&d, a.x, a.y, a.dw, a.dh, s, a.sx, a.sy, a.w, a.h, a.level);
       }},
      {"MultiplyAlpha", true,
       [](Picture& d, Picture* s, Rng& r) {
         Args a = Args::Draw(r, *s);
         PixelBlender().MultiplyAlpha(&d, a.x, a.y, s, a.sx, a.sy, a.w, a.h, a.level);
       }},
  };
  return ops;
}

TEST(BlitDifferential, PlainAndSimdFormsGiveIdenticalBytes) {
  Rng rng{std::mt19937(20261214)};
  for (const Op& op : Ops()) {
    for (int iteration = 0; iteration < 400; ++iteration) {
      SCOPED_TRACE(std::string(op.name) + " iteration " + std::to_string(iteration));
      const bool self = op.selfSafe && rng.Chance(25);
      auto src = RandomPicture(rng, 37, 23);
      auto dst = RandomTwins(rng, 41, 29, {ImageForm::Plain, ImageForm::Mmx});
      Picture &plain = *dst[0], &simd = *dst[1];

      Rng replay = rng;
      op.run(plain, self ? &plain : src.get(), rng);
      op.run(simd, self ? &simd : src.get(), replay);
      ASSERT_EQ(Pixels(plain), Pixels(simd));
    }
  }
}

// The AVX2 loops (eight pixels a step) give the bytes of the SSE2 loops, the alpha blit included, and with it those
// of the plain form; rows are long enough for several wide steps and their four- and one-pixel tails.
TEST(BlitDifferential, WideVectorLoopsGiveTheBaselineBytes) {
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  struct Restore {
    ~Restore() { cpu::DisableAvx2(false); }
  } restore;
  std::vector<Op> ops = Ops();
  ops.push_back({"BlitAlpha", true, [](Picture& d, Picture* s, Rng& r) {
                   Args a = Args::Draw(r, *s);
                   d.image->BlitAlpha(s, a.x, a.y, a.SrcRect(), a.DstSize(), a.Clip());
                 }});
  Rng rng{std::mt19937(8)};
  for (const Op& op : ops) {
    for (int iteration = 0; iteration < 300; ++iteration) {
      SCOPED_TRACE(std::string(op.name) + " iteration " + std::to_string(iteration));
      const bool self = op.selfSafe && rng.Chance(25);
      auto src = RandomPicture(rng, 90, 23);
      auto pictures = RandomTwins(rng, 90, 29, {ImageForm::Plain, ImageForm::Mmx, ImageForm::Mmx});
      const Rng start = rng;
      for (int i = 0; i < 3; ++i) {
        cpu::DisableAvx2(i == 2);
        Rng replay = start;
        op.run(*pictures[i], self ? pictures[i].get() : src.get(), replay);
        rng = replay;
      }
      cpu::DisableAvx2(false);
      ASSERT_EQ(Pixels(*pictures[1]), Pixels(*pictures[2])) << "AVX2 against SSE2";
      if (std::string(op.name) != "BlitAlpha") {
        ASSERT_EQ(Pixels(*pictures[0]), Pixels(*pictures[1])) << "plain";
      }
    }
  }
}

// Scaled rows at sizes far past the random ones: column tables whose quotients reach the exactness bounds (sums near
// 2^24, destination widths up to 2^16 - 1, sums just short of a multiple of the width), squeezed and stretched, whole
// and clipped at either side.
TEST(BlitDifferential, WideScaledRowsGiveTheBaselineBytes) {
  struct Case {
    int srcW, sx, w, x, destW, dstW;
  };
  const Case cases[] = {
      {8001, 0, 8001, 0, 4001, 4001},   {8001, 0, 8001, -3, 4001, 4000},
      {12000, 5, 11990, 0, 4097, 4097}, {1000, 0, 1000, -6000, 65000, 4000},
      {60000, 0, 60000, 0, 65535, 270}, {60000, 1, 59000, -100, 60001, 300},
      {7000, 0, 7000, 0, 3, 8},         {5, 0, 5, -20000, 60000, 4000},
      {4000, 7, 3990, 2, 3999, 4000},   {12000, 0, 12000, 0, 8000, 4100},
      {6000, 0, 6000, 0, 4000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.srcW) + " to " + std::to_string(c.destW) + " at " + std::to_string(c.x));
    Rng rng{std::mt19937(c.srcW + c.destW)};
    auto src = RandomTwins(rng, 1, 1, {ImageForm::Plain});
    src[0]->image->Create(c.srcW, 2);
    Scribble(*src[0], rng);
    auto dst = RandomTwins(rng, 1, 1, {ImageForm::Plain, ImageForm::Mmx, ImageForm::Mmx});
    for (auto& d : dst) d->image->Create(c.dstW, 3);
    for (int i = 0; i < 3; ++i) {
      cpu::DisableAvx2(i != 2);  // the last one wide where the processor allows
      const Rect rect{c.sx, 0, c.sx + c.w, 2};
      const Size size{c.destW, 2};
      dst[i]->image->BlitKeyed(src[0].get(), c.x, 1, &rect, &size, nullptr);
    }
    cpu::DisableAvx2(false);
    EXPECT_EQ(Pixels(*dst[0]), Pixels(*dst[1])) << "SSE2 against plain";
    EXPECT_EQ(Pixels(*dst[1]), Pixels(*dst[2])) << "AVX2 against SSE2";
  }
}

// The alpha blit is the one place where the forms may differ: by one step, the vector form the brighter, and only
// where the source is neither transparent nor opaque.
TEST(BlitDifferential, AlphaBlitFormsDifferByAtMostOneStep) {
  Rng rng{std::mt19937(77)};
  for (int iteration = 0; iteration < 300; ++iteration) {
    SCOPED_TRACE(iteration);
    auto src = RandomPicture(rng, 37, 23);
    auto dst = RandomTwins(rng, 41, 29, {ImageForm::Plain, ImageForm::Mmx});
    Picture &plain = *dst[0], &simd = *dst[1];
    Args a = Args::Draw(rng, *src);
    Rect clip1 = a.clip, clip2 = a.clip;
    plain.image->BlitAlpha(src.get(), a.x, a.y, a.SrcRect(), a.DstSize(), a.hasClip ? &clip1 : nullptr);
    simd.image->BlitAlpha(src.get(), a.x, a.y, a.SrcRect(), a.DstSize(), a.hasClip ? &clip2 : nullptr);
    // Where the forms differ, the plain result must be exactly one below in that channel.
    auto before = Pixels(plain);
    auto after = Pixels(simd);
    for (size_t i = 0; i < before.size(); ++i) {
      for (int c = 0; c < 4; ++c) {
        int pv = int(before[i] >> (8 * c) & 0xFF), sv = int(after[i] >> (8 * c) & 0xFF);
        ASSERT_TRUE(pv == sv || (c < 3 && sv == pv + 1)) << "pixel " << i << " channel " << c;
      }
    }
  }
}

// The wide row loops and the thumbnail's skip the sanitizer's check at each access and check every row whole instead:
// a row that runs past its block, read or written, at a wide step or in the tail, is still reported.
TEST(BlitDifferentialDeathTest, WideRowPastItsBlockIsReported) {
#if !defined(MV_ROWS_CHECKED_WHOLE)
  GTEST_SKIP() << "only a sanitized build checks the rows";
#else
  if (!cpu::UseAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int sourcePixels, destinationPixels, count;
  };
  const Case cases[] = {
      {"source short by one wide step", 24, 32, 32},
      {"source short by one pixel", 31, 32, 32},
      {"destination short by one pixel", 40, 39, 40},
      {"destination short in the tail", 45, 43, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> from(size_t(c.sourcePixels), 7), to(size_t(c.destinationPixels), 0);
    EXPECT_DEATH(KeyedCopyRow(to.data(), from.data(), c.count, 0x0000FF00), "container-overflow|heap-buffer-overflow");
  }
  // The same rows within their blocks are copied, the key made zero.
  std::vector<uint32_t> from(45, 7), to(45, 1);
  from[40] = 0x0000FF00;
  KeyedCopyRow(to.data(), from.data(), 45, 0x0000FF00);
  EXPECT_EQ(to[39], 7u);
  EXPECT_EQ(to[40], 0u);
  EXPECT_EQ(to[44], 7u);

  // The thumbnail's reduction reads the first of every eight rows of the screenshot: the last one short by a byte.
  const size_t rowBytes = size_t(kThumbnailSourceWidth) * 4;
  std::vector<uint8_t> shot(rowBytes * (8 * (kThumbnailHeight - 1)) + rowBytes - 1, 9);
  std::vector<uint8_t> thumb(size_t(kThumbnailWidth) * 4 * kThumbnailHeight, 0);
  EXPECT_DEATH(ReduceToThumbnail(shot.data(), rowBytes, thumb.data(), size_t(kThumbnailWidth) * 4),
               "container-overflow|heap-buffer-overflow");
  shot.push_back(9);
  ReduceToThumbnail(shot.data(), rowBytes, thumb.data(), size_t(kThumbnailWidth) * 4);
  EXPECT_EQ(thumb[0], 9u);
  EXPECT_EQ(thumb.back(), 0u);  // the fourth byte is kept
#endif
}

}  // namespace
