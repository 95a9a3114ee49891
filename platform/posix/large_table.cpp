// plat::AllocateLargeTable: aligned_alloc and madvise(MADV_HUGEPAGE); a system without huge pages just ignores it.
#include "platform/large_table.h"

#include <sys/mman.h>

#include <cstdlib>

namespace plat {

void LargeTableFree::operator()(void* p) const { std::free(p); }

LargeTable AllocateLargeTable(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes < kHugePage) return LargeTable(std::malloc(bytes == 0 ? 1 : bytes));
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (rounded < bytes) return nullptr;
  LargeTable table(std::aligned_alloc(kHugePage, rounded));
  if (table) ::madvise(table.get(), rounded, MADV_HUGEPAGE);
  return table;
}

}  // namespace plat
