// Fuzz target of the scramble stage: it keeps the length and the tail, and scrambling undoes it exactly.
#include "stage_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  Descramble(bytes);
  fuzzstage::Check(size < 4 || std::memcmp(bytes.data() + size / 4 * 4, data + size / 4 * 4, size % 4) == 0,
                   "tail changed");
  Scramble(bytes);
  fuzzstage::Check(size == 0 || std::memcmp(bytes.data(), data, size) == 0, "scramble does not undo descramble");
  return 0;
}
