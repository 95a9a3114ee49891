// libFuzzer target: arbitrary bytes as a sound stored inside a larger file, opened, read, sought and read again.
#include "engine/sound/ogg_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The sound lies between junk bytes; any read that reaches outside its span aborts.
class SpanCheckedFile : public plat::File {
 public:
  SpanCheckedFile(std::vector<uint8_t> bytes, uint64_t start, uint64_t end)
      : bytes_(std::move(bytes)), start_(start), end_(end) {}
  bool Read(void* dst, uint32_t n, uint32_t& got) override {
    if (n > 0 && (pos_ < start_ || pos_ + n > end_)) std::abort();
    got = static_cast<uint32_t>(pos_ >= bytes_.size() ? 0 : std::min<uint64_t>(n, bytes_.size() - pos_));
    std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return true;
  }
  std::optional<uint64_t> Seek(int64_t off, int origin) override {
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(pos_)
                                       : static_cast<int64_t>(bytes_.size());
    if (base + off < 0) return std::nullopt;
    pos_ = static_cast<uint64_t>(base + off);
    return pos_;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t start_, end_, pos_ = 0;
};

}  // namespace

// libvorbisfile 1.3.7 itself leaks 8 bytes when some damaged headers are refused (ov_fopen alone does it too).
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kJunk = 37;
  std::vector<uint8_t> file(kJunk, 0x4F);  // 'O': junk that looks a little like a capture pattern
  file.insert(file.end(), data, data + size);
  file.insert(file.end(), kJunk, 0x67);
  FileSpan span;
  span.handle = std::make_unique<SpanCheckedFile>(std::move(file), kJunk, kJunk + size);
  span.start = kJunk;
  span.size = static_cast<uint32_t>(size);
  OggDecoder d;
  if (!d.OpenFromSpan(std::move(span))) return 0;
  std::vector<uint8_t> pcm(33076);
  // A bounded amount of output per input keeps the fuzzer on the parsing paths.
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < 8 && !d.IsEnd(); ++i) {
      uint32_t got = 0;
      d.Read(pcm.data(), static_cast<uint32_t>(pcm.size()), &got);
      if (got > pcm.size()) std::abort();
    }
    d.Seek(pass == 0 ? d.GetLength() / 2 : 0);
  }
  d.TotalSeconds();
  d.CurrentSeconds();
  return 0;
}
