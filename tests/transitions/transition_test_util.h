// Pictures whose pixels name their source and position, and the plain pixel rules the transition tests check against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/graphics/picture.h"
#include "engine/graphics/transition.h"

namespace transtest {

// Source tags in bits 22-23 (red's top bits, so no tagged pixel equals the green key), y in bits 10-19, x in 0-9.
enum Tag : uint32_t { kOld = 1, kScreen = 2, kNew = 3 };

constexpr uint32_t Tagged(Tag tag, int x, int y) {
  return (uint32_t{tag} << 22) | (uint32_t(y & 0x3FF) << 10) | uint32_t(x & 0x3FF);
}
constexpr uint32_t TagOf(uint32_t p) { return (p >> 22) & 3; }
constexpr int XOf(uint32_t p) { return int(p & 0x3FF); }
constexpr int YOf(uint32_t p) { return int((p >> 10) & 0x3FF); }

inline std::unique_ptr<Picture> Make(int w, int h, const std::function<uint32_t(int, int)>& pixel,
                                     ImageForm form = ImageForm::Mmx) {
  auto p = std::make_unique<Picture>(form);
  if (!p->image->Create(w, h)) return p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p->image->PixelAddress(x, y) = pixel(x, y);
  return p;
}

// A copy of p's pixels in a new picture of the same size.
inline std::unique_ptr<Picture> Clone(const Picture& p) {
  auto out = std::make_unique<Picture>(ImageForm::Mmx);
  if (!p.image || !p.image->pixels || !out->image->Create(p.Width(), p.Height())) return out;
  std::memcpy(out->image->pixels, p.image->pixels, size_t(p.Width()) * size_t(p.Height()) * 4);
  return out;
}

// Pictures are built once per kind and size, then cloned: building pixel by pixel is slow in sanitizer builds.
inline std::unique_ptr<Picture> FromCache(uint32_t kind, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  static std::map<std::tuple<uint32_t, int, int>, std::unique_ptr<Picture>> cache;
  auto& slot = cache[{kind, w, h}];
  if (!slot) slot = Make(w, h, pixel);
  return Clone(*slot);
}

inline std::unique_ptr<Picture> MakeTagged(Tag tag, int w = 800, int h = 600) {
  return FromCache(0x100 + tag, w, h, [tag](int x, int y) { return Tagged(tag, x, y); });
}

// Every byte varies, the alpha byte included, and nothing equals the green key.
inline uint32_t Noise(uint32_t seed, int x, int y) {
  uint32_t v = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 12;
  return v == 0x00FF00u ? 0x00FE00u : v;
}

inline std::unique_ptr<Picture> MakeNoise(uint32_t seed, int w = 800, int h = 600) {
  return FromCache(seed, w, h, [seed](int x, int y) { return Noise(seed, x, y); });
}

// Noise with about a quarter of its pixels the green key, so that keyed copies meet both kinds of pixel.
inline std::unique_ptr<Picture> MakeKeyedNoise(uint32_t seed, int w = 800, int h = 600) {
  return FromCache(0x200 + seed, w, h, [seed](int x, int y) {
    const uint32_t v = Noise(seed, x, y);
    return v >> 30 == 0 ? 0x00FF00u : v;
  });
}

inline uint32_t& At(Picture& p, int x, int y) { return *p.image->PixelAddress(x, y); }
inline uint32_t At(const Picture& p, int x, int y) { return *p.image->PixelAddress(x, y); }

// A picture's pixels where they are (empty for a picture without any).
inline std::span<const uint32_t> PixelSpan(const Picture& p) {
  if (!p.image || !p.image->pixels) return {};
  return {p.image->pixels, size_t(p.Width()) * size_t(p.Height())};
}

// Both pictures' pixels equal, else the first pixel that differs. Compared where they are: a copy of each would be
// a fresh 1.9 MB block a step.
inline void ExpectSamePixels(const Picture& first, const Picture& second, const std::string& what) {
  const std::span<const uint32_t> a = PixelSpan(first), b = PixelSpan(second);
  ASSERT_EQ(a.size(), b.size()) << what;
  if (std::equal(a.begin(), a.end(), b.begin())) return;  // one compare of the whole; the walk finds the difference
  const int width = first.Width();
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << what << " pixel " << i % width << "," << i / width;
}

inline std::vector<uint32_t> Pixels(const Picture& p) {
  if (!p.image || !p.image->pixels) return {};
  return std::vector<uint32_t>(p.image->pixels, p.image->pixels + size_t(p.Width()) * size_t(p.Height()));
}

inline uint32_t Channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }
inline uint32_t WithChannels(const uint32_t (&c)[3], uint32_t alphaFrom) {
  return (alphaFrom & 0xFF000000u) | (c[2] << 16) | (c[1] << 8) | c[0];
}

// Blend of the picture operations: min(255, S * Q / 256 + D * P / 256) per channel, alpha byte 0.
inline uint32_t Blend(uint32_t d, uint32_t s, uint32_t p, uint32_t q) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t v = Channel(s, c) * q / 256 + Channel(d, c) * p / 256;
    out |= (v > 255 ? 255 : v) << (8 * c);
  }
  return out;
}

inline int32_t RunStep(TransitionEffect code, Picture* dst, Picture* nw, Picture* old, int level, int x = 0, int y = 0,
                       int sx = 0, int sy = 0, int w = 800, int h = 600, int direction = 0) {
  return RunTransition(code, dst, nw, old, x, y, sx, sy, w, h, level, direction);
}

inline TransitionEffect Code(int n) { return static_cast<TransitionEffect>(n); }

}  // namespace transtest
