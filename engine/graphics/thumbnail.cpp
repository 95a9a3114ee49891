#include "engine/graphics/thumbnail.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/graphics/picture.h"
#include "engine/graphics/row_check.h"

#if defined(__SSE2__)
namespace {

// The sums of the colour bytes of the eight pixels at `in`, one 16-bit lane each, in the low four lanes.
MV_ROW_UNCHECKED inline __m128i SumOfEight(const uint8_t* in) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  const __m128i pairs = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)),
                                      _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)));
  return _mm_add_epi16(pairs, _mm_srli_si128(pairs, 8));
}

// One thumbnail row from the first of its eight source rows, checked whole by the caller.
MV_ROW_UNCHECKED void ReduceRow(const uint8_t* in, uint8_t* out) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int c = 0; c < kThumbnailWidth; c += 4, in += 128, out += 16) {
    const __m128i low = _mm_unpacklo_epi64(SumOfEight(in), SumOfEight(in + 32));
    const __m128i high = _mm_unpacklo_epi64(SumOfEight(in + 64), SumOfEight(in + 96));
    const __m128i means = _mm_packus_epi16(_mm_srli_epi16(low, 3), _mm_srli_epi16(high, 3));
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_and_si128(means, colour), _mm_andnot_si128(colour, kept)));
  }
}

}  // namespace
#endif

void ReduceToThumbnail(const uint8_t* source, size_t sourceStride, uint8_t* thumb, size_t thumbStride) {
#if defined(__SSE2__)
  // Four thumbnail pixels at a time: two loads of four source pixels each, the sums in 16-bit lanes (eight bytes of
  // at most 255), shifted, narrowed, and stored over the fourth bytes already there.
  static_assert(kThumbnailWidth % 4 == 0);
  for (int r = 0; r < kThumbnailHeight; ++r) {
    const uint8_t* in = source + size_t(r) * 8 * sourceStride;
    uint8_t* out = thumb + size_t(r) * thumbStride;
    CheckedRow(in, std::ptrdiff_t{kThumbnailWidth} * 32);
    CheckedRow(out, std::ptrdiff_t{kThumbnailWidth} * 4);
    ReduceRow(in, out);
  }
#else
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
#endif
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
