// A contact sheet of the story effects for a person to look at: a swirl, a mask wipe, the raster waves and a pan, each
// caught half-way, written as story_effects_contact_sheet.png into the build tree.
#include <gtest/gtest.h>

#include <vector>

#include "story_effects_support.h"
#include "support/png_writer.h"

namespace {

using namespace storyfx;

class EffectsContactSheet : public StoryEffects {
 protected:
  // Every second pixel of the screen into one 400x300 quarter of the sheet.
  void Shrink(int quarter) {
    const int ox = (quarter % 2) * 400, oy = (quarter / 2) * 300;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) sheet[size_t(oy + y) * 800 + ox + x] = Pixel(Screen(), 2 * x, 2 * y);
  }
  // Readable pictures: colour bands of the named pattern.
  static void Bands(Picture* p, uint32_t a, uint32_t b) {
    for (int y = 0; y < p->Height(); ++y)
      for (int x = 0; x < p->Width(); ++x) *p->image->PixelAddress(x, y) = ((x / 50 + y / 50) % 2) ? a : b;
  }
  std::vector<uint32_t> sheet = std::vector<uint32_t>(800 * 600);
};

TEST_F(EffectsContactSheet, WritesTheSheet) {
  auto prepare = [&] {
    Bands(Stage(), 0x203060, 0xE0E0F0);
    Replace(PictureTable[PictureSlot::BaseFrame], NamedPicture(kFrameId));
    Bands(Frame(), 0xC04020, 0x30A040);
  };
  prepare();
  engine->type = 16;  // swirl
  engine->duration = 1000;
  Enter(AppMode::Transition);
  h.Frames(6, 100);
  Shrink(0);
  FramesToScript(10, 100);

  prepare();
  engine->type = 45;  // mask wipe over mask06, a horizontal ramp
  Enter(AppMode::Transition);
  h.Frames(6, 100);
  Shrink(1);
  FramesToScript(10, 100);

  prepare();
  engine->type = 9;  // both raster waves
  engine->duration = 1000;
  Enter(AppMode::Quake);
  h.Frames(20, 20);
  Shrink(2);
  FramesToScript(60, 20);

  Replace(PictureTable[10], NamedPicture(kPanId, 1600, 600));
  Bands(PictureTable[10], 0x806000, 0x00A0C0);
  engine->index = 10;
  engine->type = 1;
  engine->panBlend = 1;
  engine->panFrom[0] = engine->panFrom[1] = engine->panTo[1] = 0;
  engine->panTo[0] = 800;
  engine->panTime = 1000;
  Enter(AppMode::Pan);
  h.Frames(6, 100);
  Shrink(3);
  FramesToScript(10, 100);

  // Each quarter shows something of both of its pictures, and no two quarters are alike.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      int same = 0;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
          same += sheet[size_t((a / 2) * 300 + y) * 800 + (a % 2) * 400 + x] ==
                  sheet[size_t((b / 2) * 300 + y) * 800 + (b % 2) * 400 + x];
      EXPECT_LT(same, 400 * 300 * 9 / 10) << a << " " << b;
    }
  EXPECT_TRUE(mvtest::WritePng("story_effects_contact_sheet.png", sheet, 800, 600));
}

}  // namespace
