// Fuzz target of the lzss decode stage: any bytes decode inside their buffers; plain bytes round-trip, through the
// greedy parse and through the parse made for the range coder.
#include "stage_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzstage::Run(data, size, DecodeLzss, EncodeLzss, true);
  const std::vector<uint8_t> coded = EncodeLzssRange(std::span<const uint8_t>(data, size));
  ByteBlock lzss, back;
  fuzzstage::Check(DecodeRangeCode(coded, lzss) == StageResult::Ok, "own range stream refused");
  fuzzstage::Check(DecodeLzss(lzss.span(), back) == StageResult::Ok, "own lzss stream refused");
  fuzzstage::Check(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0),
                   "cost parse round trip differs");
  return 0;
}
