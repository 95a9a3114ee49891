#include "engine/graphics/thumbnail.h"

#include "engine/graphics/picture.h"

void ReduceToThumbnail(const uint8_t* source, size_t sourceStride, uint8_t* thumb, size_t thumbStride) {
  for (int r = 0; r < kThumbnailHeight; ++r) {
    const uint8_t* in = source + size_t(r) * 8 * sourceStride;
    uint8_t* out = thumb + size_t(r) * thumbStride;
    for (int c = 0; c < kThumbnailWidth; ++c, in += 32, out += 4) {
      unsigned b = 0, g = 0, red = 0;
      for (int k = 0; k < 32; k += 4) {
        b += in[k];
        g += in[k + 1];
        red += in[k + 2];
      }
      out[0] = uint8_t(b >> 3);
      out[1] = uint8_t(g >> 3);
      out[2] = uint8_t(red >> 3);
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
