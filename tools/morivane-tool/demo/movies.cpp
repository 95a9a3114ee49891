// The two movies in the game folder: MPEG-1 800x600 at 25 frames a second with MP2 sound, 3 s each; every frame
// shows snow falling over a night and the movie's caption fading in, and each movie has a tone of its own.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "demo/demo.h"
#include "platform/ffmpeg/mpeg_writer.h"

namespace demo {

std::vector<uint8_t> DemoMovie(const std::string& name, const std::string& caption, uint32_t background,
                               double toneHz) {
  plat::MpegMovieRecipe recipe;
  recipe.width = 800;
  recipe.height = 600;
  recipe.fps = 25;
  recipe.frames = 75;
  recipe.toneHz = toneHz;
  // A night with snow falling (every flake moves each frame, so motion shows at a glance) and the caption fading in.
  Canvas sky(recipe.width, recipe.height, 0xFF000000u | background);  // the movie's own colour over its upper half
  Gradient(sky, 0, recipe.height / 2, recipe.width, recipe.height / 2, 0xFF000000u | background, 0xFF080810u, 24);
  recipe.paint = [&](int index, uint32_t* xrgb) {
    Canvas c = sky;
    for (int i = 0; i < 90; ++i) {
      const double r = 1.5 + i % 4, speed = 2 + i % 5;
      const double x = (i * 97 + int(std::sin(index / 8.0 + i) * 12)) % recipe.width;
      const double y = std::fmod(i * 53 + index * speed, double(recipe.height));
      Ellipse(c, x, y, r, r, 0xC0FFFFFFu);
    }
    const uint32_t fade = uint32_t(std::min(255, index * 6));
    StampText(c, (recipe.width - TextWidth(caption, 48)) / 2, 250, caption, 48, fade << 24 | 0xF4F8FFu);
    for (size_t i = 0; i < c.argb.size(); ++i) xrgb[i] = c.argb[i] & 0x00FFFFFFu;
  };
  auto bytes = plat::EncodeMpegMovie(recipe);
  if (!bytes) throw std::runtime_error("the MPEG encoders refuse the movie " + name);
  return std::move(*bytes);
}

void AddMovies(DemoGame& game) {
  game.Add(Folder::Game, "morivane_op.mpg", DemoMovie("morivane_op.mpg", "MORIVANE", 0x203060, 440.0));
  game.Add(Folder::Game, "staffroll.mpg", DemoMovie("staffroll.mpg", "また、雪の日に", 0x402020, 660.0));
}

}  // namespace demo
