// The glyph source over FreeType and HarfBuzz, reading the IPA font files.
#pragma once

#include <memory>
#include <string>

#include "platform/glyph_source.h"

namespace plat {

// The font files of the faces; the defaults are the IPA fonts of the Debian packages.
struct FontFiles {
  std::string mincho = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";  // Mincho and VerticalMincho
  std::string gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  std::string pGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
};

// FreeType rasteriser with HarfBuzz vertical forms; a face whose file cannot be opened makes SetFont fail.
std::unique_ptr<GlyphSource> MakeFreeTypeGlyphSource(const FontFiles& files = {});

}  // namespace plat
