// The headless host: every platform service as a test double, installed into plat::host() for engine tests.
//
// No SDL is initialised. Files and glyphs are set by the test (the real Files over a temp directory, a fake or the
// FreeType glyph source). openSound gives an output that never renders (nothing plays until the test renders);
// openMovie is empty ("cannot play") until a test sets it, for example to fakeMovies.Opener().
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/glyph_source.h"
#include "platform/headless/fake_movie.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/manual_clock.h"
#include "platform/headless/recording_dialogs.h"
#include "platform/host.h"

namespace plat {

struct HeadlessHost {
  ManualClock clock;
  ManualTimers timers{clock};
  HeadlessWindow window;
  RecordingDialogs dialogs;
  ScriptedPrompt prompt;
  std::unique_ptr<Files> files;
  std::unique_ptr<GlyphSource> glyphs;
  OpenSoundOutput openSound;
  std::function<std::unique_ptr<MoviePlayer>(std::string_view)> openMovie;
  std::function<void()> prepareMovies;
  std::function<std::unique_ptr<PreparedMovie>(std::string_view)> openMovieAhead;
  FakeMovies fakeMovies{clock, window};  // scripted players over this host's clock and window
  std::string lockDirectory = "/tmp";    // where the single-instance lock lives; tests give their temp directory
  std::function<std::unique_ptr<FolderLock>()> lockGameFolder;  // empty: the game folder is not locked

  void Install();   // plat::host() := these services
  ~HeadlessHost();  // clears plat::host() if it still points here
};

std::unique_ptr<HeadlessHost> MakeHeadlessHost();

}  // namespace plat
