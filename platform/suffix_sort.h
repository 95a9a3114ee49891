// Suffix sorting for the archive packer's block sort, on a well-tested library.
#pragma once

#include <cstdint>
#include <span>

namespace plat {

// Fills `sa` (text.size() entries) with the start positions of the suffixes of `text` in ascending order (a suffix
// that is a prefix of another comes first). False when the text is too long or memory runs out.
bool SortSuffixes(std::span<const uint8_t> text, std::span<int32_t> sa);

}  // namespace plat
