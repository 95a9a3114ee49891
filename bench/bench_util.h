// Shared pieces of the benchmarks: best-of-rounds timing, the memcpy baseline and random pictures to work on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "engine/graphics/picture.h"

namespace bench {

// Best of several rounds of `reps` calls, in nanoseconds per call: the best round is the one least disturbed by the
// rest of the machine.
inline double Time(const std::function<void()>& body, int reps = 20, int rounds = 7) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) body();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / reps);
  }
  return best;
}

// One memcpy of `bytes`, in nanoseconds: the baseline, measured in the same run, that figures are given against.
inline double MemcpyNs(size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  volatile uint8_t sink = 0;
  return Time([&] {
    std::memcpy(b.data(), a.data(), bytes);
    sink = sink + b[bytes / 2];
  });
}

// A w x h picture of random colours from `seed`: opaque unless `alpha`, with about `keyPercent` percent of its pixels
// the colour key. The image form is the one the CPU picks unless `form` is given.
inline std::unique_ptr<Picture> NoisePicture(int w, int h, uint32_t seed, int keyPercent = 0, bool alpha = false,
                                             std::optional<ImageForm> form = std::nullopt) {
  auto p = form ? std::make_unique<Picture>(*form) : std::make_unique<Picture>();
  p->image->Create(w, h);
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h; ++i) {
    uint32_t v = rng();
    if (!alpha) v &= 0x00FFFFFF;
    if (keyPercent > 0 && int(rng() % 100) < keyPercent) v = 0x0000FF00;
    p->image->pixels[i] = v;
  }
  return p;
}

// A picture put into a table entry, the one there deleted (an empty pointer only frees the entry).
inline void Put(int entry, std::unique_ptr<Picture> picture) {
  delete PictureTable[entry];
  PictureTable[entry] = picture.release();
}

// A w x h noise picture from `seed` put into a table entry, opaque unless `alpha`.
inline void PutNoise(int entry, int w, int h, uint32_t seed, bool alpha = false) {
  Put(entry, NoisePicture(w, h, seed, 0, alpha));
}

}  // namespace bench
