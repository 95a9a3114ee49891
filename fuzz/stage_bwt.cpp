// Fuzz target of the bwt decode stage: any bytes decode inside their buffers; plain bytes round-trip.
#include "stage_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxBwtPayload) return 0;  // the encoder takes at most the payload limit
  return fuzzstage::Run(data, size, DecodeInverseBwt, EncodeBwt, false);
}
