// morivane-tool decode-ogg: the samples the engine's Ogg decoder reads from start to end, as a 16-bit PCM WAV.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "engine/sound/ogg_decoder.h"
#include "output_file.h"
#include "platform/posix/posix_files.h"

namespace {

// Low byte first, as WAV header fields are stored: 0x1234 is written as 34 12.
void Put16(std::ostream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

// Low half first, giving the four bytes in little-endian order.
void Put32(std::ostream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

int RunDecodeOgg(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    return tool::kBadArguments;
  }
  std::string why;
  auto in = plat::OpenHostFile(args[0], &why);
  if (!in) {
    std::fprintf(stderr, "decode-ogg: cannot read %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  const uint64_t size = in->Size();
  // The span's size is 32-bit, so a larger file is refused before the span is filled.
  if (size > 0xFFFFFFFFu) {
    std::fprintf(stderr, "decode-ogg: %s is larger than 4 GiB\n", args[0].c_str());
    return tool::kFailed;
  }
  FileSpan span;
  span.handle = std::move(in);
  span.size = static_cast<uint32_t>(size);
  OggDecoder decoder;
  // The decoder is handed the open file through the span.
  if (!decoder.OpenFromSpan(std::move(span))) {
    std::fprintf(stderr, "decode-ogg: %s is not a seekable Ogg Vorbis stream\n", args[0].c_str());
    return tool::kFailed;
  }
  const PcmFormat f = decoder.GetFormat();
  // The samples go out as they are decoded; the two sizes of the header are filled in at the end.
  auto wav = [&](std::ostream& out) {
    out.write("RIFF", 4);
    // Placeholder for the RIFF size at offset 4, written once the length of the samples is known.
    Put32(out, 0);
    out.write("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes long; its fields come from the decoder's format.
    Put32(out, 16);
    Put16(out, f.tag);
    Put16(out, f.channels);
    Put32(out, f.rate);
    Put32(out, f.bytesPerSec);
    Put16(out, f.blockAlign);
    Put16(out, f.bits);
    out.write("data", 4);
    // Placeholder for the data size at offset 40.
    Put32(out, 0);
    uint64_t data = 0;
    std::vector<uint8_t> piece(65536);
    // Stops at the stream's end, on a read the decoder refuses, or once a write has failed; after
    // a refused read the file keeps the samples decoded so far.
    while (out && !decoder.IsEnd()) {
      uint32_t got = 0;
      if (!decoder.Read(piece.data(), static_cast<uint32_t>(piece.size()), &got)) break;
      out.write(reinterpret_cast<const char*>(piece.data()), got);
      data += got;
    }
    // The RIFF size counts everything after its first 8 bytes, 36 + data for this 44-byte header,
    // and must fit in 32 bits.
    if (data > 0xFFFFFFFFu - 36) {
      out.setstate(std::ios::failbit);  // too long for a WAV: reported as a failed write
      return;
    }
    // Going back to patch the sizes needs a stream that can seek, which WriteWholeFile provides.
    out.seekp(4);
    Put32(out, static_cast<uint32_t>(36 + data));
    out.seekp(40);
    Put32(out, static_cast<uint32_t>(data));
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
