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
class FolderLock;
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
  // The game folder's writer lock (FolderLock::Acquire on it); null result: another process plays that folder. Empty
  // on the headless host unless a play or a test sets it: tests run many programs in one process, where two opens of
  // one folder's lock would meet.
  std::function<std::unique_ptr<FolderLock>()> lockGameFolder;
  // A start refused, as a box of the program's own where there is a display (UTF-8, see SdlHost::ShowStartError);
  // false when it was not shown on screen. Empty: no box.
  std::function<bool(const std::string& captionUtf8, const std::string& textUtf8)> showStartError;
};

// The host in force; main() or a test fills it before any engine object exists.
Host& host();

}  // namespace plat
