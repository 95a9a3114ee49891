// Helpers that make small pictures with given pixels for the blit and blender tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/picture.h"

namespace pictest {

// Makes a w×h picture of the given form with every pixel set to colour; the blender tests use it
// for sources and destinations alike.
inline std::unique_ptr<Picture> Filled(ImageForm form, int w, int h, uint32_t colour) {
  auto p = std::make_unique<Picture>(form);
  p->image->Create(w, h);
  p->image->Fill(colour, nullptr);
  return p;
}

// pixels is row-major, indexed y * w + x, and must hold at least w * h entries.
inline std::unique_ptr<Picture> WithPixels(ImageForm form, int w, int h, const std::vector<uint32_t>& pixels) {
  auto p = std::make_unique<Picture>(form);
  p->image->Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p->image->PixelAddress(x, y) = pixels[size_t(y * w + x)];
  return p;
}

inline uint32_t At(const Picture& p, int x, int y) { return *p.image->PixelAddress(x, y); }

inline std::vector<uint32_t> Pixels(const Picture& p) {
  // Reads width × height values straight from image->pixels, so it relies on the rows lying back
  // to back; Row goes through rowTable instead.
  return std::vector<uint32_t>(p.image->pixels, p.image->pixels + size_t(p.Width()) * size_t(p.Height()));
}

inline std::vector<uint32_t> Row(const Picture& p, int y) {
  return std::vector<uint32_t>(p.image->rowTable[y], p.image->rowTable[y] + p.Width());
}

constexpr ImageForm kForms[] = {ImageForm::Plain, ImageForm::Mmx};

}  // namespace pictest
