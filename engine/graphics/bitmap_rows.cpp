// The row loops of BMP decoding (see bitmap_rows.h).
#include "engine/graphics/bitmap_rows.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/byte_order.h"

namespace bmprows {

namespace {

uint32_t Entry(const uint8_t* table, uint32_t index) {
  const uint8_t* e = table + index * 4;
  return uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16;
}

}  // namespace

void Depth1(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out) {
  for (int32_t x = 0; x < width; ++x) out[x] = Entry(table, (row[x >> 3] >> (7 - (x & 7))) & 1);
}

void Depth4(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out) {
  for (int32_t x = 0; x < width; ++x) out[x] = Entry(table, (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
}

void Depth8(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out) {
  for (int32_t x = 0; x < width; ++x) out[x] = Entry(table, row[x]);
}

void Depth16(const uint8_t* row, const uint8_t*, int32_t width, uint32_t* out) {
  // Read as 5-5-5 whatever the masks say; the top bit is ignored.
  for (int32_t x = 0; x < width; ++x) {
    uint32_t v = plat::ReadLe16(row + 2 * size_t(x));
    out[x] = (v & 0x1F) << 3 | ((v >> 5) & 0x1F) << 11 | ((v >> 10) & 0x1F) << 19;
  }
}

void Depth24(const uint8_t* row, const uint8_t*, int32_t width, uint32_t* out) {
  // Four pixels from two loads (eight bytes and four) into one store: far fewer accesses than a load a byte (each
  // access is checked in the sanitized builds). Scalars only: a local array would live in memory, checked too.
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const uint8_t* p = row + 3 * size_t(x);
    uint64_t low;
    uint32_t high;
    std::memcpy(&low, p, 8);
    std::memcpy(&high, p + 8, 4);
    if constexpr (std::endian::native == std::endian::big) {
      low = __builtin_bswap64(low);
      high = __builtin_bswap32(high);
    }
    const auto p0 = uint32_t(low & 0xFFFFFF), p1 = uint32_t(low >> 24 & 0xFFFFFF);
    const auto p2 = uint32_t(low >> 48) | (high & 0xFF) << 16, p3 = high >> 8;
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_set_epi32(int(p3), int(p2), int(p1), int(p0)));
#else
    out[x] = p0, out[x + 1] = p1, out[x + 2] = p2, out[x + 3] = p3;
#endif
  }
  for (; x < width; ++x) {
    const uint8_t* p = row + 3 * size_t(x);
    out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
}

void Depth32(const uint8_t* row, const uint8_t*, int32_t width, uint32_t* out) {
  // The fourth byte is kept: it is the alpha the alpha blits use. On a little-endian machine the stored words are
  // the pixels' own bytes.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, row, 4 * size_t(width));
  } else {
    for (int32_t x = 0; x < width; ++x) out[x] = plat::ReadLe32(row + 4 * size_t(x));
  }
}

}  // namespace bmprows
