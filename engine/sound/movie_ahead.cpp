// The movie opened ahead: one pool task a prediction, held until taken, replaced or dropped.
#include "engine/sound/movie_ahead.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/movie.h"

namespace {

enum class State : uint8_t { Queued, Opening, Ready, Failed };

// Which file the path names now: the loose file the movie's open reads.
std::optional<plat::FileStamp> StampOf(const std::string& path) {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return std::nullopt;
  std::unique_ptr<plat::File> file = files->OpenRead(path);
  return file != nullptr ? file->Stamp() : std::nullopt;
}

}  // namespace

struct MovieAhead::Core {
  mutable std::mutex mutex;
  std::condition_variable changed;
  // The one entry; serial 0 when none is held.
  std::string path;
  uint64_t serial = 0, lastSerial = 0;
  State state = State::Queued;
  std::unique_ptr<plat::PreparedMovie> movie;
  plat::FileStamp stamp;
  int running = 0;  // tasks posted and not finished
  res::WorkerPool* pool = nullptr;

  // Under mutex; what was held goes to the caller, to be destroyed outside the lock.
  std::unique_ptr<plat::PreparedMovie> Release() {
    serial = 0;
    path.clear();
    return std::move(movie);
  }
};

std::string MoviePath(std::string_view fileName) {
  std::string path;
  if (plat::Files* files = plat::host().files) {
    path = files->CurrentDirectory();
    path += '\\';
  }
  path += fileName;
  return path;
}

MovieAhead& MovieAhead::Shared() {
  // The pool is made first, so it outlives this at the program's end.
  static MovieAhead ahead(res::WorkerPool::Shared());
  return ahead;
}

MovieAhead::MovieAhead(res::WorkerPool& pool) : core_(std::make_shared<Core>()) { core_->pool = &pool; }

MovieAhead::~MovieAhead() { Clear(); }

void MovieAhead::Predict(std::string_view path) {
  if (!plat::host().openMovieAhead || path.empty()) return;
  std::unique_ptr<plat::PreparedMovie> replaced;
  uint64_t serial = 0;
  {
    std::lock_guard lock(core_->mutex);
    Core& c = *core_;
    if (c.serial != 0 && c.path == path) return;
    replaced = c.Release();  // an open under way for it finds its serial gone and drops its work
    serial = c.serial = ++c.lastSerial;
    c.path = std::string(path);
    c.state = State::Queued;
    ++c.running;
  }
  core_->pool->Post([core = core_, path = std::string(path), serial] {
    {
      std::lock_guard lock(core->mutex);
      if (core->serial != serial || core->state != State::Queued) {
        if (--core->running == 0) core->changed.notify_all();
        return;
      }
      core->state = State::Opening;
    }
    // The stamp before the open: a file replaced in between is seen as changed at the take, never as the same.
    plat::FileStamp stamp{};
    std::unique_ptr<plat::PreparedMovie> movie;
    res::RunCatchingAll([&] {
      const std::optional<plat::FileStamp> now = StampOf(path);
      if (!now) return;
      stamp = *now;
      movie = plat::host().openMovieAhead(path);
    });
    std::unique_lock lock(core->mutex);
    if (core->serial == serial) {
      core->state = movie != nullptr ? State::Ready : State::Failed;
      if (movie != nullptr) core->stamp = stamp;
      core->movie = std::move(movie);
    } else if (movie != nullptr) {
      lock.unlock();
      movie.reset();  // dropped meanwhile: closed here, outside the lock
      lock.lock();
    }
    --core->running;
    core->changed.notify_all();
  });
}

std::unique_ptr<plat::MoviePlayer> MovieAhead::Take(std::string_view path) {
  std::unique_ptr<plat::PreparedMovie> movie;
  plat::FileStamp stamp;
  {
    std::unique_lock lock(core_->mutex);
    Core& c = *core_;
    if (c.serial == 0 || c.path != path) return nullptr;
    const uint64_t serial = c.serial;
    // Not begun: the screen opens it as soon as the pool would.
    if (c.state == State::Queued) c.state = State::Failed;
    c.changed.wait(lock, [&] { return c.serial != serial || c.state == State::Ready || c.state == State::Failed; });
    if (c.serial != serial) return nullptr;
    stamp = c.stamp;
    movie = c.Release();
  }
  if (movie == nullptr && plat::OutOfMemoryPending()) throw std::bad_alloc();
  if (movie == nullptr || StampOf(std::string(path)) != stamp) return nullptr;
  return movie->Show();
}

void MovieAhead::Drop() {
  std::unique_ptr<plat::PreparedMovie> dropped;
  std::lock_guard lock(core_->mutex);
  dropped = core_->Release();
}

void MovieAhead::Clear() {
  std::unique_ptr<plat::PreparedMovie> dropped;
  std::unique_lock lock(core_->mutex);
  dropped = core_->Release();
  core_->changed.wait(lock, [&] { return core_->running == 0; });
}

void MovieAhead::WaitIdle() {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait(lock, [&] { return core_->running == 0; });
}

bool MovieAhead::Holds() const {
  std::lock_guard lock(core_->mutex);
  return core_->serial != 0;
}
