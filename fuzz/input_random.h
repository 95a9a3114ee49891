// Pseudo-random bytes that depend on a fuzz input, for the targets that build large records around it. None of this
// is code under test: it is left out of the coverage (no hook a comparison) and the fill out of the address checks
// (no checked store a word), which made it a tenth of an input's time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzrandom {

// Always inlined: the callers' sanitizer attributes differ from its own, which otherwise keeps it a call a word.
__attribute__((always_inline)) inline uint64_t Mix(uint64_t bits) {  // splitmix64's finaliser
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9u;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebu;
  return bits ^ (bits >> 31);
}

// A seed from every byte of the input: a seed_seq of the input allocated four bytes a byte and stirred them in
// several passes, more than the whole fill after it.
__attribute__((no_sanitize("coverage"))) inline uint64_t SeedOf(const uint8_t* data, size_t size) {
  uint64_t h = Mix(size + 0x9e3779b97f4a7c15u);
  for (size_t i = 0; i < size; ++i) h = Mix(h ^ data[i]);
  return h;
}

// `bytes` bytes from splitmix64 at `state`, which it advances.
__attribute__((no_sanitize("address", "coverage"))) inline void Fill(uint8_t* to, size_t bytes, uint64_t& state) {
  size_t at = 0;
  for (; at + 8 <= bytes; at += 8) {
    const uint64_t bits = Mix(state += 0x9e3779b97f4a7c15u);
    std::memcpy(to + at, &bits, 8);  // a fixed size: no call a word
  }
  if (at < bytes) {
    const uint64_t bits = Mix(state += 0x9e3779b97f4a7c15u);
    std::memcpy(to + at, &bits, bytes - at);
  }
}

// `bytes` bytes of a 64 KiB run of Fill repeated: the screenshot's pixels vary as much for the code under test (keys,
// blends, the thumbnail's means), at a copy's cost instead of a generator's a word.
__attribute__((no_sanitize("address", "coverage"))) inline void FillRepeated(uint8_t* to, size_t bytes,
                                                                             uint64_t& state) {
  constexpr size_t kRun = size_t{64} << 10;
  Fill(to, bytes < kRun ? bytes : kRun, state);
  for (size_t at = kRun; at < bytes; at += kRun) std::memcpy(to + at, to, bytes - at < kRun ? bytes - at : kRun);
}

}  // namespace fuzzrandom
