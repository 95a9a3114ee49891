// The tool's PAM shots read back: size and the pixel at (x, y) as 0xRRGGBB; empty for a damaged file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace testsupport {

struct Pam {
  int width = 0, height = 0;
  std::string pixels;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(uint8_t(pixels[i])) << 16 | uint32_t(uint8_t(pixels[i + 1])) << 8 | uint8_t(pixels[i + 2]);
  }
};

inline Pam ReadPam(const std::string& bytes) {
  Pam p;
  const size_t end = bytes.find("ENDHDR\n");
  if (end == std::string::npos) return p;
  std::istringstream head(bytes.substr(0, end));
  for (std::string key; head >> key;) {
    if (key == "WIDTH") head >> p.width;
    if (key == "HEIGHT") head >> p.height;
  }
  p.pixels = bytes.substr(end + 7);
  if (p.pixels.size() != size_t(p.width) * size_t(p.height) * 3) p = Pam{};
  return p;
}

}  // namespace testsupport
