// Program entry: fills the platform host with the real services and runs the shell.
#include <cstdio>
#include <string_view>

#include "app/window_proc.h"
#include "engine/sound/sound_device.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_timers.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_prompt.h"
#include "platform/sdl/sdl_sound_output.h"

int main(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--script-check") {
      options.scriptCheck = true;
    } else {
      std::fprintf(stderr, "usage: morivane [--script-check]\n");
      return 2;
    }
  }
  std::unique_ptr<plat::SdlHost> host = plat::MakeSdlHost();
  host->files = plat::MakePosixFiles(".");
  host->timers = plat::MakeSystemTimers();
  host->openSound = plat::OpenSdlSoundOutput;
  // MOVIE SEAM: movies play through FFmpeg, their sound through the program's one mixer (silent without a device).
  host->openMovie = [h = host.get()](std::string_view path) {
    return plat::OpenFfmpegMovie(path, {h->files.get(), h->clock.get(), h->window.get(), soundDevice.device.get()});
  };
  // PROMPT SEAM: the comment dialog, drawn over the frozen window picture with its own glyph source.
  host->prompt = plat::MakeSdlPrompt(host->window.get());
  host->Install();
  const int code = WinMain(options);
  // The device goes at program exit, before the host that opened it.
  soundDevice.Release();
  return code;
}
