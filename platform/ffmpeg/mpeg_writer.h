// Writes small MPEG program-stream movies (MPEG-1 video, MP2 sound) with FFmpeg's own encoders: the demo game's movies
// and the fixtures of the player's tests, made at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plat {

struct MpegMovieRecipe {
  int width = 160, height = 120;  // even sizes
  int fps = 25;
  int frames = 25;
  bool video = true;
  bool sound = true;     // 44,100 Hz stereo, as long as the video (frames / fps seconds)
  double toneHz = 1000;  // the sound: a sine of this pitch in both channels at half scale
  // Paints frame `index` into `xrgb` (width x height, 0x00RRGGBB, row-major); black when empty.
  std::function<void(int index, uint32_t* xrgb)> paint;
};

// The bytes of the movie; nullopt when an encoder refuses the recipe. The same recipe gives the same bytes.
std::optional<std::vector<uint8_t>> EncodeMpegMovie(const MpegMovieRecipe& recipe);

}  // namespace plat
