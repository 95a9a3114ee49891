// Benchmark: one 800x600 pass of each hot picture operation, plain and SIMD form, as a ratio to one memcpy of the
// same 1.9 MB measured in the same run. Goal: the SIMD form of every operation within 4x of memcpy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/graphics/picture.h"

namespace {

constexpr int kW = 800, kH = 600;

std::unique_ptr<Picture> Make(ImageForm form, uint32_t seed, int keyPercent, bool alpha) {
  auto p = std::make_unique<Picture>(form);
  p->image->Create(kW, kH);
  std::mt19937 rng(seed);
  for (int i = 0; i < kW * kH; ++i) {
    uint32_t v = rng();
    if (!alpha) v &= 0x00FFFFFF;
    if (int(rng() % 100) < keyPercent) v = 0x0000FF00;
    p->image->pixels[i] = v;
  }
  return p;
}

// Best of several rounds of `reps` calls, in nanoseconds per call.
double Time(const std::function<void()>& body, int reps = 20, int rounds = 7) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
  }
  return best;
}

struct Case {
  const char* name;
  std::function<void(Picture& dst, Picture& src, Picture& base)> run;
};

}  // namespace

int main() {
  const size_t bytes = size_t(kW) * kH * 4;
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  volatile uint8_t sink = 0;
  const double memcpyNs = Time([&] {
    std::memcpy(b.data(), a.data(), bytes);
    sink = sink + b[bytes / 2];
  });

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
      auto dst = Make(form, 1, 0, false);
      auto src = Make(form, 2, 30, true);   // 30% key pixels, random alpha (glow pictures are mostly transparent,
      auto base = Make(form, 3, 0, false);  // so this is the slow end)
      ratio[i++] = Time([&] { c.run(*dst, *src, *base); }, 10) / memcpyNs;
    }
    allWithinGoal = allWithinGoal && ratio[1] <= 4.0;
    std::printf("%-34s %9.2fx %9.2fx %7.1fx\n", c.name, ratio[0], ratio[1], ratio[0] / ratio[1]);
  }
  std::printf("goal (simd within 4x of memcpy): %s\n", allWithinGoal ? "met" : "NOT met");
  return 0;
}
