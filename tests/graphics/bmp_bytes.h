// Small BMP files made byte by byte for the picture tests.
#pragma once

#include <cstdint>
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

}  // namespace bmptest
