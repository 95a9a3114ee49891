// BMP decoding: a file read into a packed bitmap block, then the block decoded into the image's 32-bit rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/bitmap_rows.h"
#include "engine/graphics/picture.h"
#include "engine/graphics/picture_cache.h"
#include "platform/byte_order.h"

namespace {

// The largest block or pixel area a 32-bit program could ever have been given; anything claiming more is refused.
constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFF;

int32_t I32(const uint8_t* p) { return int32_t(plat::ReadLe32(p)); }

// Reads like the resource file does: never past the end, a short read copies what is left.
struct ByteReader {
  std::span<const uint8_t> bytes;
  uint64_t position = 0;

  void Seek(uint64_t offset) { position = std::min<uint64_t>(offset, bytes.size()); }
  void Read(uint8_t* dst, uint64_t count) {
    uint64_t n = std::min<uint64_t>(count, bytes.size() - position);
    if (n) std::memcpy(dst, bytes.data() + position, n);
    position += n;
  }
};

// Offsets in the 40-byte info header at the start of a block.
constexpr size_t kInfoSize = 0, kInfoWidth = 4, kInfoHeight = 8, kInfoBitCount = 14, kInfoCompression = 16,
                 kInfoColoursUsed = 32, kInfoColoursImportant = 36;
constexpr uint32_t kBitFields = 3;

// Bytes between the info header and the rows: a full table below 16 bits, the three masks for bit fields.
uint64_t TableRoom(uint32_t bitCount, uint32_t compression) {
  if (bitCount < 16) return uint64_t(4) << bitCount;
  return compression == kBitFields ? 12 : 0;
}

// Stored bytes per row for every depth, padded to 4 bytes; width is never negative here.
uint64_t RowBytes(uint32_t bitCount, int32_t width) { return (uint64_t(bitCount) * uint64_t(width) + 31) / 32 * 4; }

}  // namespace

int Image::Load(std::string_view path, int) {
  // A decode made ahead of this load, of the file as it is now, gives the same pixels without the wait.
  if (PictureCache::Shared().Take(path, *this)) return 0;
  return LoadBitmapFile(path) ? 0 : 1;
}

namespace {

// Where ReadBitmapBytes puts a file's parts in the block it makes, from the file's two headers.
struct BlockLayout {
  uint32_t pixelOffset = 0, bitCount = 0;
  uint64_t room = 0, tableBytes = 0, imageBytes = 0, blockBytes = 0;
};

// False for a file that is refused before decoding.
bool LayOut(ByteReader& in, uint8_t (&header)[54], BlockLayout& out) {
  // A file shorter than both headers reads as zeros where it ends.
  in.Read(header, sizeof header);
  in.Seek(14);
  if (header[0] != 'B' || header[1] != 'M') return false;
  out.pixelOffset = plat::ReadLe32(header + 10);
  const int32_t width = I32(header + 18);
  const int32_t height = I32(header + 22);
  out.bitCount = plat::ReadLe16(header + 28);
  const uint32_t compression = plat::ReadLe32(header + 30);
  const uint32_t coloursUsed = plat::ReadLe32(header + 46);

  out.room = TableRoom(out.bitCount, compression);
  out.tableBytes = coloursUsed != 0 ? uint64_t(coloursUsed) * 4 : out.room;
  if (compression == kBitFields) out.tableBytes += 12;
  // Top-down rows are not supported; a negative width would make negative rows.
  if (height < 0 || width < 0) return false;
  const uint64_t rowBytes = RowBytes(out.bitCount, width);
  if (height != 0 && rowBytes > kMaxBlockBytes / uint64_t(height)) return false;
  out.imageBytes = rowBytes * uint64_t(height);
  out.blockBytes = out.room + out.imageBytes + 44;
  return out.blockBytes <= kMaxBlockBytes;
}

}  // namespace

BitmapHandle Image::ReadBitmapBytes(std::span<const uint8_t> file) {
  ByteReader in{file};
  uint8_t header[54] = {};
  BlockLayout l;
  if (!LayOut(in, header, l)) return nullptr;

  auto block = std::make_unique<BitmapBlock>();
  block->bytes.reset(static_cast<uint8_t*>(std::calloc(l.blockBytes, 1)));
  if (!block->bytes) return nullptr;
  block->size = l.blockBytes;
  uint8_t* b = block->bytes.get();
  in.Read(b, std::min(40 + l.tableBytes, 40 + l.room + l.imageBytes));
  in.Seek(l.pixelOffset);
  in.Read(b + 40 + l.room, l.imageBytes);
  plat::WriteLe32(b + kInfoSize, 40);
  plat::WriteLe32(b + kInfoColoursUsed, 0);
  plat::WriteLe32(b + kInfoColoursImportant, 0);
  // Only a file that is handed on sets the depth: a refused one leaves the image as it was.
  bitDepth = l.bitCount;
  return block;
}

bool Image::DecodeBitmapBytes(std::span<const uint8_t> file) {
  ByteReader in{file};
  uint8_t header[54] = {};
  BlockLayout l;
  if (!LayOut(in, header, l)) return false;
  // A file whose rows follow a whole colour table and are all there already holds the block ReadBitmapBytes would
  // copy out of it, from its info header on, but for fields the decode does not read: it is decoded where it lies.
  // Every other file (a short table, rows elsewhere, a short file) goes through the block.
  if (l.pixelOffset == 54 + l.room && l.tableBytes >= l.room && file.size() >= 54 + l.room + l.imageBytes) {
    bitDepth = l.bitCount;
    return DecodeBlock(file.subspan(14, 40 + l.room + l.imageBytes)) == 1;
  }
  BitmapHandle block = ReadBitmapBytes(file);
  return block && DecodeBitmap(std::move(block), 0) == 1;
}

int Image::DecodeBitmap(BitmapHandle block, int) {
  if (!block) return 1;
  return DecodeBlock(std::span<const uint8_t>(block->bytes.get(), block->size));
}

int Image::DecodeBlock(std::span<const uint8_t> block) {
  const uint8_t* b = block.data();
  if (block.size() < 40) return 0;
  const int32_t width = I32(b + kInfoWidth);
  const int32_t height = I32(b + kInfoHeight);
  const uint32_t bitCount = plat::ReadLe16(b + kInfoBitCount);
  const uint32_t compression = plat::ReadLe32(b + kInfoCompression);
  if (width < 0 || height < 0) return 0;
  const bool supported =
      bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
  const uint64_t start = supported ? 40 + TableRoom(bitCount, compression) : 0;
  const uint64_t rowBytes = supported ? RowBytes(bitCount, width) : 0;
  const bool rowsPresent = supported && start + rowBytes * uint64_t(height) <= block.size();
  // A decode that writes every row needs no zeroed pixels first; one that fails leaves a zeroed picture.
  if (width != bounds.right || height != bounds.bottom) Allocate(width, height, !rowsPresent);

  if (!supported) return 0;
  // A zero dimension loads as an empty picture; an allocation that failed loads nothing.
  if (width == 0 || height == 0) return 1;
  if (!pixels) return 0;
  if (!rowsPresent) return 0;
  bmprows::RowDecoder decode = nullptr;
  switch (bitCount) {
    case 1:
      decode = bmprows::Depth1;
      break;
    case 4:
      decode = bmprows::Depth4;
      break;
    case 8:
      decode = bmprows::Depth8;
      break;
    case 16:
      decode = bmprows::Depth16;
      break;
    case 24:
      decode = bmprows::Depth24;
      break;
    default:  // 32, the only depth left
      decode = bmprows::Depth32;
      break;
  }
  for (int32_t y = 0; y < height; ++y)
    decode(b + start + rowBytes * uint64_t(height - 1 - y), b + 40, width, rowTable[y]);
  return 1;
}
