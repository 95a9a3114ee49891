// Threads, a re-entrant guard and a counting notifier for the sound feeders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

// The cores this process may run on (its affinity, so a run pinned to two cores counts two), at least 1.
int UsableCores();

// A body run on a thread of its own. The system thread under it is kept for a later Start once the body returns:
// making and ending one changes the process's memory map, which holds up every other thread's page faults meanwhile
// (a frame's among them). Thread-local variables therefore outlive a body.
class Thread {
 public:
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
