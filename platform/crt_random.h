// The classic C runtime generator: state * 214013 + 2531011, value (state >> 16) & 0x7FFF.
#pragma once

#include <cstdint>

namespace plat {

class CrtRandom {
 public:
  static void Seed(uint32_t s);
  static int Next();
};

}  // namespace plat
