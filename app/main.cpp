// Program entry: fills the platform host with the real services and runs the shell.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/game_folder.h"
#include "app/window_proc.h"
#include "engine/sound/sound_device.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_timers.h"
#include "platform/process_setup.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_prompt.h"
#include "platform/sdl/sdl_sound_output.h"

namespace {

constexpr const char* kUsage =
    "usage: morivane [--script-check]\n"
    "Plays the game in the current folder (its script and system archives or folders); saves and settings go to its\n"
    "save folder. --script-check opens the developer's script check instead of the logo.\n"
    "One process at a time plays a game folder: a second start raises the open window, or, when that window is not\n"
    "this session's (a `morivane-tool play`, or a start with another XDG_RUNTIME_DIR), says the folder is in use and\n"
    "ends with 2.\n"
    "`make run` in the source tree starts the demo game from build/demo.\n";

}  // namespace

int main(int argc, char** argv) {
  plat::SetUpProcess();
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--script-check") {
      options.scriptCheck = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  plat::KeepFreedMemory();
  std::unique_ptr<plat::SdlHost> host = plat::MakeSdlHost();
  host->files = plat::MakePosixFiles(".");
  // Started where there is no game: say so once, make nothing (no save folder), and end.
  if (const std::string noGame = NoGameIn(*host->files); !noGame.empty()) {
    const std::string text = noGame + ". `make run` in the source tree starts the demo from build/demo.";
    if (host->ShowStartError("morivane", text)) std::fprintf(stderr, "morivane: %s\n", text.c_str());
    return 2;
  }
  host->timers = plat::MakeSystemTimers();
  host->openSound = plat::OpenSdlSoundOutput;
  // MOVIE SEAM: movies play through FFmpeg, their sound through the program's one mixer (silent without a device).
  host->openMovie = [h = host.get()](std::string_view path) {
    return plat::OpenFfmpegMovie(path, {h->files.get(), h->clock.get(), h->window.get(), soundDevice.device.get()});
  };
  host->openMovieAhead = [h = host.get()](std::string_view path) {
    return plat::OpenFfmpegMovieAhead(path,
                                      {h->files.get(), h->clock.get(), h->window.get(), soundDevice.device.get()});
  };
  host->prepareMovies = plat::PrepareFfmpegMovies;
  // PROMPT SEAM: the comment dialog, drawn over the frozen window picture with its own glyph source.
  host->prompt = plat::MakeSdlPrompt(host->window.get());
  host->Install();
  const int code = WinMain(options);
  // The device goes at program exit, before the host that opened it.
  soundDevice.Release();
  return code;
}
