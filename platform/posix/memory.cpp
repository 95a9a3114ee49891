// plat::KeepFreedMemory: the C library's thresholds for mapping large blocks and for trimming the heap's top.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

namespace plat {

void KeepFreedMemory() {
  // Left at their defaults the thresholds adapt to the largest block freed so far, and the heap's top is handed back
  // as soon as twice that is free: a few full-screen pictures freed together do it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void* LastingZeroedPages(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) p = std::calloc(1, bytes);
  if (p == nullptr) {
    std::fputs("morivane: out of memory\n", stderr);
    std::abort();
  }
  return p;
}

}  // namespace plat
