// morivane-tool decode-bmp: decodes a BMP file with the engine's own loader and writes it as a PAM (RGB_ALPHA).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "engine/graphics/picture.h"
#include "pam.h"
#include "platform/posix/posix_files.h"

namespace {

// Reads a little-endian 32-bit field at offset at, counting bytes past the end of the file as 0,
// so a short header gives zeros and no read out of range; the bytes 20 03 00 00 give 800.
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < f.size() ? f[at + i] : 0) << (8 * i);
  return v;
}

// Why the loader refused a file, read from the same header fields it looks at.
std::string RefusalReason(const std::vector<uint8_t>& f, bool readFailed) {
  // A file shorter than two bytes, or one that does not start with "BM", is refused before any
  // other field is read.
  if (f.size() < 2 || f[0] != 'B' || f[1] != 'M') return "not a BMP file (it does not begin with \"BM\")";
  // Offsets 18 and 22 hold the info header's width and height, and offset 28 its bit count in the
  // low 16 bits.
  const int32_t width = int32_t(U32(f, 18)), height = int32_t(U32(f, 22));
  const uint32_t bitCount = U32(f, 28) & 0xFFFF;
  // With no block from ReadBitmapBytes, the reason is chosen from the signs of height and width;
  // otherwise DecodeBitmap refused the file and the bit count is named.
  if (readFailed) {
    if (height < 0) return "rows stored top-down (negative height) are not supported";
    if (width < 0) return "negative width";
    return "the header claims more pixel data than can be allocated";
  }
  return "unsupported bit count " + std::to_string(bitCount) + " (1, 4, 8, 16, 24 and 32 are supported)";
}

// args[0] is the BMP to read and args[1] the PAM to write.
int RunDecodeBmp(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    return tool::kBadArguments;
  }
  std::string why;
  const auto read = plat::ReadHostFile(args[0], &why);
  if (!read) {
    std::fprintf(stderr, "decode-bmp: cannot read %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  const std::vector<uint8_t>& file = *read;

  Picture picture;
  // Two stages: ReadBitmapBytes must return a block, then DecodeBitmap must return nonzero; which
  // stage failed selects the refusal text.
  BitmapHandle block = picture.image->ReadBitmapBytes(file);
  const bool readFailed = !block;
  if (readFailed || picture.image->DecodeBitmap(std::move(block), 0) == 0) {
    std::fprintf(stderr, "decode-bmp: %s: refused: %s\n", args[0].c_str(), RefusalReason(file, readFailed).c_str());
    return tool::kFailed;
  }
  const int w = picture.Width(), h = picture.Height();
  // A picture that decodes to zero width or height is refused, so no PAM is written without
  // pixels.
  if (w == 0 || h == 0) {
    std::fprintf(stderr, "decode-bmp: %s: the picture is empty (width or height 0); nothing written\n",
                 args[0].c_str());
    return tool::kFailed;
  }

  std::string failure;
  if (!WritePam(picture, args[1], failure)) {
    std::fprintf(stderr, "decode-bmp: %s\n", failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kDecodeBmp{"decode-bmp", "IN.bmp OUT.pam",
                                     "decode a BMP with the engine's decoder and write it as a PAM", RunDecodeBmp};
