// The slot thumbnail: an 800x600 picture reduced to 100x75 by averaging the first row of each 8x8 block.
#pragma once

#include <cstddef>
#include <cstdint>

class Picture;

inline constexpr int kThumbnailWidth = 100, kThumbnailHeight = 75;
inline constexpr int kThumbnailSourceWidth = 800, kThumbnailSourceHeight = 600;

// Pixel (c, r) of the thumbnail gets, in each of its blue, green and red bytes, the integer mean of that byte over
// the source pixels 8c to 8c + 7 of source row 8r; its fourth byte is left as it was. Only one source row in eight is
// read. `source` is 800x600 pixels of 4 bytes (B, G, R, X) with `sourceStride` bytes a row; `thumb` 100x75 pixels
// with `thumbStride` bytes a row.
void ReduceToThumbnail(const uint8_t* source, size_t sourceStride, uint8_t* thumb, size_t thumbStride);

// The same from a picture of at least 800x600 (or the raw bytes of a record's screenshot) into a picture of at least
// 100x75; false, drawing nothing, when a picture is missing or too small.
bool ReduceToThumbnail(Picture* source, Picture* thumbnail);
bool ReduceToThumbnail(const uint8_t* screenshot800x600, Picture* thumbnail);
