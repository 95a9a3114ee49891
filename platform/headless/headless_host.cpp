// The headless host: installs the test doubles as the platform services.
#include "platform/headless/headless_host.h"

namespace plat {

// Every service is pointed at this object's doubles. They stay owned here, so this host must
// outlive the engine's use of plat::host().
void HeadlessHost::Install() {
  Host& h = host();
  h.clock = &clock;
  h.timers = &timers;
  h.window = &window;
  h.files = files.get();
  h.dialogs = &dialogs;
  h.glyphs = glyphs.get();
  h.prompt = &prompt;
  h.openSound = openSound;
  h.openMovie = openMovie;
  h.prepareMovies = prepareMovies;
  h.openMovieAhead = openMovieAhead;
  h.lockDirectory = lockDirectory;
  h.lockGameFolder = lockGameFolder;
}

HeadlessHost::~HeadlessHost() {
  Host& h = host();
  // The whole host is reset only while its window is still this one, so a host installed later is
  // left alone.
  if (h.window == &window) h = Host{};
}

std::unique_ptr<HeadlessHost> MakeHeadlessHost() {
  auto h = std::make_unique<HeadlessHost>();
  h->openSound = [](SoundSource&) { return std::make_unique<SoundOutput>(); };
  return h;
}

}  // namespace plat
