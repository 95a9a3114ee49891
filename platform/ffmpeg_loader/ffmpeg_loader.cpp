// The program's side of the FFmpeg module: OpenFfmpegMovie and EncodeMpegMovie open libmv_ffmpeg.so from the
// program's own folder on first use and keep it open. Without the module a movie does not open and no movie is
// encoded, exactly as when FFmpeg refuses the file.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/ffmpeg/module_entry.h"
#include "platform/ffmpeg/mpeg_writer.h"

namespace plat {
namespace {

struct FfmpegModule {
  MvFfmpegOpenMovieFn openMovie = nullptr;
  MvFfmpegOpenMovieAheadFn openMovieAhead = nullptr;
  MvFfmpegEncodeMpegFn encodeMpeg = nullptr;
};

// The folder of the running executable; never a path from input or the environment.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the dynamic loader failed for memory: a segment of the module or of a library it needs could not be mapped
// (they lie beside the running program and among the system's libraries, where code may run: a mapping refused there
// is memory refused), or the loader's own allocations failed. Its reasons carry no errno: they are known by their
// words.
bool LoaderOutOfMemory(std::string_view why) {
  if (why.find("static TLS") != std::string_view::npos) return false;  // a table of fixed size, full: not memory
  for (std::string_view words : {"failed to map segment", "cannot map zero-fill pages", "annot allocate memory",
                                 "out of memory", "cannot create shared object descriptor"}) {
    if (why.find(words) != std::string_view::npos) return true;
  }
  return false;
}

FfmpegModule LoadModule() {
  FfmpegModule module;
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "movies unavailable: the program's folder is unknown\n");
    return module;
  }
  const std::string path = folder + kFfmpegModuleName;
  // Kept open for the life of the process: its players and their threads may live until exit.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    // Memory, not the module: the program ends as for any failed allocation (nothing is kept: a next call tries again).
    if (why != nullptr && LoaderOutOfMemory(why)) throw std::bad_alloc();
    std::fprintf(stderr, "movies unavailable: %s\n", why != nullptr ? why : path.c_str());
    return module;
  }
  auto openMovie = reinterpret_cast<MvFfmpegOpenMovieFn>(dlsym(handle, "MvFfmpegOpenMovie"));
  auto openMovieAhead = reinterpret_cast<MvFfmpegOpenMovieAheadFn>(dlsym(handle, "MvFfmpegOpenMovieAhead"));
  auto encodeMpeg = reinterpret_cast<MvFfmpegEncodeMpegFn>(dlsym(handle, "MvFfmpegEncodeMpeg"));
  if (openMovie == nullptr || openMovieAhead == nullptr || encodeMpeg == nullptr) {
    std::fprintf(stderr, "movies unavailable: %s lacks its entry points\n", path.c_str());
    return module;
  }
  module.openMovie = openMovie;
  module.openMovieAhead = openMovieAhead;
  module.encodeMpeg = encodeMpeg;
  return module;
}

// Tried once; a module that failed to load stays unavailable (but for memory, which throws std::bad_alloc).
const FfmpegModule& Module() {
  static const FfmpegModule module = LoadModule();
  return module;
}

}  // namespace

void PrepareFfmpegMovies() { Module(); }

std::unique_ptr<MoviePlayer> OpenFfmpegMovie(std::string_view winPath, const FfmpegMovieOptions& options) {
  const FfmpegModule& module = Module();
  if (module.openMovie == nullptr) return nullptr;
  return std::unique_ptr<MoviePlayer>(module.openMovie(winPath.data(), winPath.size(), &options));
}

std::unique_ptr<PreparedMovie> OpenFfmpegMovieAhead(std::string_view winPath, const FfmpegMovieOptions& options) {
  const FfmpegModule& module = Module();
  if (module.openMovieAhead == nullptr) return nullptr;
  return std::unique_ptr<PreparedMovie>(module.openMovieAhead(winPath.data(), winPath.size(), &options));
}

std::optional<std::vector<uint8_t>> EncodeMpegMovie(const MpegMovieRecipe& recipe) {
  const FfmpegModule& module = Module();
  if (module.encodeMpeg == nullptr) return std::nullopt;
  std::optional<std::vector<uint8_t>> out;
  module.encodeMpeg(&recipe, &out);
  return out;
}

}  // namespace plat
