// Fuzz target of the range decode stage: any bytes decode inside their buffers; plain bytes round-trip.
#include "stage_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzstage::Run(data, size, DecodeRangeCode, EncodeRangeCode, true);
}
