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
#include "support/tone_file.h"

namespace screentest {

using bmptest::MakeBmp32;

// A mono 44,100 Hz sine, encoded with oggenc.
inline void WriteTone(const std::filesystem::path& file, double hz, int ms) {
  mvtest::WriteTone(file, hz, ms, {.quality = 2});
}

}  // namespace screentest
