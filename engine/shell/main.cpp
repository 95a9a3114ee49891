// Program entry: fills the platform host with the real services and runs the shell.
#include "engine/shell/window_proc.h"
#include "engine/sound/sound_device.h"
#include "platform/ffmpeg/ffmpeg_movie.h"
#include "platform/posix_files.h"
#include "platform/sdl_host.h"
#include "platform/sound_device.h"
#include "platform/timers.h"

int main() {
  std::unique_ptr<plat::SdlHost> host = plat::MakeSdlHost();
  host->files = plat::MakePosixFiles(".");
  host->timers = plat::MakeSystemTimers();
  host->openSound = [] { return plat::SoundDevice::OpenSdl(); };
  // MOVIE SEAM: movies play through FFmpeg, their sound through the program's one mixer (silent without a device).
  host->openMovie = [h = host.get()](std::string_view path) {
    return plat::OpenFfmpegMovie(path, {h->files.get(), h->clock.get(), h->window.get(), soundDevice.device.get()});
  };
  // PROMPT SEAM: host->prompt, the comment dialog, once it exists.
  host->Install();
  const int code = WinMain();
  // The device goes at program exit, before the host that opened it.
  soundDevice.Release();
  return code;
}
