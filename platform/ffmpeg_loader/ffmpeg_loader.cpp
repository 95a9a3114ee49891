// The program's side of the FFmpeg module: OpenFfmpegMovie and EncodeMpegMovie open libmv_ffmpeg.so from the
// program's own folder on first use and keep it open. Without the module a movie does not open and no movie is
// encoded, exactly as when FFmpeg refuses the file.
#include "platform/ffmpeg_loader/ffmpeg_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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
    const char* text = dlerror();
    const LoaderRefusal refusal = JudgeLoaderRefusal(text != nullptr ? text : path, ProbeCodeMapping);
    // Memory, not the module: the program ends as for any failed allocation (nothing is kept: a next call tries again).
    if (refusal.outOfMemory) throw std::bad_alloc();
    std::fprintf(stderr, "movies unavailable: %s\n", refusal.why.c_str());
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

// The folders of the libraries this process has loaded, in the order the loader lists them.
std::vector<std::string> LoadedLibraryFolders() {
  std::vector<std::string> folders;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& out = *static_cast<std::vector<std::string>*>(data);
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        const size_t slash = name.rfind('/');
        if (slash == std::string_view::npos) return 0;
        std::string folder(name.substr(0, slash + 1));
        for (const std::string& known : out) {
          if (known == folder) return 0;
        }
        out.push_back(std::move(folder));
        return 0;
      },
      &folders);
  return folders;
}

}  // namespace

LoaderRefusal JudgeLoaderRefusal(std::string_view dlerrorText, const CodeMappingProbe& probe) {
  LoaderRefusal refusal{false, std::string(dlerrorText)};
  // The loader's errno, as its text ends (strerror in the locale dlerror used, which is this one).
  const std::string noMemory = std::string(": ") + std::strerror(ENOMEM);
  if (dlerrorText.ends_with(noMemory)) {
    refusal.outOfMemory = true;
    return refusal;
  }
  // What glibc says when it cannot even allocate its message.
  if (dlerrorText.starts_with("out of memory")) {
    refusal.outOfMemory = true;
    return refusal;
  }
  // A mapping refused: the words end the text, after the object's name (which may hold any words of its own).
  for (std::string_view words : {": failed to map segment from shared object", ": cannot map zero-fill pages"}) {
    if (!dlerrorText.ends_with(words)) continue;
    const int error = probe(dlerrorText.substr(0, dlerrorText.size() - words.size()));
    if (error == 0 || error == ENOMEM || error == EAGAIN) {
      refusal.outOfMemory = true;
    } else {
      refusal.why += std::string(": ") + std::strerror(error);
    }
    return refusal;
  }
  return refusal;
}

int ProbeCodeMapping(std::string_view object) {
  std::string path(object);
  if (path.find('/') == std::string::npos) {
    path.clear();
    for (const std::string& folder : LoadedLibraryFolders()) {
      struct stat st {};
      if (::stat((folder + std::string(object)).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        path = folder + std::string(object);
        break;
      }
    }
    if (path.empty()) return 0;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  void* mapped = ::mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  const int error = mapped == MAP_FAILED ? errno : 0;
  if (mapped != MAP_FAILED) ::munmap(mapped, page);
  ::close(fd);
  return error;
}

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
