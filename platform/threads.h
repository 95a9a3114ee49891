// Threads, a re-entrant guard and a counting notifier for the sound feeders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/ending.h"

namespace plat {

// The cores this process may run on (its affinity, so a run pinned to two cores counts two), at least 1.
int UsableCores();

// A system thread running `body`, started as std::thread starts one; a start that the system refuses for want of
// memory or of threads throws std::bad_alloc instead of std::system_error, so that it ends the program the way a
// failed allocation does. Every thread of the program and its tools starts here (inline: the FFmpeg module's too).
template <typename Body>
std::thread StartSystemThread(Body&& body) {
  try {
    return std::thread(std::forward<Body>(body));
  } catch (const std::system_error& e) {
    if (MeansOutOfMemory(e)) throw std::bad_alloc();
    throw;
  }
}

// Runs `work` on the calling thread and on `helpers` system threads more, and returns once every one of them has
// returned; `work` takes its share from a source they have in common. The first exception that any of them throws is
// thrown on to the caller then. A helper that the system refuses ends the start of more, and std::bad_alloc is thrown
// once the helpers started have returned (the caller does no share of its own then).
void RunAlongside(size_t helpers, const std::function<void()>& work);

// A body run on a thread of its own. The system thread under it is kept for a later Start once the body returns:
// making and ending one changes the process's memory map, which holds up every other thread's page faults meanwhile
// (a frame's among them). Thread-local variables therefore outlive a body.
class Thread {
 public:
  // Throws std::bad_alloc when a system thread is needed and the system refuses it for want of memory or of threads,
  // as StartSystemThread; null when it refuses it for another reason.
  static std::unique_ptr<Thread> Start(std::function<void()> body);
  // Returns once the body has returned and what it held is released.
  void Join();
  // Lets the thread run on and end by itself; nothing waits for it afterwards.
  void Detach();
  bool IsCurrent() const;
  ~Thread();

  struct Run;

 private:
  std::shared_ptr<Run> run_;
};

// Re-entrant, like a critical section.
class Guard {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Counts posts so that no notification is lost; a posted quit wins over pending counts.
class Notifier {
 public:
  void Post(uint32_t n = 1);
  void PostQuit();
  void Clear();  // drops pending counts and starts a new epoch
  enum class Wake { Notify, Quit };
  Wake Wait();
  // As Wait, and tells the epoch in which the count was taken: a waiter that acts on it later, under a lock of its
  // own, can see that a Clear came in between and the count belongs to what was cleared.
  Wake Wait(uint64_t& epoch);
  uint64_t Epoch();
  void WaitIdle();  // tests: returns once the count is 0 and a waiter is blocked

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  uint64_t count_ = 0;
  uint64_t epoch_ = 0;
  bool quit_ = false;
  int waiting_ = 0;
};

}  // namespace plat
