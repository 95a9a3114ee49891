// The entry points of libmv_ffmpeg.so, the only symbols it exports: the program opens it on first use, so starting a
// program does not load FFmpeg's hundred-odd libraries (platform/ffmpeg_loader/).
#include "platform/ffmpeg/module_entry.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/mpeg_writer.h"

extern "C" {

__attribute__((visibility("default"))) plat::MoviePlayer* MvFfmpegOpenMovie(const char* winPath, size_t size,
                                                                            const plat::FfmpegMovieOptions* options) {
  return plat::OpenFfmpegMovie(std::string_view(winPath, size), *options).release();
}

__attribute__((visibility("default"))) plat::PreparedMovie* MvFfmpegOpenMovieAhead(
    const char* winPath, size_t size, const plat::FfmpegMovieOptions* options) {
  return plat::OpenFfmpegMovieAhead(std::string_view(winPath, size), *options).release();
}

__attribute__((visibility("default"))) void MvFfmpegEncodeMpeg(const plat::MpegMovieRecipe* recipe,
                                                               std::optional<std::vector<uint8_t>>* out) {
  *out = plat::EncodeMpegMovie(*recipe);
}

}  // extern "C"
