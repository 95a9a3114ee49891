// morivane-tool decode-ogg: the samples the engine's Ogg decoder reads from start to end, as a 16-bit PCM WAV.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "engine/sound/ogg_decoder.h"
#include "output_file.h"

namespace {

// A plain host file for the decoder's span (the tool takes host paths, not engine paths).
class HostFile : public plat::File {
 public:
  explicit HostFile(std::ifstream in, uint64_t size) : in_(std::move(in)), size_(size) {}
  bool Read(void* dst, uint32_t n, uint32_t& got) override {
    in_.read(static_cast<char*>(dst), n);
    got = static_cast<uint32_t>(in_.gcount());
    if (got < n && in_.eof()) {
      in_.clear();
      return true;
    }
    return !in_.bad() && got == n;
  }
  std::optional<uint64_t> Seek(int64_t off, int origin) override {
    in_.clear();
    const std::ios::seekdir dir = origin == 0 ? std::ios::beg : origin == 1 ? std::ios::cur : std::ios::end;
    in_.seekg(off, dir);
    if (!in_) return std::nullopt;
    return static_cast<uint64_t>(in_.tellg());
  }
  uint64_t Size() const override { return size_; }

 private:
  std::ifstream in_;
  uint64_t size_;
};

void Put16(std::ostream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void Put32(std::ostream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

int RunDecodeOgg(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    return tool::kBadArguments;
  }
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(args[0], ec);
  std::ifstream in(args[0], std::ios::binary);
  if (ec || !in) {
    const std::string reason = ec ? ec.message() : tool::SystemReason();
    std::fprintf(stderr, "decode-ogg: cannot read %s: %s\n", args[0].c_str(), reason.c_str());
    return tool::kFailed;
  }
  if (size > 0xFFFFFFFFu) {
    std::fprintf(stderr, "decode-ogg: %s is larger than 4 GiB\n", args[0].c_str());
    return tool::kFailed;
  }
  FileSpan span;
  span.handle = std::make_unique<HostFile>(std::move(in), size);
  span.size = static_cast<uint32_t>(size);
  OggDecoder decoder;
  if (!decoder.OpenFromSpan(std::move(span))) {
    std::fprintf(stderr, "decode-ogg: %s is not a seekable Ogg Vorbis stream\n", args[0].c_str());
    return tool::kFailed;
  }
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> piece(65536);
  while (!decoder.IsEnd()) {
    uint32_t got = 0;
    if (!decoder.Read(piece.data(), static_cast<uint32_t>(piece.size()), &got)) break;
    pcm.insert(pcm.end(), piece.begin(), piece.begin() + got);
  }
  const PcmFormat f = decoder.GetFormat();
  auto wav = [&](std::ostream& out) {
    out.write("RIFF", 4);
    Put32(out, static_cast<uint32_t>(36 + pcm.size()));
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, f.tag);
    Put16(out, f.channels);
    Put32(out, f.rate);
    Put32(out, f.bytesPerSec);
    Put16(out, f.blockAlign);
    Put16(out, f.bits);
    out.write("data", 4);
    Put32(out, static_cast<uint32_t>(pcm.size()));
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
  };
  std::string failure;
  if (!WriteWholeFile(args[1], wav, failure)) {
    std::fprintf(stderr, "decode-ogg: %s\n", failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kDecodeOgg{"decode-ogg", "IN.ogg OUT.wav",
                                     "decode an Ogg Vorbis file with the engine's decoder and write it as a WAV",
                                     RunDecodeOgg};
