// Short tones made at test time as Ogg Vorbis (by oggenc), and the strength of one frequency in rendered sound, for
// the tests that tell which file played by its pitch.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mvtest {

inline constexpr double kPi = 3.14159265358979323846;

struct ToneFormat {
  uint32_t rate = 44100;
  double amplitude = 12000;
  int quality = 4;  // oggenc -q
};

// A mono 16-bit sine of `hz` lasting `ms`, encoded into `file` (its folders made). A failing encoder is a test
// failure; false then.
inline bool WriteTone(const std::filesystem::path& file, double hz, int ms, ToneFormat format = {}) {
  std::filesystem::create_directories(file.parent_path());
  const auto wav = std::filesystem::path(file).replace_extension(".wav");
  const uint32_t frames = format.rate * uint32_t(ms) / 1000;
  {
    std::ofstream out(wav, std::ios::binary);
    auto put = [&out](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(char(v >> (8 * i)));
    };
    out.write("RIFF", 4);
    put(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(1, 2), put(format.rate, 4), put(format.rate * 2, 4), put(2, 2), put(16, 2);
    out.write("data", 4);
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
      put(uint16_t(int16_t(std::lround(format.amplitude * std::sin(2 * kPi * hz * i / format.rate)))), 2);
  }
  const std::string command = "oggenc -Q -q " + std::to_string(format.quality) + " -o '" + file.string() + "' '" +
                              wav.string() + "' >/dev/null 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  std::filesystem::remove(wav);
  EXPECT_TRUE(ok) << "oggenc could not make " << file;
  return ok;
}

// Strength of one frequency in the left channel of frames [from, to) of interleaved 44,100 Hz stereo (Goertzel).
inline double Strength(const std::vector<int16_t>& stereo, size_t from, size_t to, double hz) {
  const double w = 2 * std::cos(2 * kPi * hz / 44100);
  double s1 = 0, s2 = 0;
  to = std::min(to, stereo.size() / 2);
  for (size_t i = from; i < to; ++i) {
    const double s = stereo[2 * i] + w * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double n = to > from ? double(to - from) : 1.0;
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - w * s1 * s2)) / n;
}

}  // namespace mvtest
