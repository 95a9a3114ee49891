// Large blits drawn in bands of rows over the worker pool give the bytes of the same blit drawn by the caller alone,
// in both image forms, for every kind of blit, over the whole picture, offset and clipped rectangles and odd sizes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/row_split.h"
#include "picture_util.h"

namespace {

using pictest::Pixels;

// Restores the banded path when a test ends, however it ends.
struct OneThread {
  explicit OneThread(bool on) { gfx::SetSingleThread(on); }
  ~OneThread() { gfx::SetSingleThread(false); }
};

// Random pixels, about one in eight the colour key, alpha anywhere.
std::unique_ptr<Picture> Noise(ImageForm form, int w, int h, uint32_t seed) {
  auto p = std::make_unique<Picture>(form);
  p->image->Create(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = rng();
      *p->image->PixelAddress(x, y) = v % 8 == 0 ? 0x0000FF00u : v;
    }
  }
  return p;
}

struct Case {
  const char* name;
  int dstW, dstH, srcW, srcH;
  int x, y;   // where the source rectangle lands
  Rect from;  // source rectangle
};

// Each at least a quarter of a screen, so that the bands are used: the screen, offsets that clip on every side, odd
// widths and heights, a rectangle that starts inside the source.
constexpr Case kCases[] = {
    {"screen", 800, 600, 800, 600, 0, 0, {0, 0, 800, 600}},
    {"offset, clipped right and bottom", 800, 600, 800, 600, 37, 11, {0, 0, 800, 600}},
    {"clipped left and top", 800, 600, 800, 600, -29, -13, {0, 0, 800, 600}},
    {"odd sizes, inner source rectangle", 797, 601, 811, 599, 5, 3, {7, 9, 790, 593}},
};

using Blit = std::function<void(Picture& dst, Picture* src, Picture* base, const Case& c)>;

struct Kind {
  const char* name;
  Blit run;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"BlitKeyed",
       [](Picture& d, Picture* s, Picture*, const Case& c) {
         Rect r = c.from;
         d.image->BlitKeyed(s, c.x, c.y, &r, nullptr, nullptr);
       }},
      {"BlitCopy",
       [](Picture& d, Picture* s, Picture*, const Case& c) {
         Rect r = c.from;
         d.image->BlitCopy(s, c.x, c.y, &r, nullptr, nullptr);
       }},
      {"BlitBlend",
       [](Picture& d, Picture* s, Picture*, const Case& c) {
         Rect r = c.from;
         d.image->BlitBlend(s, c.x, c.y, 0x4080C0u, 0xBF7F3Fu, &r, nullptr, nullptr);
       }},
      {"BlitAlpha",
       [](Picture& d, Picture* s, Picture*, const Case& c) {
         Rect r = c.from;
         d.image->BlitAlpha(s, c.x, c.y, &r, nullptr, nullptr);
       }},
      {"BlitAlphaFaded",
       [](Picture& d, Picture* s, Picture*, const Case& c) {
         Rect r = c.from;
         d.image->BlitAlphaFaded(s, c.x, c.y, 0x606060u, 0x9F9F9Fu, &r, nullptr, nullptr);
       }},
      {"CopyThenBlend",
       [](Picture& d, Picture* s, Picture* base, const Case& c) {
         d.CopyThenBlend(base, c.x, c.y, s, c.from.left, c.from.top, c.from.right - c.from.left,
                         c.from.bottom - c.from.top, 77);
       }},
  };
  return kinds;
}

TEST(BlitBands, EveryBlitKindGivesTheBytesOfTheCallerAlone) {
  for (ImageForm form : pictest::kForms) {
    for (const Case& c : kCases) {
      for (const Kind& kind : Kinds()) {
        std::vector<uint32_t> result[2];
        for (int alone = 0; alone < 2; ++alone) {
          OneThread mode(alone == 1);
          auto dst = Noise(form, c.dstW, c.dstH, 1), src = Noise(form, c.srcW, c.srcH, 2),
               base = Noise(form, c.srcW, c.srcH, 3);
          kind.run(*dst, src.get(), base.get(), c);
          result[alone] = Pixels(*dst);
        }
        const std::string what =
            std::string(kind.name) + " " + c.name + (form == ImageForm::Plain ? " plain" : " simd");
        ASSERT_EQ(result[0].size(), result[1].size()) << what;
        if (result[0] == result[1]) continue;  // one compare of the whole; the walk finds the first difference
        for (size_t i = 0; i < result[0].size(); ++i)
          ASSERT_EQ(result[0][i], result[1][i]) << what << " pixel " << i % c.dstW << "," << i / c.dstW;
      }
    }
  }
}

}  // namespace
