// The LZSS stream the packer writes: the 4-byte big-endian output length, then flag bytes, each for the next eight
// items (a set bit for a literal), and the items, a literal byte or a pair of a 12-bit ring offset and a length 3-18.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_order.h"

namespace lzss {

inline constexpr size_t kRing = 4096;
inline constexpr int kMinLength = 3, kMaxLength = 18;

class Writer {
 public:
  explicit Writer(size_t n) {
    out_.reserve(4 + n + n / 8 + 1);
    out_.resize(4);
    plat::WriteBe32(out_.data(), static_cast<uint32_t>(n));
  }
  void Literal(uint8_t b) {
    Flag(true);
    out_.push_back(b);
  }
  void Pair(uint32_t offset, int length) {
    Flag(false);
    out_.push_back(static_cast<uint8_t>(offset & 0xFF));
    out_.push_back(static_cast<uint8_t>(((offset >> 4) & 0xF0) | static_cast<uint32_t>(length - kMinLength)));
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  void Flag(bool literal) {
    if (flagBit_ == 8) {
      flagAt_ = out_.size();
      out_.push_back(0);
      flagBit_ = 0;
    }
    if (literal) out_[flagAt_] |= static_cast<uint8_t>(1u << flagBit_);
    ++flagBit_;
  }
  std::vector<uint8_t> out_;
  size_t flagAt_ = 0;
  int flagBit_ = 8;
};

}  // namespace lzss
