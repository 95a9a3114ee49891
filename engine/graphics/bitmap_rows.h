// The row loops of BMP decoding: one stored row of each supported depth as 32-bit pixels. Kept apart from the header
// checks so that the fuzzers' coverage tracing, which these per-pixel loops only slow down, can leave them out.
#pragma once

#include <cstdint>

namespace bmprows {

// Palette depths look their indexes up in `table` (4-byte entries, blue, green, red); the others ignore it.
using RowDecoder = void (*)(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);

void Depth1(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);
void Depth4(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);
void Depth8(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);
void Depth16(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);
void Depth24(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);
void Depth32(const uint8_t* row, const uint8_t* table, int32_t width, uint32_t* out);

}  // namespace bmprows
