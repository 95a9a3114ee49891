// What libmv_ffmpeg.so exports and the program looks up by name: both sides are built from the same headers in the
// same build, so the C++ types may cross.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plat {
class MoviePlayer;
class PreparedMovie;
struct FfmpegMovieOptions;
struct MpegMovieRecipe;
}  // namespace plat

// The module's file, beside the program.
inline constexpr char kFfmpegModuleName[] = "libmv_ffmpeg.so";

extern "C" {
// OpenFfmpegMovie: the caller owns the player (null as there).
using MvFfmpegOpenMovieFn = plat::MoviePlayer* (*)(const char* winPath, size_t size,
                                                   const plat::FfmpegMovieOptions* options);
// OpenFfmpegMovieAhead: the caller owns the result (null as there).
using MvFfmpegOpenMovieAheadFn = plat::PreparedMovie* (*)(const char* winPath, size_t size,
                                                          const plat::FfmpegMovieOptions* options);
// EncodeMpegMovie, its result in *out.
using MvFfmpegEncodeMpegFn = void (*)(const plat::MpegMovieRecipe* recipe, std::optional<std::vector<uint8_t>>* out);
}
