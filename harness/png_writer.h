// A minimal PNG writer (stored deflate blocks) so that tests can leave a picture of the screen for a person to see.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace harness {

// width x height pixels 0x00RRGGBB (row-major, top row first) as an 8-bit RGB PNG; empty when they do not fit.
std::vector<uint8_t> EncodePng(std::span<const uint32_t> pixels, int width, int height);
// The same written whole or not at all (plat::WriteHostFile). False on a write failure.
bool WritePng(const std::string& path, std::span<const uint32_t> pixels, int width, int height);

}  // namespace harness
