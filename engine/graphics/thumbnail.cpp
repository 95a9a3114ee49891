#include "engine/graphics/thumbnail.h"

#include <cstring>

#include "engine/graphics/picture.h"

void ReduceToThumbnail(const uint8_t* source, size_t sourceStride, uint8_t* thumb, size_t thumbStride) {
  // Two pixels a 64-bit word: the blue and red bytes, and the green and fourth bytes, each summed in 16-bit lanes
  // (eight bytes of at most 255 never carry out of a lane).
  constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
  for (int r = 0; r < kThumbnailHeight; ++r) {
    const uint8_t* in = source + size_t(r) * 8 * sourceStride;
    uint8_t* out = thumb + size_t(r) * thumbStride;
    for (int c = 0; c < kThumbnailWidth; ++c, in += 32, out += 4) {
      uint64_t blueRed = 0, green = 0;
      for (int k = 0; k < 32; k += 8) {
        uint64_t two;
        std::memcpy(&two, in + k, 8);
        blueRed += two & kLanes;
        green += (two >> 8) & kLanes;
      }
      blueRed += blueRed >> 32;
      green += green >> 32;
      out[0] = uint8_t((blueRed & 0xFFFF) >> 3);
      out[1] = uint8_t((green & 0xFFFF) >> 3);
      out[2] = uint8_t((blueRed >> 16 & 0xFFFF) >> 3);
    }
  }
}

namespace {

bool HoldsThumbnail(Picture* thumbnail) {
  return thumbnail != nullptr && thumbnail->image->pixels != nullptr && thumbnail->Width() >= kThumbnailWidth &&
         thumbnail->Height() >= kThumbnailHeight;
}

}  // namespace

bool ReduceToThumbnail(Picture* source, Picture* thumbnail) {
  if (source == nullptr || source->image->pixels == nullptr || source->Width() < kThumbnailSourceWidth ||
      source->Height() < kThumbnailSourceHeight || !HoldsThumbnail(thumbnail)) {
    return false;
  }
  const Image& s = *source->image;
  const Image& t = *thumbnail->image;
  ReduceToThumbnail(reinterpret_cast<const uint8_t*>(s.PixelAddress(0, 0)), size_t(s.stride),
                    reinterpret_cast<uint8_t*>(t.PixelAddress(0, 0)), size_t(t.stride));
  return true;
}

bool ReduceToThumbnail(const uint8_t* screenshot800x600, Picture* thumbnail) {
  if (screenshot800x600 == nullptr || !HoldsThumbnail(thumbnail)) return false;
  const Image& t = *thumbnail->image;
  ReduceToThumbnail(screenshot800x600, size_t(kThumbnailSourceWidth) * 4,
                    reinterpret_cast<uint8_t*>(t.PixelAddress(0, 0)), size_t(t.stride));
  return true;
}
