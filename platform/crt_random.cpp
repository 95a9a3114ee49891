// The one program-wide C runtime style random sequence (state starts at 1 like an unseeded C runtime).
#include "platform/crt_random.h"

namespace plat {
namespace {
uint32_t state = 1;
}  // namespace

void CrtRandom::Seed(uint32_t s) { state = s; }

int CrtRandom::Next() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace plat
