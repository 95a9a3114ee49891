// Generated files for the screen tests: pictures coded by position, a tone as Ogg Vorbis, settings bytes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_bytes.h"

namespace screentest {

// A bottom-up 32-bit BMP whose pixel (x, y) is argb(x, y) as 0xAARRGGBB.
inline std::vector<uint8_t> MakeBmp32(int width, int height, const std::function<uint32_t(int, int)>& argb) {
  bmptest::BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = 32;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = argb(x, y);
      s.rows.insert(s.rows.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    }
  }
  return bmptest::MakeBmp(s);
}

// A mono 44,100 Hz sine, encoded with oggenc.
inline void WriteTone(const std::filesystem::path& file, double hz, int ms) {
  std::filesystem::create_directories(file.parent_path());
  const auto wav = std::filesystem::path(file).replace_extension(".wav");
  const uint32_t frames = uint32_t(44100) * uint32_t(ms) / 1000;
  {
    std::ofstream out(wav, std::ios::binary);
    auto put = [&out](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(char(v >> (8 * i)));
    };
    out.write("RIFF", 4);
    put(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    out.write("data", 4);
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
      put(uint16_t(int16_t(std::lround(12000 * std::sin(2 * 3.14159265358979 * hz * i / 44100)))), 2);
    }
  }
  ASSERT_EQ(std::system(("oggenc -Q -q 2 -o '" + file.string() + "' '" + wav.string() + "' >/dev/null 2>&1").c_str()),
            0);
  std::filesystem::remove(wav);
}

}  // namespace screentest
