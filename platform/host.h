// The set of platform services the engine uses, filled once at start with the real or the headless implementations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sound_device.h"

namespace plat {

class Clock;
class Timers;
class Window;
class Files;
class Dialogs;
class GlyphSource;
class TextPrompt;
class MoviePlayer;
class PreparedMovie;

struct Host {
  Clock* clock = nullptr;
  Timers* timers = nullptr;
  Window* window = nullptr;
  Files* files = nullptr;
  Dialogs* dialogs = nullptr;
  GlyphSource* glyphs = nullptr;
  TextPrompt* prompt = nullptr;
  OpenSoundOutput openSound;                                                // null result: no device
  std::function<std::unique_ptr<MoviePlayer>(std::string_view)> openMovie;  // null result: the movie cannot play
  std::function<void()>
      prepareMovies;  // readies what openMovie needs, ahead of the first movie (any thread); may be null
  // openMovie's work done ahead, on any thread; null result: nothing kept (the open in the frame meets the failure)
  std::function<std::unique_ptr<PreparedMovie>(std::string_view)> openMovieAhead;
  std::string lockDirectory;  // where the single-instance lock lives (InstanceLock::DefaultDirectory or a test's)
};

// The host in force; main() or a test fills it before any engine object exists.
Host& host();

}  // namespace plat
