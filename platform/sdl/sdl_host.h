// The real host: SDL2 window, events and message boxes, the monotonic clock; the program's main installs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/glyph_source.h"
#include "platform/host.h"
#include "platform/text_prompt.h"
#include "platform/timers.h"
#include "platform/window.h"

namespace plat {

struct SdlHost {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Window> window;
  std::unique_ptr<Dialogs> dialogs;
  // Filled by main from the other services' factories.
  std::unique_ptr<Timers> timers;
  std::unique_ptr<Files> files;
  std::unique_ptr<GlyphSource> glyphs;
  std::unique_ptr<TextPrompt> prompt;
  OpenSoundOutput openSound;
  std::function<std::unique_ptr<MoviePlayer>(std::string_view)> openMovie;
  std::function<void()> prepareMovies;
  std::function<std::unique_ptr<PreparedMovie>(std::string_view)> openMovieAhead;

  // plat::host() := these services, lock directory InstanceLock::DefaultDirectory(), the current folder's writer
  // lock, ShowStartError.
  void Install();
  // A box of the program's own before the game runs, UTF-8 (host paths need no CP932 form). False when it could not
  // be shown on screen: its text then went to standard error as "caption: text".
  bool ShowStartError(const std::string& captionUtf8, const std::string& textUtf8);
  ~SdlHost();  // clears plat::host(), closes the window, quits SDL
};

// Initialises SDL's video (events and message boxes work even when no window can be made later) and makes the clock,
// the window (not created yet) and the message boxes. SIGINT, SIGTERM and SIGHUP become a Quit event, and end a
// message box that is up at once (its process too); a box's process also ends when the program is killed.
std::unique_ptr<SdlHost> MakeSdlHost();

// The Windows key number of a key event from its SDL scancode (the USB usage) and keycode, with NumLock on or off;
// 0 for keys the engine never hears of.
int VirtualKeyOf(int scancode, int32_t keycode, bool numLock);

}  // namespace plat
