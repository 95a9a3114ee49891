// Glyph source over FreeType and the IPA fonts, with vertical forms from HarfBuzz, in GDI's grey bitmap layout.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/cp932.h"
#include "platform/freetype/freetype_glyph_source.h"
#include "platform/memory.h"

namespace plat {
namespace {

// One font file, opened on first use and kept: Mincho and VerticalMincho share theirs.
struct FontFile {
  std::string path;
  bool tried = false;
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;  // glyph substitution only, so it needs no size
};

struct CachedGlyph {
  GlyphMetrics metrics;
  std::vector<uint8_t> rows;
};

// FreeType reports a font file it could not map, or whose tables it could not allocate, as a file it cannot open or
// does not know. Room for the file and its tables is asked for first: a refusal is a failed allocation of our own
// (std::bad_alloc, the face tried again at its next use), not a font that cannot be opened for good. The tables of an
// IPA face take a few megabytes.
constexpr size_t kFaceTablesRoom = size_t{8} << 20;

void RequireRoomToOpen(const std::string& path) {
  struct stat st {};
  const size_t file = ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  RequireHeadroom(file + kFaceTablesRoom);
}

// Drawn glyphs are few thousand codes at a handful of sizes; past this much the cache starts again.
constexpr size_t kCacheByteLimit = 32u << 20;

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  explicit FreeTypeGlyphSource(const FontFiles& files) {
    fonts[0].path = files.mincho;
    fonts[1].path = files.gothic;
    fonts[2].path = files.pGothic;
  }

  ~FreeTypeGlyphSource() override {
    std::lock_guard lock(openMutex);
    for (FontFile& f : fonts) {
      if (f.shaper) hb_font_destroy(f.shaper);
      if (f.face) FT_Done_Face(f.face);
    }
    if (library) FT_Done_FreeType(library);
  }

  bool SetFont(int height, Face face) override {
    current = nullptr;
    ascent = 0;
    if (height < 1) return false;
    FontFile* file = Open(face);
    if (!file) return false;
    if (FT_Set_Pixel_Sizes(file->face, 0, static_cast<FT_UInt>(height)) != 0) return false;
    current = file;
    currentFace = face;
    currentHeight = height;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(file->face, FT_SFNT_OS2));
    const double typoAscender = os2 && os2->version != 0xFFFF ? os2->sTypoAscender : file->face->ascender;
    ascent = static_cast<int>(std::lround(height * typoAscender / file->face->units_per_EM));
    return true;
  }

  int Ascent() const override { return ascent; }

  void OpenAhead(Face face) override { Open(face); }

  bool Glyph(uint16_t code, GlyphFormat f, GlyphMetrics& m, std::vector<uint8_t>& rows) override {
    m = GlyphMetrics{};
    rows.clear();
    if (!current) return false;
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(currentHeight)) << 24) |
                         (static_cast<uint64_t>(currentFace) << 17) | (static_cast<uint64_t>(f) << 16) | code;
    if (auto it = cache.find(key); it != cache.end()) {
      m = it->second.metrics;
      rows = it->second.rows;
      return true;
    }
    if (!Render(code, f, m, rows)) return false;
    if (cacheBytes > kCacheByteLimit) {
      cache.clear();
      cacheBytes = 0;
    }
    cacheBytes += rows.size() + sizeof(CachedGlyph) + sizeof(key);
    cache.emplace(key, CachedGlyph{m, rows});
    return true;
  }

 private:
  // Faces are opened under the lock, on whichever thread comes first; FreeType allows a face to be made while another
  // thread draws with a face made before.
  FontFile* Open(Face face) {
    std::lock_guard lock(openMutex);
    FontFile& f = fonts[face == Face::Gothic ? 1 : face == Face::PGothic ? 2 : 0];
    if (!f.tried) {
      RequireRoomToOpen(f.path);
      f.tried = true;
      // FreeType itself starts with the first font, not with the program.
      if (!libraryTried) {
        libraryTried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
      }
      if (!library || FT_New_Face(library, f.path.c_str(), 0, &f.face) != 0) {
        f.face = nullptr;
      } else {
        hb_blob_t* blob = hb_blob_create_from_file(f.path.c_str());
        hb_face_t* hbFace = hb_face_create(blob, 0);
        f.shaper = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
      }
    }
    return f.face ? &f : nullptr;
  }

  // The glyph of the font's vertical form of a character, or 0 when shaping gives none.
  hb_codepoint_t VerticalGlyph(char32_t u) {
    hb_buffer_t* buffer = hb_buffer_create();
    const uint32_t text = u;
    hb_buffer_add_utf32(buffer, &text, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(current->shaper, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_codepoint_t glyph = count == 1 ? info[0].codepoint : 0;
    hb_buffer_destroy(buffer);
    return glyph;
  }

  bool Render(uint16_t code, GlyphFormat f, GlyphMetrics& m, std::vector<uint8_t>& rows) {
    FT_Face face = current->face;
    const bool pair = code > 0xFF;
    const char32_t u = Cp932CodeToUnicode(code);
    FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
    if (index == 0) {
      m.cellIncX = pair ? currentHeight : currentHeight / 2;
      return true;
    }
    const bool vertical = currentFace == Face::VerticalMincho;
    if (vertical && pair && current->shaper) {
      if (hb_codepoint_t g = VerticalGlyph(u); g != 0) index = g;
    }
    // An "@" face lays single-byte characters on their side: turned clockwise and moved into the em box.
    const bool turned = vertical && !pair;
    if (turned) {
      FT_Matrix clockwise{0, 0x10000, -0x10000, 0};
      FT_Vector delta{(currentHeight - ascent) * 64, ascent * 64};
      FT_Set_Transform(face, &clockwise, &delta);
    }
    FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
    if (error == 0) error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    if (turned) FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0) return false;

    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    m.cellIncX = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    m.originX = slot->bitmap_left;
    m.originY = slot->bitmap_top;
    if (bitmap.width == 0 || bitmap.rows == 0) return true;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return false;
    m.blackBoxX = bitmap.width;
    m.blackBoxY = bitmap.rows;
    const uint32_t pitch = (bitmap.width + 3) & ~3u;
    rows.assign(static_cast<size_t>(pitch) * bitmap.rows, 0);
    const int top = f == GlyphFormat::Gray8 ? 64 : 16;
    const ptrdiff_t srcPitch = std::abs(bitmap.pitch);
    for (uint32_t y = 0; y < bitmap.rows; ++y) {
      // A negative pitch stores the bottom row first.
      const uint32_t srcRow = bitmap.pitch >= 0 ? y : bitmap.rows - 1 - y;
      const unsigned char* src = bitmap.buffer + srcRow * srcPitch;
      uint8_t* dst = rows.data() + static_cast<size_t>(y) * pitch;
      for (uint32_t x = 0; x < bitmap.width; ++x) dst[x] = static_cast<uint8_t>((src[x] * top + 127) / 255);
    }
    return true;
  }

  std::mutex openMutex;  // the library and the fonts' files while one is opened (OpenAhead may run on a worker)
  FT_Library library = nullptr;
  bool libraryTried = false;
  std::array<FontFile, 3> fonts;
  FontFile* current = nullptr;
  Face currentFace = Face::Mincho;
  int currentHeight = 0;
  int ascent = 0;
  std::unordered_map<uint64_t, CachedGlyph> cache;
  size_t cacheBytes = 0;
};

}  // namespace

std::unique_ptr<GlyphSource> MakeFreeTypeGlyphSource(const FontFiles& files) {
  return std::make_unique<FreeTypeGlyphSource>(files);
}

}  // namespace plat
