// Movie playback over the client area.
#pragma once

#include <cstdint>
#include <memory>

namespace plat {

class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;  // stops and closes
  virtual void PlayFrom(int32_t ms) = 0;
  virtual void Stop() = 0;
  virtual int32_t Length() const = 0;    // ms
  virtual int32_t Position() const = 0;  // ms; equals Length() once the stream has ended

  // The window calls this as it presents, while the player is open: the current frame goes at (0, 0) of the
  // presented picture (0x00RRGGBB, width x height, row-major) at native size, clipped; nothing while no frame is due.
  virtual void PaintOver(uint32_t* picture, int width, int height) {}
  // Under a clock the caller moves: makes sure the mixer's next `frames` output frames of the movie's sound are in
  // its ring before they are rendered, so a run repeats exactly. Nothing to do for a player fed in real time.
  virtual void PrepareSound(uint32_t frames) {}
};

// A movie opened ahead of its showing, on any thread: its file read and its decoders open, nothing shown or heard
// and nothing of the window or the mixer touched until Show.
class PreparedMovie {
 public:
  virtual ~PreparedMovie() = default;
  // On the main thread, where the movie would be opened: the player, now on the window and the mixer, as an open of
  // the same file would have made it.
  virtual std::unique_ptr<MoviePlayer> Show() = 0;
};

}  // namespace plat
