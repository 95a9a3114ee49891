// 32-bit pictures: the Image bitmap with its plain and SIMD blit loops, the Picture holder and the PictureTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/geometry.h"

// Pixels are 0xAARRGGBB words (bytes B, G, R, A in memory), rows top first. The alpha byte is only meaningful in
// pictures decoded from 32-bit files; every blending blit writes 0 there.

using Rect = plat::Rect;

// A destination size for the scaled blits (width, height).
struct Size {
  int cx = 0, cy = 0;
};

class Picture;

// Frees the blocks that pixel and bitmap allocations take with malloc-style calls (they never throw).
struct FreeBlock {
  void operator()(void* p) const noexcept;
};

// The packed bitmap that ReadBitmapFile hands to DecodeBitmap: the 40-byte info header, the colour-table room,
// then the stored rows. Zero-filled where the file had nothing.
struct BitmapBlock {
  std::unique_ptr<uint8_t[], FreeBlock> bytes;
  size_t size = 0;
};
using BitmapHandle = std::unique_ptr<BitmapBlock>;

// The file that Image::ReadBitmapFile opens for a path: a drive path as it is, anything else below the current
// directory.
std::string BitmapFilePath(std::string_view path);

// Level 1 or 2: the plain loops; 3 or 4: the SIMD loops. Computed once.
int32_t GetCpuLevel();

// Readies `count` pixel blocks for pictures of this size (for a worker: it touches their memory), so that making such
// pictures later takes a block already in memory.
void WarmPixelBlocks(int width, int height, int count);
// Readies at least `count` kept blocks for pictures of the size, zeroed or not, with every page of the new ones
// touched here rather than in the frame that first writes them.
void KeepPixelBlocks(int width, int height, int count);

class Image {
 public:
  Image();
  virtual ~Image();  // slot 0
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Slots 1-3: BMP loading, shared by both variants.
  virtual int Load(std::string_view path, int extra);          // 0 loaded, 1 failed
  virtual BitmapHandle ReadBitmapFile(std::string_view path);  // null on failure; a returned block sets bitDepth
  virtual int DecodeBitmap(BitmapHandle block, int extra);     // 1 decoded (or null block), 0 refused

  // Slots 4-8: the blits from a source picture into this image. All return 0. srcRect null: the whole source;
  // dstSize null: unscaled; clip null: this image's bounds (a given clip is clamped to the bounds in place).
  virtual int BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) = 0;
  virtual int BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) = 0;
  virtual int BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                        const Size* dstSize, Rect* clip) = 0;
  virtual int BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) = 0;
  virtual int BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                             const Size* dstSize, Rect* clip) = 0;

  // The stored-file half of ReadBitmapFile, for callers that already hold the bytes (tools, fuzzing).
  BitmapHandle ReadBitmapBytes(std::span<const uint8_t> file);
  // ReadBitmapBytes then DecodeBitmap, with the same result, but a well-formed file is decoded where it lies, without
  // the block's copy of it: true when decoded.
  bool DecodeBitmapBytes(std::span<const uint8_t> file);
  // ReadBitmapFile then DecodeBitmap the same way (what Load does when the picture cache holds nothing).
  bool LoadBitmapFile(std::string_view path);

  bool Create(int width, int height);  // pixels are zero
  // Create, then Fill(colour, nullptr): the same pixels, each written once rather than cleared first.
  bool CreateFilled(int width, int height, uint32_t colour);
  // `cleared` false: the caller overwrites every pixel, so a reused block need not be zeroed first.
  void Allocate(int width, int height, bool cleared = true);
  int Release();
  void GetSize(int& width, int& height) const;
  void SetFlags(uint32_t bits) { flags |= bits; }
  // There is no device context here: the window is painted from the pixels.
  uint32_t* GetMemoryDC() const { return pixels; }
  int SetColorKey(int r, int g, int b);
  uint32_t* PixelAddress(int x, int y) const;
  int Fill(uint32_t colour, const Rect* rect);  // 0 filled, 1 no pixels; colour 0xFFFFFFFF means fillColor

  // 0 draw, 1 nothing to draw, 2 the source rectangle reaches outside the source image.
  int ClipBlit(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip);

  int Width() const { return bounds.right; }
  int Height() const { return bounds.bottom; }

  static constexpr uint32_t kDibSection = 0x80000000u;

  std::unique_ptr<uint8_t[], FreeBlock> rawBlock;  // pixels lie in it
  uint32_t* pixels = nullptr;
  Rect bounds{};
  int32_t stride = 0;
  std::unique_ptr<uint32_t*[], FreeBlock> rowTable;  // one entry per row
  uint32_t colorKey = 0x00FF00;
  uint32_t fillColor = 0;
  uint32_t flags = 0;
  uint32_t bitDepth = 0;

  // Blit scratch, written by ClipBlit and read by the loop of the same call.
  Rect srcRect{};
  Rect dstRect{};
  int32_t unscaled = 0;
  int32_t errorX = 0;
  int32_t remainderX = 0;
  int32_t destWidth = 0;
  int32_t stepX = 0;
  int32_t errorY = 0;
  int32_t remainderY = 0;
  int32_t destHeight = 0;
  int32_t stepY = 0;

 private:
  int DecodeBlock(std::span<const uint8_t> block);  // DecodeBitmap's work on the block's bytes
};

// Integer loops, one pixel at a time.
class PlainImage final : public Image {
 public:
  ~PlainImage() override;
  int BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                const Size* dstSize, Rect* clip) override;
  int BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                     const Size* dstSize, Rect* clip) override;
};

// Vector loops (SSE2 on x86-64); the same bytes as PlainImage except where noted at BlitAlpha and for copies
// within one picture that overlap to the right.
class MmxImage final : public Image {
 public:
  ~MmxImage() override;
  int BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitCopy(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                const Size* dstSize, Rect* clip) override;
  int BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) override;
  int BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                     const Size* dstSize, Rect* clip) override;

  // The copy of base's rectangle followed by the blend of other's, in one pass, when both blits would draw the
  // same unscaled area of three distinct pictures; false (nothing drawn) when that does not hold.
  bool CopyThenBlendInOnePass(Picture* base, Picture* other, int x, int y, const Rect& rect, uint32_t destWeight,
                              uint32_t srcWeight);
  // BlitKeyed of base's rectangle of rect's size at (x, y) to the same place here, then BlitBlend of other's `rect` at
  // (x, y), unscaled, in one pass, when both rectangles lie wholly inside their pictures and the three pictures are
  // distinct; false (nothing drawn) otherwise. A layer blended over the scene restored from the stage.
  bool KeyedCopyThenBlendInOnePass(Picture* base, Picture* other, int x, int y, const Rect& rect, uint32_t destWeight,
                                   uint32_t srcWeight);
  // Every row made a keyed copy of `source`'s onto nothing, then `overlay`'s row alpha-blended over it, and `source`'s
  // row keyed onto `also`'s (if given), each row in one go; all this image's size and distinct from each other.
  void KeyedCopyThenAlphaRows(const Image& source, const Image& overlay, Image* also);
};

// Which image variant a picture holds; the default constructor picks it from GetCpuLevel.
enum class ImageForm { Plain, Mmx };

class Picture {
 public:
  Picture();
  explicit Picture(ImageForm form);  // tests and benchmarks compare the two forms
  virtual ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  virtual int Load(std::string_view path, int extra);
  virtual BitmapHandle ReadBitmapFile(std::string_view path);
  virtual int DecodeBitmap(BitmapHandle block, int extra);

  int32_t Width() const;
  int32_t Height() const;
  bool CreateKeyed(int width, int height);
  // CreateKeyed, then BlitKeyed(source, 0, 0) of the whole of `source`: the same pixels, in one pass where the source
  // is the new picture's size (no clearing of memory the copy writes over; a stage copy is a whole screen a command).
  bool CreateKeyedCopy(int width, int height, Picture* source);
  // CreateKeyedCopy(width, height, source), then BlitAlpha(overlay, 0, 0) of the whole of `overlay`; `also` (if given)
  // first gets BlitKeyed(source, 0, 0) of source's (0, 0, width, height). The same pixels, in one pass where the
  // sources and `also` are the new picture's size (the translucent backdrop over a scene, which the stage gets back as
  // well).
  bool CreateKeyedCopyUnder(int width, int height, Picture* source, Picture* overlay, Picture* also = nullptr);
  bool FillRect(int x, int y, int w, int h, uint32_t colour);

  int BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip);
  int BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip);
  int BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                const Size* dstSize, Rect* clip);
  int BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                     const Size* dstSize, Rect* clip);

  // Level 0: nothing; 1-255: copy of base's rectangle (sx, sy, w, h) to (x, y), then other's same rectangle blended
  // over it by the level; 256 up: keyed copy of other's rectangle. The level is taken as unsigned 16 bits.
  bool CopyThenBlend(Picture* base, int x, int y, Picture* other, int sx, int sy, int w, int h, int level,
                     int unused = 0);

  int32_t interlacePhase = 0;
  std::unique_ptr<Image> image;
};

// Copies count pixels with their alpha byte cleared (a window's pixels carry none).
void CopyColourRow(uint32_t* to, const uint32_t* from, int count);
// Sets count pixels to one value.
void FillPixelRow(uint32_t* row, uint32_t value, int count);
// A keyed copy onto nothing: each pixel that is the key becomes zero, the others are copied.
void KeyedCopyRow(uint32_t* to, const uint32_t* from, int count, uint32_t key);

// Rectangle and level operations. A null picture draws nothing (and they still return true).
bool CopyRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h);
bool BlitKeyedRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h);
bool BlitAlphaRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h);
// Level 0: nothing; 1-255: blend scaled to dstW x dstH; 256 up: keyed copy, unscaled.
bool BlendRect(Picture* dst, int x, int y, int dstW, int dstH, Picture* src, int unused, int sx, int sy, int w, int h,
               int level);
// Level 0: nothing; 1-254: faded alpha blit; 255 up: keyed copy, unscaled.
bool BlendRectFaded(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level);

// Blend modes beyond the five blits. Levels are taken as unsigned 16 bits; level 0 draws nothing and gives false.
class PixelBlender {
 public:
  // D += (floor(S * A / 256) * L) >> 8 per channel, clamped at 255, where the source alpha A is not 0.
  bool AddAlpha(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level);
  // AddAlpha with the source rectangle stretched to dstW x dstH.
  bool AddAlphaScaled(Picture* dst, int x, int y, int dstW, int dstH, Picture* src, int sx, int sy, int srcW, int srcH,
                      int level);
  // Multiply by the source alpha; level above 255 is a keyed copy.
  bool MultiplyAlpha(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level);
};

// The PictureTable indexes that more than one part of the program relies on.
struct PictureSlot {
  static constexpr int Stage = 0;                      // the stage as shown, 800x600, lives with the window
  static constexpr int BaseFrame = 1;                  // the stage being built
  static constexpr int Screen = 64;                    // what the window shows, 800x600, lives with the window
  static constexpr int BackUp = 65;                    // the clean background
  static constexpr int BackgroundWithCharacters = 66;  // background with the character slots drawn
};

inline constexpr int kPictureTableSize = 67;
// Each index is owned by whoever stores a picture there; the owner deletes it when done.
extern Picture* PictureTable[kPictureTableSize];
