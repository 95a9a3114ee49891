// The two movies in the game folder: MPEG-1 800x600 at 25 frames a second with MP2 sound, 3 s each; every frame
// shows the movie's name and its frame number, and each movie has a tone of its own.
#include <stdexcept>
#include <string>

#include "demo/demo.h"
#include "platform/ffmpeg/mpeg_writer.h"

namespace demo {

std::vector<uint8_t> DemoMovie(const std::string& name, uint32_t background, double toneHz) {
  plat::MpegMovieRecipe recipe;
  recipe.width = 800;
  recipe.height = 600;
  recipe.fps = 25;
  recipe.frames = 75;
  recipe.toneHz = toneHz;
  recipe.paint = [&](int index, uint32_t* xrgb) {
    Canvas c(recipe.width, recipe.height, 0xFF000000u | background);
    // A bar that crosses the picture once a second, so motion is visible at a glance.
    c.FillRect(index % 25 * recipe.width / 25, 520, recipe.width / 25, 40, 0xFFE0E0E0u);
    DrawLabel(c, 60, 200, name, 48, 0xFFFFFF);
    DrawLabel(c, 60, 300, "frame " + std::to_string(index), 48, 0xFFFFFF);
    for (size_t i = 0; i < c.argb.size(); ++i) xrgb[i] = c.argb[i] & 0x00FFFFFFu;
  };
  auto bytes = plat::EncodeMpegMovie(recipe);
  if (!bytes) throw std::runtime_error("the MPEG encoders refuse the movie " + name);
  return std::move(*bytes);
}

void AddMovies(DemoGame& game) {
  game.Add(Folder::Game, "morivane_op.mpg", DemoMovie("morivane_op.mpg", 0x203060, 440.0));
  game.Add(Folder::Game, "staffroll.mpg", DemoMovie("staffroll.mpg", 0x402020, 660.0));
}

}  // namespace demo
