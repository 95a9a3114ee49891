// Small BMP files made byte by byte for the tests that load pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bmptest {

struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  std::vector<uint8_t> table;  // colour table or masks, written right after the info header
  std::vector<uint8_t> rows;   // stored rows, bottom row first, already padded
  int64_t pixelOffset = -1;    // -1: right after the table
};

inline void Put(std::vector<uint8_t>& v, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(value >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> f = {'B', 'M'};
  uint32_t offset = s.pixelOffset >= 0 ? uint32_t(s.pixelOffset) : uint32_t(54 + s.table.size());
  Put(f, uint32_t(54 + s.table.size() + s.rows.size()), 4);
  Put(f, 0, 4);
  Put(f, offset, 4);
  Put(f, 40, 4);
  Put(f, uint32_t(s.width), 4);
  Put(f, uint32_t(s.height), 4);
  Put(f, 1, 2);
  Put(f, s.bitCount, 2);
  Put(f, s.compression, 4);
  Put(f, uint32_t(s.rows.size()), 4);
  Put(f, 2835, 4);
  Put(f, 2835, 4);
  Put(f, s.coloursUsed, 4);
  Put(f, 0, 4);
  f.insert(f.end(), s.table.begin(), s.table.end());
  while (f.size() < offset && s.pixelOffset >= 0) f.push_back(0);
  f.insert(f.end(), s.rows.begin(), s.rows.end());
  return f;
}

// A bottom-up 24-bit BMP whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
inline std::vector<uint8_t> MakeBmp24(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      s.rows.insert(s.rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
    s.rows.resize((s.rows.size() + 3) & ~size_t{3});  // rows padded to four bytes
  }
  return MakeBmp(s);
}

inline std::vector<uint8_t> Solid24(int width, int height, uint32_t rgb) {
  return MakeBmp24(width, height, [rgb](int, int) { return rgb; });
}

// A bottom-up 32-bit BMP whose pixel (x, y) is argb(x, y) as 0xAARRGGBB.
inline std::vector<uint8_t> MakeBmp32(int width, int height, const std::function<uint32_t(int, int)>& argb) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = 32;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = argb(x, y);
      s.rows.insert(s.rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    }
  }
  return MakeBmp(s);
}

// The same with straight alpha as the game's sheets store it: an alpha-0 pixel is the key bytes 00 FF 00 00.
inline std::vector<uint8_t> MakeKeyedBmp32(int width, int height, const std::function<uint32_t(int, int)>& argb) {
  return MakeBmp32(width, height, [&argb](int x, int y) {
    const uint32_t c = argb(x, y);
    return (c >> 24) == 0 ? 0x0000FF00u : c;
  });
}

}  // namespace bmptest
