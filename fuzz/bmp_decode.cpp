// libFuzzer target: arbitrary bytes through the BMP reader and decoder, into both image forms.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/graphics/picture.h"

namespace {

uint32_t U32(const uint8_t* d, size_t n, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < n ? d[at + i] : 0) << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Headers may claim up to 2 GiB of pixels, which the decoder allows; keep each run small so the fuzzer explores
  // the header logic instead of filling gigabytes. The decoder itself still sees every other claim.
  const int64_t width = int32_t(U32(data, size, 18)), height = int32_t(U32(data, size, 22));
  const int64_t bits = U32(data, size, 28) & 0xFFFF;
  const int64_t rowBytes = (bits * (width < 0 ? 0 : width) + 31) / 32 * 4;
  const int64_t w = width < 0 ? 0 : width, h = height < 0 ? 0 : height;
  if (w * h > (int64_t(1) << 18) || rowBytes * h > (int64_t(1) << 22)) return -1;

  for (ImageForm form : {ImageForm::Plain, ImageForm::Mmx}) {
    Picture picture(form);
    BitmapHandle block = picture.image->ReadBitmapBytes(std::span<const uint8_t>(data, size));
    if (!block) continue;
    if (picture.image->DecodeBitmap(std::move(block), 0) == 1 && picture.image->pixels) {
      // Touch the decoded picture through a blit so a wrong size shows up as an out-of-bounds access.
      Picture target(form);
      target.image->Create(64, 64);
      target.image->BlitAlpha(&picture, -3, -3, nullptr, nullptr, nullptr);
      volatile uint32_t last = *picture.image->PixelAddress(picture.Width() - 1, picture.Height() - 1);
      (void)last;
    }
  }
  return 0;
}
