// Reads the processor's vector units once, before any loop asks.
#include "engine/graphics/cpu_features.h"

namespace cpu {

namespace {

bool Detect() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool disabled = false;

}  // namespace

bool UseAvx2() {
  static const bool hasAvx2 = Detect();
  return hasAvx2 && !disabled;
}
void DisableAvx2(bool off) { disabled = off; }

}  // namespace cpu
