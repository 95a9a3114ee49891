// The glyph source double lives in the harness library; tests keep their old name for it.
#pragma once

#include "harness/fake_glyph_source.h"

namespace mvtest {
using harness::FakeGlyphSource;
}  // namespace mvtest
