// Memory for a large table read in random order (the inverse block sort's walk).
#pragma once

#include <cstddef>
#include <memory>

namespace plat {

struct LargeTableFree {
  void operator()(void* p) const;
};
using LargeTable = std::unique_ptr<void, LargeTableFree>;

// At least `bytes` bytes, uninitialised; from 2 MiB up aligned to 2 MiB and offered huge pages, so that a random walk
// over it misses the address translation cache far less often. Null when the memory cannot be had.
LargeTable AllocateLargeTable(size_t bytes);

}  // namespace plat
