// Minimal PNG writer: IHDR, one IDAT of stored deflate blocks, IEND.
#include "harness/png_writer.h"

#include <array>
#include <vector>

#include "platform/posix/host_output.h"

namespace harness {
namespace {

// The table is built once, on the first call. Passing an earlier result as `crc` continues that
// checksum over more bytes.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The CRC covers the type and data but not the length, so `start` is taken after the length is
// written.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBe32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(std::span<const uint32_t> pixels, int width, int height) {
  // Pixels beyond width x height are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return {};
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (1 + size_t(width) * 3));
  for (int y = 0; y < height; ++y) {
    // Every row is a filter byte plus 3 bytes a pixel. For example, 800 pixels make 2401 bytes.
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * width + x];
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
    }
  }
  // The zlib header: deflate with a 32K window. 0x7801 is a multiple of 31, as the header check
  // requires.
  std::vector<uint8_t> z{0x78, 0x01};
  // Adler-32 of the uncompressed bytes, appended big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // Stored blocks hold at most 65535 bytes each, and the `off == 0` test makes the loop emit at
  // least one block.
  for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - off);
    bool last = off + n >= raw.size();
    // The first byte sets only BFINAL on the last block, with type 00 (stored). LEN and its
    // complement follow, low byte first. For example, n = 65535 gives FF FF 00 00.
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + off, raw.begin() + off + n);
    if (last) break;
  }
  PutBe32(z, (b << 16) | a);

  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, uint32_t(width));
  PutBe32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, std::span<const uint32_t> pixels, int width, int height) {
  const std::vector<uint8_t> png = EncodePng(pixels, width, height);
  std::string failure;
  // The failure text from the write is dropped, and only the result is returned.
  return !png.empty() && plat::WriteHostFile(path, png, failure);
}

}  // namespace harness
