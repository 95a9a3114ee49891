// Script-like sample bytes for the archive stages: Shift-JIS words and markup, repeated with seeded variation.
// Header-only, so that the benchmarks can use the same sample as the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> ScriptLikeBytes(size_t n, uint32_t seed) {
  static const char* words[] = {"\x81\x99\x88\xA4\x81\x40",
                                "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD",
                                "#v voice_0012 ",
                                "\x81\x75\x82\xA0\x82\xE8\x82\xAA\x82\xC6\x81\x76",
                                "\x81\x94\r\n",
                                "bg01.bmp ",
                                "\x8E\x84\x82\xCD",
                                "\x8B\xB3\x8E\xBA\x82\xC5\x82\xCD"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < n) {
    std::string_view w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}

}  // namespace testsupport
