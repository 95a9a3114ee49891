// plat::KeepFreedMemory: the C library's thresholds for mapping large blocks and for trimming the heap's top.
#include "platform/memory.h"

#include <malloc.h>

namespace plat {

void KeepFreedMemory() {
  // Left at their defaults the thresholds adapt to the largest block freed so far, and the heap's top is handed back
  // as soon as twice that is free: a few full-screen pictures freed together do it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace plat
