// plat::SortSuffixes on libdivsufsort.
#include "platform/suffix_sort.h"

#include <divsufsort.h>

#include <climits>

namespace plat {

static_assert(sizeof(saidx_t) == sizeof(int32_t), "the suffix array is handed to the library as it is");

bool SortSuffixes(std::span<const uint8_t> text, std::span<int32_t> sa) {
  // Fails when the array lacks exactly one slot per text byte, or when the length cannot be passed
  // as the library's signed 32-bit count.
  if (sa.size() != text.size() || text.size() > static_cast<size_t>(INT32_MAX)) return false;
  // An empty text is already sorted, so the library is not called.
  if (text.empty()) return true;
  // The library returns 0 on success; anything else becomes false.
  return divsufsort(text.data(), reinterpret_cast<saidx_t*>(sa.data()), static_cast<saidx_t>(text.size())) == 0;
}

}  // namespace plat
