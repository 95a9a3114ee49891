// Benchmark: one 800x600 pass of each hot picture operation, plain and SIMD form, as a ratio to one memcpy of the
// same 1.9 MB measured in the same run. Goal: the SIMD form of every operation within 4x of memcpy.
#include <cstdio>
#include <functional>

#include "bench/bench_util.h"
#include "engine/graphics/picture.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Case {
  const char* name;
  std::function<void(Picture& dst, Picture& src, Picture& base)> run;
};

}  // namespace

int main() {
  const size_t bytes = size_t(kW) * kH * 4;
  const double memcpyNs = bench::MemcpyNs(bytes);

  PixelBlender blender;
  const Case cases[] = {
      {"keyed copy (CopyRect)", [](Picture& d, Picture& s, Picture&) { CopyRect(&d, 0, 0, &s, 0, 0, kW, kH); }},
      {"blend (BlendRect 128)",
       [](Picture& d, Picture& s, Picture&) { BlendRect(&d, 0, 0, kW, kH, &s, 0, 0, 0, kW, kH, 128); }},
      {"alpha blit (BlitAlphaRect)",
       [](Picture& d, Picture& s, Picture&) { BlitAlphaRect(&d, 0, 0, &s, 0, 0, kW, kH); }},
      {"faded blit (BlendRectFaded 128)",
       [](Picture& d, Picture& s, Picture&) { BlendRectFaded(&d, 0, 0, &s, 0, 0, kW, kH, 128); }},
      {"additive glow (AddAlpha 200)",
       [&blender](Picture& d, Picture& s, Picture&) { blender.AddAlpha(&d, 0, 0, &s, 0, 0, kW, kH, 200); }},
      {"cross-fade (CopyThenBlend 128)",
       [](Picture& d, Picture& s, Picture& base) { d.CopyThenBlend(&base, 0, 0, &s, 0, 0, kW, kH, 128); }},
  };

  std::printf("memcpy of %zu bytes: %.0f us\n", bytes, memcpyNs / 1000);
  std::printf("%-34s %10s %10s %8s\n", "operation (800x600)", "plain", "simd", "speedup");
  bool allWithinGoal = true;
  for (const Case& c : cases) {
    double ratio[2];
    int i = 0;
    for (ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
      auto dst = bench::NoisePicture(kW, kH, 1, 0, false, form);
      auto src = bench::NoisePicture(kW, kH, 2, 30, true, form);   // 30% key pixels, random alpha (glow pictures are
      auto base = bench::NoisePicture(kW, kH, 3, 0, false, form);  // mostly transparent, so this is the slow end)
      ratio[i++] = bench::Time([&] { c.run(*dst, *src, *base); }, 10) / memcpyNs;
    }
    allWithinGoal = allWithinGoal && ratio[1] <= 4.0;
    std::printf("%-34s %9.2fx %9.2fx %7.1fx\n", c.name, ratio[0], ratio[1], ratio[0] / ratio[1]);
  }
  std::printf("goal (simd within 4x of memcpy): %s\n", allWithinGoal ? "met" : "NOT met");
  return 0;
}
