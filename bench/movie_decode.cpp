// Benchmark: the movie player's decoding and conversion of a demo-like movie (800x600, 25 frames a second, MP2
// sound) as a share of its running time on one core, and laying one frame over the presented picture against a
// memcpy of the frame, both measured in this run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/bench_util.h"
#include "engine/sound/mixer.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/mpeg_writer.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/manual_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/sound_device.h"

namespace {

constexpr int kW = 800, kH = 600, kFps = 25, kFrames = 150;  // 6 s

// Like the demo's movies: a flat background, blocks of "text" and a bar that moves.
void Paint(int index, uint32_t* px) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint32_t c = 0x203060u + uint32_t((x + y) / 16);
      if (y >= 200 && y < 260 && x >= 60 && x < 60 + 24 * ((index % 20) + 4) && (x / 6 + y / 9) % 3 != 0) {
        c = 0xFFFFFF;
      }
      if (y >= 520 && y < 560 && x / 32 == index % 25) c = 0xE0E0E0;
      px[size_t(y) * kW + size_t(x)] = c;
    }
  }
}

}  // namespace

int main() {
  plat::MpegMovieRecipe recipe;
  recipe.width = kW;
  recipe.height = kH;
  recipe.fps = kFps;
  recipe.frames = kFrames;
  recipe.toneHz = 440;
  recipe.paint = Paint;
  auto bytes = plat::EncodeMpegMovie(recipe);
  if (!bytes) {
    std::fprintf(stderr, "movie_decode: the encoders refuse the movie\n");
    return 1;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mv-bench-movie";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "movie.mpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  auto files = plat::MakePosixFiles(dir.string());
  plat::ManualClock clock;
  plat::HeadlessWindow window;
  auto device = std::make_unique<Mixer>();

  // The whole movie played on the calling thread: every frame decoded, converted and drawn, all the sound decoded,
  // resampled and mixed.
  std::vector<uint32_t> picture(size_t(kW) * kH);
  std::vector<int16_t> mix(2 * 1764);
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    auto movie = plat::OpenFfmpegMovie("movie.mpg", {files.get(), &clock, &window, device.get(), true});
    if (movie == nullptr) {
      std::fprintf(stderr, "movie_decode: the player refuses the movie\n");
      return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    movie->PlayFrom(0);
    for (int f = 0; f < kFrames; ++f) {
      movie->PaintOver(picture.data(), kW, kH);
      movie->PrepareSound(1764);
      device->Render(mix.data(), 1764);  // 40 ms
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const double seconds = double(kFrames) / kFps;

  // One frame laid over the picture, the frame already decoded.
  auto movie = plat::OpenFfmpegMovie("movie.mpg", {files.get(), &clock, &window, nullptr, true});
  movie->PlayFrom(0);
  movie->PaintOver(picture.data(), kW, kH);
  const double paintNs = bench::Time([&] { movie->PaintOver(picture.data(), kW, kH); }, 50);
  const double memcpyNs = bench::MemcpyNs(size_t(kW) * kH * 4);
  std::filesystem::remove_all(dir);

  std::printf("movie player, %d x %d at %d frames a second with MP2 sound, %.0f s\n", kW, kH, kFps, seconds);
  std::printf(
      "  decode, convert, resample, mix and draw: %.1f ms for the whole movie, %.3f of its length "
      "(goal: at most 0.125)\n",
      best * 1000, best / seconds);
  std::printf("  one frame over the picture: %.1f us, %.2f memcpy's of the frame (goal: at most 1.5)\n", paintNs / 1000,
              paintNs / memcpyNs);
  return 0;
}
