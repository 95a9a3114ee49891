// Pictures and images: the processor probe, pixel allocation, keys, fills, clipping set-up and level operations.
#include "engine/graphics/picture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/graphics/blit_pixels.h"
#include "engine/graphics/row_split.h"
#include "engine/resource/worker_pool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

Picture* PictureTable[kPictureTableSize] = {};

namespace {

// The program ran in a 32-bit address space: a pixel block of 2 GiB or more could never be had. Refusing such sizes
// keeps a damaged header from exhausting the machine.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFF;

int32_t ProbeCpuLevel() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 1;
  if (!(edx & (1u << 23))) return 2;
  return (edx & (1u << 15)) ? 4 : 3;
#else
  return 2;  // no vector loops of our own here; the plain form is the one to use
#endif
}

std::unique_ptr<Image> MakeImage(ImageForm form) {
  if (form == ImageForm::Mmx) return std::make_unique<MmxImage>();
  return std::make_unique<PlainImage>();
}

int64_t Clamp32(int64_t v) {
  return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// Advances a scaled blit's source start past n clipped destination pixels: the error counter as if the stepping had
// run over them. Wide products are taken in 128 bits; an advance past every picture stays past it.
void ClipLeading(int64_t src, int64_t dst, int64_t n, int64_t& start, int64_t& error) {
  __int128 e = __int128(src) * n - dst;
  if (e > 0) {
    __int128 k = e / dst + 1;
    e -= __int128(dst) * k;
    start += int64_t(std::min<__int128>(k, __int128(1) << 34));
  }
  error = int64_t(e);
}

// Under AddressSanitizer a kept block is poisoned until it is handed out again, so that a picture's pixels used after
// it is gone are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define MV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(MV_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define MV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MV_POISON(p, n) ((void)(p), (void)(n))
#define MV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Pixel blocks of pictures from 128 KiB up, kept when freed. Such blocks are mapped fresh by the allocator, and the
// first touch of fresh memory costs a page fault a page (on a virtual machine about ten times what drawing the picture
// costs); screens and loads make and drop such pictures all the time, most of them of the few sizes of the screen,
// the backgrounds, the characters and the system pictures. A kept block costs at most its zeroing, which the pool
// does ahead for the screen's size.
// The block freed last is handed out first, except under AddressSanitizer, where the one freed longest ago is, so
// that a kept block stays poisoned as long as it can, as the allocator's quarantine would keep it. The oldest are
// dropped first when the shelf is full.
class BlockShelf {
 public:
#if defined(MV_ADDRESS_SANITIZER)
  // Under AddressSanitizer every freed block waits in the allocator's quarantine, so smaller blocks come back fresh
  // too: from 16 KiB, which takes in a slot's 100x75 thumbnail, made and dropped ten times a page drawn.
  static constexpr size_t kSmallest = size_t(16) << 10;
#else
  static constexpr size_t kSmallest = size_t(128) << 10;
#endif
  static constexpr size_t kMostHeld = size_t(64) << 20;
#if defined(MV_ADDRESS_SANITIZER)
  static constexpr bool kNewestFirst = false;
#else
  // The block freed last is the likeliest to be still in the processor's caches.
  static constexpr bool kNewestFirst = true;
#endif

  static BlockShelf& Shared() {
    static BlockShelf* shelf = new BlockShelf();  // never freed: pictures may outlive any static
    return *shelf;
  }

  // A block of exactly `bytes`, zeroed when `cleared`, or null when none is kept. A block zeroed ahead goes to a
  // caller that wants one cleared, any other block first to one that does not.
  uint8_t* Take(size_t bytes, bool cleared) {
    uint8_t* block = nullptr;
    bool clean = false;
    {
      std::lock_guard lock(mutex_);
      size_t found = blocks_.size();
      for (size_t n = 0; n < blocks_.size(); ++n) {
        const size_t i = kNewestFirst ? blocks_.size() - 1 - n : n;
        if (blocks_[i].bytes != bytes) continue;
        if (found == blocks_.size()) found = i;
        if (blocks_[i].clean == cleared) {
          found = i;
          break;
        }
      }
      if (found < blocks_.size()) {
        block = blocks_[found].block;
        clean = blocks_[found].clean;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(found));
        held_ -= bytes;
      }
    }
    if (block != nullptr) {
      MV_UNPOISON(block, bytes);
      if (cleared && !clean) std::memset(block, 0, bytes);
    }
    return block;
  }

  // A kept block of the size that was not zeroed ahead, in the order Take hands them out, taken off the shelf (for a
  // worker to zero), or null.
  uint8_t* TakeUncleared(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (size_t n = 0; n < blocks_.size(); ++n) {
      const size_t i = kNewestFirst ? blocks_.size() - 1 - n : n;
      if (blocks_[i].bytes != bytes || blocks_[i].clean) continue;
      uint8_t* block = blocks_[i].block;
      blocks_.erase(blocks_.begin() + std::ptrdiff_t(i));
      held_ -= bytes;
      MV_UNPOISON(block, bytes);
      return block;
    }
    return nullptr;
  }

  // Keeps the block (`clean`: all its bytes are zero), dropping the oldest ones to make room; a block larger than the
  // whole shelf is freed (false).
  bool Put(uint8_t* block, size_t bytes, bool clean) {
    std::vector<uint8_t*> dropped;
    bool kept = false;
    {
      std::lock_guard lock(mutex_);
      if (bytes >= kSmallest && bytes <= kMostHeld) {
        size_t oldest = 0;
        while (held_ + bytes > kMostHeld) {
          const Kept& old = blocks_[oldest++];
          MV_UNPOISON(old.block, old.bytes);  // back to the allocator as it was handed out
          dropped.push_back(old.block);
          held_ -= old.bytes;
        }
        blocks_.erase(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(oldest));
        blocks_.push_back({block, bytes, clean});
        held_ += bytes;
        MV_POISON(block, bytes);
        kept = true;
      }
    }
    for (uint8_t* old : dropped) std::free(old);
    if (!kept) std::free(block);
    return kept;
  }

  // Kept blocks of the size: all of them, or those zeroed ahead.
  size_t Count(size_t bytes, bool onlyCleared) {
    std::lock_guard lock(mutex_);
    return size_t(std::count_if(blocks_.begin(), blocks_.end(),
                                [&](const Kept& b) { return b.bytes == bytes && (b.clean || !onlyCleared); }));
  }

 private:
  struct Kept {
    uint8_t* block;
    size_t bytes;
    bool clean;
  };
  std::mutex mutex_;
  std::vector<Kept> blocks_;  // oldest first
  size_t held_ = 0;
};

size_t PixelBlockBytes(int width, int height) { return size_t(width) * size_t(height) * 4 + 7; }

constexpr int kScreenBlocksKept = 16;

// One refill at a time, for the screen's size only: the pictures made and dropped by the frames. Not where the drawing
// was kept on one thread: the zeroing would only take the caller's core, and be wasted on blocks then wholly written.
void RefillLater(int width, int height) {
  static std::atomic<bool> pending{false};
  if (width != plat::kScreenWidth || height != plat::kScreenHeight || gfx::SingleThread() || pending.exchange(true)) {
    return;
  }
  // Not worth a thread's wake-up in the frame: the blocks are readied when the pool next wakes, and until then a
  // picture made cleared zeroes its block itself.
  res::WorkerPool::Shared().PostUnwoken([width, height] {
    WarmPixelBlocks(width, height, kScreenBlocksKept);
    pending = false;
  });
}

Rect RectOf(int sx, int sy, int w, int h) {
  return Rect{sx, sy, int(Clamp32(int64_t(sx) + w)), int(Clamp32(int64_t(sy) + h))};
}

}  // namespace

void FreeBlock::operator()(void* p) const noexcept { std::free(p); }

namespace {

// A new block with a write to every page: its pages fault in here rather than in the frame that first draws on it.
uint8_t* TouchedBlock(size_t bytes, bool zeroed) {
  auto* block = static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
  if (block != nullptr) {
    for (size_t i = 0; i < bytes; i += 4096) static_cast<volatile uint8_t*>(block)[i] = 0;
  }
  return block;
}

}  // namespace

void WarmPixelBlocks(int width, int height, int count) {
  const size_t bytes = PixelBlockBytes(width, height);
  if (bytes < BlockShelf::kSmallest) return;
  BlockShelf& shelf = BlockShelf::Shared();
  for (size_t held = shelf.Count(bytes, true); held < size_t(count); ++held) {
    // A block that a picture left is zeroed here, so that the frame making the next cleared picture need not.
    auto* block = shelf.TakeUncleared(bytes);
    if (block != nullptr) {
      std::memset(block, 0, bytes);
    } else if ((block = TouchedBlock(bytes, true)) == nullptr) {
      return;
    }
    if (!shelf.Put(block, bytes, true)) return;
  }
}

void KeepPixelBlocks(int width, int height, int count) {
  const size_t bytes = PixelBlockBytes(width, height);
  if (bytes < BlockShelf::kSmallest) return;
  BlockShelf& shelf = BlockShelf::Shared();
  for (size_t held = shelf.Count(bytes, false); held < size_t(count); ++held) {
    uint8_t* block = TouchedBlock(bytes, false);
    if (block == nullptr || !shelf.Put(block, bytes, false)) return;
  }
}

int32_t GetCpuLevel() {
  static const int32_t level = ProbeCpuLevel();
  return level;
}

// ---- Image ----

Image::Image() = default;

Image::~Image() { Release(); }

bool Image::Create(int width, int height) {
  Allocate(width, height, true);
  return pixels && bounds.right == width && bounds.bottom == height;
}

bool Image::CreateFilled(int width, int height, uint32_t colour) {
  Allocate(width, height, false);
  if (!pixels || bounds.right != width || bounds.bottom != height) return false;
  Fill(colour, nullptr);
  return true;
}

void Image::Allocate(int width, int height, bool cleared) {
  Release();
  if (width <= 0 || height <= 0) return;
  uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (bytes > kMaxPixelBytes) return;
  // New pixels are zero (a DIB section started zeroed too); a size that cannot be had leaves us empty. A frame takes a
  // kept block, and the pool readies the next ones. Workers take fresh memory (they can wait for its pages), but for
  // their decodes, which overwrite every pixel: a kept block of the size costs them nothing to hand out.
  uint8_t* block = nullptr;
  if ((!cleared || !res::WorkerPool::OnWorker()) && bytes + 7 >= BlockShelf::kSmallest) {
    block = BlockShelf::Shared().Take(size_t(bytes) + 7, cleared);
    RefillLater(width, height);
  }
  // Pixels about to be wholly written need no zeroing (calloc clears reused heap memory with a pass of its own).
  if (block == nullptr) block = static_cast<uint8_t*>(cleared ? std::calloc(bytes + 7, 1) : std::malloc(bytes + 7));
  rawBlock.reset(block);
  rowTable.reset(static_cast<uint32_t**>(std::calloc(size_t(height), sizeof(uint32_t*))));
  if (!rawBlock || !rowTable) {
    Release();
    return;
  }
  auto address = reinterpret_cast<uintptr_t>(rawBlock.get());
  pixels = reinterpret_cast<uint32_t*>((address + 7) & ~uintptr_t(7));
  bounds = Rect{0, 0, width, height};
  stride = width * 4;
  for (int y = 0; y < height; ++y) rowTable[y] = pixels + size_t(y) * size_t(width);
}

int Image::Release() {
  if (rawBlock && pixels != nullptr) {
    const size_t bytes = PixelBlockBytes(bounds.right, bounds.bottom);
    if (bytes >= BlockShelf::kSmallest) BlockShelf::Shared().Put(rawBlock.release(), bytes, false);
  }
  rawBlock.reset();
  rowTable.reset();
  pixels = nullptr;
  bounds = Rect{};
  stride = 0;
  return 0;
}

void Image::GetSize(int& width, int& height) const {
  width = pixels ? bounds.right : 0;
  height = pixels ? bounds.bottom : 0;
}

int Image::SetColorKey(int r, int g, int b) {
  colorKey = uint32_t(r) * 65536u + uint32_t(g) * 256u + uint32_t(b);
  return 0;
}

uint32_t* Image::PixelAddress(int x, int y) const {
  if (!pixels || x < 0 || y < 0 || x >= bounds.right || y >= bounds.bottom) return nullptr;
  return rowTable[y] + x;
}

int Image::Fill(uint32_t colour, const Rect* rect) {
  if (!pixels) return 1;
  if (colour == 0xFFFFFFFFu) colour = fillColor;
  Rect r = bounds;
  if (rect) {
    r.left = std::max(rect->left, bounds.left);
    r.top = std::max(rect->top, bounds.top);
    r.right = std::min(rect->right, bounds.right);
    r.bottom = std::min(rect->bottom, bounds.bottom);
  }
  if (r.left >= r.right) return 0;
  for (int y = r.top; y < r.bottom; ++y) FillPixelRow(rowTable[y] + r.left, colour, r.right - r.left);
  return 0;
}

int Image::ClipBlit(Picture* src, int x, int y, const Rect* srcRectIn, const Size* dstSize, Rect* clipIn) {
  // A clip passed in is clamped in the caller's storage first, whether or not anything is drawn.
  Rect clip = bounds;
  if (clipIn) {
    clipIn->left = std::max(clipIn->left, bounds.left);
    clipIn->top = std::max(clipIn->top, bounds.top);
    clipIn->right = std::min(clipIn->right, bounds.right);
    clipIn->bottom = std::min(clipIn->bottom, bounds.bottom);
    clip = *clipIn;
  }
  Image* s = blit::SourceImage(src);
  if (!s || !pixels) return 1;
  // 64-bit throughout: positions and products from callers must not wrap into the pictures.
  int64_t sl, st, sr, sb;
  if (srcRectIn) {
    sl = srcRectIn->left, st = srcRectIn->top, sr = srcRectIn->right, sb = srcRectIn->bottom;
  } else {
    sl = s->bounds.left, st = s->bounds.top, sr = s->bounds.right, sb = s->bounds.bottom;
  }
  const int64_t srcW = sr - sl, srcH = sb - st;
  int64_t dl, dt, dr, db;
  if (!dstSize || (dstSize->cx == srcW && dstSize->cy == srcH)) {
    unscaled = 1;
    dl = x, dt = y, dr = int64_t(x) + srcW, db = int64_t(y) + srcH;
    if (clip.left > x) {
      sl += clip.left - int64_t(x);
      dl = clip.left;
    }
    if (clip.top > y) {
      st += clip.top - int64_t(y);
      dt = clip.top;
    }
    if (int64_t(x) + srcW > clip.right) {
      sr -= int64_t(x) + srcW - clip.right;
      dr = clip.right;
    }
    if (int64_t(y) + srcH > clip.bottom) {
      sb -= int64_t(y) + srcH - clip.bottom;
      db = clip.bottom;
    }
    if (sl >= sr || st >= sb) return 1;
  } else {
    unscaled = 0;
    const int64_t dstW = dstSize->cx, dstH = dstSize->cy;
    dl = x, dt = y, dr = int64_t(x) + dstW, db = int64_t(y) + dstH;
    int64_t ex = -dstW, ey = -dstH;
    destWidth = int32_t(dstW);
    destHeight = int32_t(dstH);
    if (dstW == 0 || dstH == 0) return 1;
    if (int64_t n = int64_t(clip.left) - x; n > 0) {
      ClipLeading(srcW, dstW, n, sl, ex);
      dl = clip.left;
    }
    if (int64_t n = int64_t(clip.top) - y; n > 0) {
      ClipLeading(srcH, dstH, n, st, ey);
      dt = clip.top;
    }
    dr = std::min<int64_t>(dr, clip.right);
    db = std::min<int64_t>(db, clip.bottom);
    if (sl >= sr || st >= sb || dl >= dr || dt >= db) return 1;
    stepX = int32_t(srcW / dstW);
    remainderX = int32_t(srcW % dstW);
    stepY = int32_t(srcH / dstH);
    remainderY = int32_t(srcH % dstH);
    errorX = int32_t(ex - 1);
    errorY = int32_t(ey - 1);
  }
  if (sl < s->bounds.left || st < s->bounds.top || sr > s->bounds.right || sb > s->bounds.bottom) return 2;
  srcRect = Rect{int(sl), int(st), int(sr), int(sb)};
  dstRect = Rect{int(dl), int(dt), int(dr), int(db)};
  return 0;
}

// ---- PlainImage / MmxImage destructors: the base releases the pixels ----

PlainImage::~PlainImage() = default;
MmxImage::~MmxImage() = default;

// ---- Picture ----

Picture::Picture() : Picture(GetCpuLevel() >= 3 ? ImageForm::Mmx : ImageForm::Plain) {}

Picture::Picture(ImageForm form) : image(MakeImage(form)) {}

Picture::~Picture() = default;

int Picture::Load(std::string_view path, int extra) { return image->Load(path, extra); }
BitmapHandle Picture::ReadBitmapFile(std::string_view path) { return image->ReadBitmapFile(path); }
int Picture::DecodeBitmap(BitmapHandle block, int extra) { return image->DecodeBitmap(std::move(block), extra); }

int32_t Picture::Width() const {
  int w = 0, h = 0;
  if (image) image->GetSize(w, h);
  return w;
}

int32_t Picture::Height() const {
  int w = 0, h = 0;
  if (image) image->GetSize(w, h);
  return h;
}

bool Picture::CreateKeyed(int width, int height) {
  if (!image->Create(uint16_t(width), uint16_t(height))) return false;
  image->SetColorKey(0, 255, 0);
  return true;
}

bool Picture::CreateKeyedCopy(int width, int height, Picture* source) {
  const Image* s = blit::SourceImage(source);
  const bool direct = s != nullptr && s != image.get() && width > 0 && height > 0 && s->bounds.left == 0 &&
                      s->bounds.top == 0 && s->bounds.right > 0 && s->bounds.bottom > 0;
  if (!direct) {
    if (!CreateKeyed(width, height)) return false;
    if (source != nullptr) BlitKeyed(source, 0, 0, nullptr, nullptr, nullptr);
    return true;
  }
  image->Allocate(uint16_t(width), uint16_t(height), false);
  if (!image->pixels || image->bounds.right != width || image->bounds.bottom != height) return false;
  image->SetColorKey(0, 255, 0);
  const uint32_t key = s->colorKey;
  // The source covers the top left; what it leaves is zero, as a cleared picture would keep it.
  const int covered = std::min(width, int(s->bounds.right)), coveredRows = std::min(height, int(s->bounds.bottom));
  auto band = [&](int64_t first, int64_t last) {
    for (int64_t y = first; y < last; ++y) {
      uint32_t* row = image->rowTable[y];
      if (y >= coveredRows) {
        std::memset(row, 0, size_t(width) * 4);
        continue;
      }
      KeyedCopyRow(row, s->rowTable[y], covered, key);
      if (covered < width) std::memset(row + covered, 0, size_t(width - covered) * 4);
    }
  };
  if (gfx::WorthSplitting(height, width)) {
    gfx::SplitRows(0, height, width, band);
  } else {
    band(0, height);
  }
  return true;
}

bool Picture::CreateKeyedCopyUnder(int width, int height, Picture* source, Picture* overlay, Picture* also) {
  const Image* s = blit::SourceImage(source);
  const Image* o = blit::SourceImage(overlay);
  Image* a = blit::SourceImage(also);  // one without pixels takes no copy
  const Rect stageRect{0, 0, width, height};
  auto* simd = dynamic_cast<MmxImage*>(image.get());
  auto whole = [&](const Image* i) {
    return i != nullptr && i != image.get() && i->bounds.left == 0 && i->bounds.top == 0 && i->bounds.right == width &&
           i->bounds.bottom == height;
  };
  const bool alsoInPass = a == nullptr || (dynamic_cast<MmxImage*>(a) != nullptr && whole(a) && a != s && a != o);
  if (simd == nullptr || !whole(s) || !whole(o) || !alsoInPass || width != uint16_t(width) ||
      height != uint16_t(height)) {
    if (also != nullptr) also->BlitKeyed(source, 0, 0, &stageRect, nullptr, nullptr);
    if (!CreateKeyedCopy(width, height, source)) return false;
    BlitAlpha(overlay, 0, 0, nullptr, nullptr, nullptr);
    return true;
  }
  image->Allocate(width, height, false);
  if (!image->pixels || image->bounds.right != width || image->bounds.bottom != height) {
    if (a != nullptr) a->BlitKeyed(source, 0, 0, &stageRect, nullptr, nullptr);
    return false;
  }
  image->SetColorKey(0, 255, 0);
  simd->KeyedCopyThenAlphaRows(*s, *o, a);
  return true;
}

bool Picture::FillRect(int x, int y, int w, int h, uint32_t colour) {
  Rect r = RectOf(x, y, w, h);
  return image->Fill(colour, &r) == 0;
}

int Picture::BlitKeyed(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  return image->BlitKeyed(src, x, y, srcRect, dstSize, clip);
}

int Picture::BlitAlpha(Picture* src, int x, int y, const Rect* srcRect, const Size* dstSize, Rect* clip) {
  return image->BlitAlpha(src, x, y, srcRect, dstSize, clip);
}

int Picture::BlitBlend(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                       const Size* dstSize, Rect* clip) {
  return image->BlitBlend(src, x, y, destWeight, srcWeight, srcRect, dstSize, clip);
}

int Picture::BlitAlphaFaded(Picture* src, int x, int y, uint32_t destWeight, uint32_t srcWeight, const Rect* srcRect,
                            const Size* dstSize, Rect* clip) {
  return image->BlitAlphaFaded(src, x, y, destWeight, srcWeight, srcRect, dstSize, clip);
}

bool Picture::CopyThenBlend(Picture* base, int x, int y, Picture* other, int sx, int sy, int w, int h, int level, int) {
  const uint32_t l = uint16_t(level);
  if (l == 0) return true;
  Rect r = RectOf(sx, sy, w, h);
  if (l >= 256) {
    image->BlitKeyed(other, x, y, &r, nullptr, nullptr);
    return true;
  }
  const uint32_t p = (255 - l) * 0x010101u, q = l * 0x010101u;
  if (auto* simd = dynamic_cast<MmxImage*>(image.get());
      simd && simd->CopyThenBlendInOnePass(base, other, x, y, r, p, q))
    return true;
  image->BlitCopy(base, x, y, &r, nullptr, nullptr);
  image->BlitBlend(other, x, y, p, q, &r, nullptr, nullptr);
  return true;
}

// ---- rectangle and level operations ----

namespace {
Image* DestImage(Picture* dst) { return dst && dst->image ? dst->image.get() : nullptr; }
}  // namespace

bool CopyRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h) {
  if (Image* d = DestImage(dst)) {
    Rect r = RectOf(sx, sy, w, h);
    d->BlitKeyed(src, x, y, &r, nullptr, nullptr);
  }
  return true;
}

bool BlitKeyedRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h) {
  return CopyRect(dst, x, y, src, sx, sy, w, h);
}

bool BlitAlphaRect(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h) {
  if (Image* d = DestImage(dst)) {
    Rect r = RectOf(sx, sy, w, h);
    d->BlitAlpha(src, x, y, &r, nullptr, nullptr);
  }
  return true;
}

bool BlendRect(Picture* dst, int x, int y, int dstW, int dstH, Picture* src, int, int sx, int sy, int w, int h,
               int level) {
  Image* d = DestImage(dst);
  const uint32_t l = uint16_t(level);
  if (!d || l == 0) return true;
  Rect r = RectOf(sx, sy, w, h);
  if (l >= 256) {
    d->BlitKeyed(src, x, y, &r, nullptr, nullptr);
  } else {
    Size size{dstW, dstH};
    d->BlitBlend(src, x, y, (255 - l) * 0x010101u, l * 0x010101u, &r, &size, nullptr);
  }
  return true;
}

bool BlendRectFaded(Picture* dst, int x, int y, Picture* src, int sx, int sy, int w, int h, int level) {
  Image* d = DestImage(dst);
  const uint32_t l = uint16_t(level);
  if (!d || l == 0) return true;
  Rect r = RectOf(sx, sy, w, h);
  if (l >= 255) {
    d->BlitKeyed(src, x, y, &r, nullptr, nullptr);
  } else {
    d->BlitAlphaFaded(src, x, y, (255 - l) * 0x010101u, l * 0x010101u, &r, nullptr, nullptr);
  }
  return true;
}
