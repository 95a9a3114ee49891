// Shared body of the decode-stage fuzz targets: decode the input as a stored stream, and round-trip it as plain data.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/resource/pack_stages.h"

namespace fuzzstage {

using Decoder = StageResult (*)(std::span<const uint8_t>, ByteBlock&);
using Encoder = std::vector<uint8_t> (*)(std::span<const uint8_t>);

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "stage fuzz: %s\n", what);
    std::abort();
  }
}

// hasLengthHeader: the stage's first four bytes give its output length.
inline int Run(const uint8_t* data, size_t size, Decoder decode, Encoder encode, bool hasLengthHeader) {
  std::span<const uint8_t> in(data, size);
  ByteBlock out;
  StageResult r = decode(in, out);
  if (r == StageResult::Ok && hasLengthHeader) {
    uint32_t n = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
    Check(out.size() == n, "output length differs from the header");
  }
  if (r == StageResult::Ok && !hasLengthHeader) Check(out.size() == (size >= 4 ? size - 4 : 0), "bwt length");
  // The same bytes as plain data: the encoder's stream must decode back to them.
  std::vector<uint8_t> stored = encode(in);
  ByteBlock back;
  Check(decode(stored, back) == StageResult::Ok, "own stream refused");
  Check(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0), "round trip differs");
  return 0;
}

}  // namespace fuzzstage
