// The movie a script is about to play, opened on the worker pool before its mode begins.
//
// The script's read-ahead names the movie a mode ahead will play; the pool opens it (the file read and probed, its
// decoders open, its first pictures decoded), and the movie screen takes it as it would open the file. It is taken
// only while the file is the one opened (the same FileStamp); a missing, damaged or changed file is opened by the
// screen as without this, so its box comes from the screen in its frame, never from the pool. One movie is held: a
// prediction of another replaces it, and a read-ahead that no longer meets a movie drops it.
//
// Threads: the public methods are for the main thread; the pool's task shares only the core, under its mutex.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/resource/worker_pool.h"

namespace plat {
class MoviePlayer;
}

// The files of the two movie modes, in the game directory.
inline constexpr char kOpeningMovieFile[] = "morivane_op.mpg";
inline constexpr char kStaffRollMovieFile[] = "staffroll.mpg";

// The path a movie screen plays a file of the game directory from: the current directory, "\" and the file name.
std::string MoviePath(std::string_view fileName);

class MovieAhead {
 public:
  static MovieAhead& Shared();

  explicit MovieAhead(res::WorkerPool& pool);
  ~MovieAhead();  // drops what is held and waits for an open under way
  MovieAhead(const MovieAhead&) = delete;
  MovieAhead& operator=(const MovieAhead&) = delete;

  // A movie about to play (its MoviePath). Nothing is done for the one already held or under way, nor without a
  // host that opens movies ahead.
  void Predict(std::string_view path);

  // The player of the path, open as the host's openMovie would have opened it, when one is held for the file as it is
  // now; null otherwise (the caller opens it). An open under way is waited for; one not yet begun is dropped.
  std::unique_ptr<plat::MoviePlayer> Take(std::string_view path);

  void Drop();      // lets go of what is held without waiting: an open under way drops its work as it ends
  void Clear();     // drops what is held and waits for an open under way
  void WaitIdle();  // waits until no open is queued or running
  bool Holds() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};
