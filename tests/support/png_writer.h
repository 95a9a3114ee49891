// Writes pictures as PNG files a person can open: test artefacts that are looked at, never compared.
#pragma once

#include <cstdint>
#include <string>

namespace mvtest {

// Pixels are 0xAARRGGBB words, rows top first, `stride` words apart; alpha is dropped. False when the file cannot be
// written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels, int stride);

}  // namespace mvtest
