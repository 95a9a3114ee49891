// The movie player over FFmpeg: an MPEG file from the game folder, its frames laid over the window's presented
// picture, its sound through our own mixer.
#pragma once

#include <memory>
#include <string_view>

#include "platform/movie.h"

namespace plat {

class Clock;
class Files;
class RingMixer;
class Window;

struct FfmpegMovieOptions {
  Files* files = nullptr;       // opens the movie's file (the player reads it through what they opened)
  Clock* clock = nullptr;       // the movie's time when there is no sound to follow
  Window* window = nullptr;     // shows the frames while the player lives; may be null
  RingMixer* sound = nullptr;   // the program's mixer; null: the movie plays silent
  bool waitForDecoder = false;  // a clock the caller moves: no decoder thread, every read decodes what it needs,
                                // so the same calls give the same frames and samples on every run
};

// Null when the file is missing, not a movie, or holds neither MPEG video nor MPEG sound that decodes. A file that
// breaks off plays what decodes and then ends.
std::unique_ptr<MoviePlayer> OpenFfmpegMovie(std::string_view winPath, const FfmpegMovieOptions& options);
// The same open made ahead, on any thread (the window and the mixer are touched only by Show); null as there.
std::unique_ptr<PreparedMovie> OpenFfmpegMovieAhead(std::string_view winPath, const FfmpegMovieOptions& options);
// Loads the FFmpeg module now (it is otherwise loaded by the first movie, a long stall of that frame); any thread.
void PrepareFfmpegMovies();

}  // namespace plat
