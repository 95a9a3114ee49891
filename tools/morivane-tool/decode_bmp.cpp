// morivane-tool decode-bmp: decodes a BMP file with the engine's own loader and writes it as a PAM (RGB_ALPHA).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "engine/graphics/picture.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(at + i < f.size() ? f[at + i] : 0) << (8 * i);
  return v;
}

// Why the loader refused a file, read from the same header fields it looks at.
std::string RefusalReason(const std::vector<uint8_t>& f, bool readFailed) {
  if (f.size() < 2 || f[0] != 'B' || f[1] != 'M') return "not a BMP file (it does not begin with \"BM\")";
  const int32_t width = int32_t(U32(f, 18)), height = int32_t(U32(f, 22));
  const uint32_t bitCount = U32(f, 28) & 0xFFFF;
  if (readFailed) {
    if (height < 0) return "rows stored top-down (negative height) are not supported";
    if (width < 0) return "negative width";
    return "the header claims more pixel data than can be allocated";
  }
  return "unsupported bit count " + std::to_string(bitCount) + " (1, 4, 8, 16, 24 and 32 are supported)";
}

int RunDecodeBmp(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: morivane-tool decode-bmp IN.bmp OUT.pam\n");
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "decode-bmp: cannot read %s\n", args[0].c_str());
    return 1;
  }
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  Picture picture;
  BitmapHandle block = picture.image->ReadBitmapBytes(file);
  const bool readFailed = !block;
  if (readFailed || picture.image->DecodeBitmap(std::move(block), 0) == 0) {
    std::fprintf(stderr, "decode-bmp: %s: refused: %s\n", args[0].c_str(), RefusalReason(file, readFailed).c_str());
    return 1;
  }
  const int w = picture.Width(), h = picture.Height();
  if (w == 0 || h == 0) {
    std::fprintf(stderr, "decode-bmp: %s: the picture is empty (width or height 0); nothing written\n",
                 args[0].c_str());
    return 1;
  }

  // Written beside the target and renamed, so a failed write never leaves half a file.
  const std::string temp = args[1] + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<char> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
      const uint32_t* px = picture.image->rowTable[y];
      for (int x = 0; x < w; ++x) {
        row[size_t(x) * 4 + 0] = char(px[x] >> 16);
        row[size_t(x) * 4 + 1] = char(px[x] >> 8);
        row[size_t(x) * 4 + 2] = char(px[x]);
        row[size_t(x) * 4 + 3] = char(px[x] >> 24);  // the stored fourth byte
      }
      out.write(row.data(), std::streamsize(row.size()));
    }
    if (!out.flush()) {
      std::fprintf(stderr, "decode-bmp: cannot write %s\n", temp.c_str());
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, args[1], ec);
  if (ec) {
    std::fprintf(stderr, "decode-bmp: cannot write %s: %s\n", args[1].c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return 1;
  }
  return 0;
}

}  // namespace

MV_TOOL_COMMAND("decode-bmp", "decode-bmp IN.bmp OUT.pam", RunDecodeBmp);
