// The ways the process ends on its own terms: the session's signals for a play, and the out-of-memory ending with its
// box, its line, the paths it removes and its exit status.
#include "platform/ending.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "platform/process_setup.h"

namespace plat {

namespace {

std::atomic<int> sessionEndSignal{0};

void SessionEnds(int signal) {
  int none = 0;
  sessionEndSignal.compare_exchange_strong(none, signal);
}

// Set once memory has run out anywhere; the frame's thread looks at it.
std::atomic<bool> outOfMemory{false};

// The frame's thread and its box; the thread that took the ending (it shows the box and ends the program).
constexpr int kHandOverMs = 3000;
std::atomic<void (*)()> outOfMemoryBox{nullptr};
std::atomic<pthread_t> frameThread{};
std::atomic<bool> endingTaken{false};
std::atomic<pthread_t> endingThread{};

// Address space set aside for the box while there is some, given back when the box is shown: under an address-space
// limit the failed allocation leaves none, and the box (its process a copy of this one) needs a little. Never
// touched, so it costs no memory.
constexpr size_t kBoxRoom = 8 << 20;
std::atomic<void*> boxRoom{nullptr};

// The paths the ending removes. A slot is held (kBusy) only for a few instructions: while it is filled, emptied, or
// read by the ending, which never lets it go. Its key tells a path's own slot without holding the others.
struct Removal {
  enum State { kFree, kBusy, kSet };
  std::atomic<int> state{kFree};
  std::atomic<uint64_t> key{0};
  int dirFd = AT_FDCWD;
  char* path = nullptr;  // its own copy, freed when the slot is emptied
};
std::array<Removal, 64> removals;

// Paths being made (MakeRemovedAtOutOfMemoryExit); set once the ending removes, after which none is made.
std::atomic<int> makings{0};
std::atomic<bool> removing{false};

uint64_t KeyOf(std::string_view path, int dirFd) {
  uint64_t h = 14695981039346656037ull ^ uint32_t(dirFd);
  for (char c : path) h = (h ^ uint8_t(c)) * 1099511628211ull;
  return h;
}

// Waits until `done` holds, for at most two seconds: what it waits for is a few instructions or one system call of
// another thread, which a loaded machine may hold up; a file system that never answers must not hold the ending.
template <typename Done>
void WaitBriefly(Done done) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (!done()) {
    sched_yield();
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= 2) return;
  }
}

// An exception that nothing caught: a std::bad_alloc, or a thread the system refused for want of memory (a start that
// no StartSystemThread made a std::bad_alloc), ends the program as out of memory; anything else as the runtime would.
std::terminate_handler runtimeTerminate = nullptr;
[[noreturn]] void Terminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      EndOutOfMemory();
    } catch (const std::system_error& refused) {
      if (MeansOutOfMemory(refused)) EndOutOfMemory();
    } catch (...) {
    }
  }
  if (runtimeTerminate != nullptr) runtimeTerminate();
  std::abort();
}

// Installed before the other static objects are made: some of them take large blocks.
struct TerminateInstaller {
  TerminateInstaller() { runtimeTerminate = std::set_terminate(Terminate); }
};
__attribute__((init_priority(101))) TerminateInstaller terminateInstaller;

// A thread that leaves the ending to another: it waits here until that one ends the process.
[[noreturn]] void Park() {
  for (;;) pause();
}

// True for the one thread that ends the program.
bool TakeEnding() {
  bool expected = false;
  if (!endingTaken.compare_exchange_strong(expected, true)) return false;
  endingThread.store(pthread_self());
  return true;
}

// A folder's files, then the folder; system calls alone, the names read into the stack.
void RemoveFolder(int dirFd, const char* path) {
  const int dir = openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    alignas(dirent64) char buffer[4096];
    for (bool removed = true; removed;) {
      removed = false;
      lseek(dir, 0, SEEK_SET);
      const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (unlinkat(dir, e->d_name, 0) == 0) removed = true;
      }
    }
    close(dir);
  }
  unlinkat(dirFd, path, AT_REMOVEDIR);
}

void RemoveNamedPaths() {
  // From here on nothing more is made, and what is being made is waited for: then every path is in a slot.
  removing.store(true);
  WaitBriefly([] { return makings.load() == 0; });
  for (Removal& r : removals) {
    WaitBriefly([&r] { return r.state.load() != Removal::kBusy; });
    int set = Removal::kSet;
    if (!r.state.compare_exchange_strong(set, Removal::kBusy)) continue;
    if (unlinkat(r.dirFd, r.path, 0) != 0 && (errno == EISDIR || errno == EPERM)) RemoveFolder(r.dirFd, r.path);
  }
}

// The ending's last step: the line, the paths removed, the exit. Allocates nothing and takes no lock.
[[noreturn]] void FinishEnding() {
  // A gone reader of standard error ends nothing here (the program's own handler may not be set).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  WriteErrorWithoutWaiting("morivane: out of memory\n");
  RemoveNamedPaths();
  _exit(kOutOfMemoryExit);
}

}  // namespace

void CatchSessionEndSignals() { CatchSignals({SIGTERM, SIGINT, SIGHUP}, SessionEnds); }

int SessionEndSignal() { return sessionEndSignal.load(); }

void EndOutOfMemory() {
  // Nothing here allocates: the heap is what failed.
  outOfMemory.store(true);
  void (*show)() = outOfMemoryBox.load();
  if (show != nullptr && !pthread_equal(frameThread.load(), pthread_self())) {
    // The frame's thread shows the box at its next look, and ends the program.
    for (int waited = 0; waited < kHandOverMs; waited += 5) {
      if (endingTaken.load()) Park();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    show = nullptr;  // it took no look: it may be waiting for this thread
  }
  if (!TakeEnding()) {
    // Met again under the box that this thread shows: end now. Otherwise another thread ends the program.
    if (pthread_equal(endingThread.load(), pthread_self())) FinishEnding();
    Park();
  }
  if (show != nullptr) {
    if (void* room = boxRoom.exchange(nullptr)) munmap(room, kBoxRoom);
    show();
  }
  FinishEnding();
}

void SetOutOfMemoryBox(void (*show)()) {
  frameThread.store(pthread_self());
  outOfMemoryBox.store(show);
  if (show != nullptr && boxRoom.load() == nullptr) {
    void* room = mmap(nullptr, kBoxRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) boxRoom.store(room);
  }
}

void LeaveOutOfMemoryToFrameThread() { outOfMemory.store(true); }

bool OutOfMemoryPending() { return outOfMemory.load(std::memory_order_relaxed); }

void ExitNowIfOutOfMemoryEnding() {
  if (endingTaken.load()) FinishEnding();
}

static_assert(kCurrentFolder == AT_FDCWD);

void RemoveAtOutOfMemoryExit(std::string_view path, int dirFd) {
  if (path.empty()) return;
  char* copy = static_cast<char*>(std::malloc(path.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, path.data(), path.size());
  copy[path.size()] = 0;
  for (Removal& r : removals) {
    int free = Removal::kFree;
    if (!r.state.compare_exchange_strong(free, Removal::kBusy)) continue;
    r.dirFd = dirFd;
    r.path = copy;
    r.key.store(KeyOf(path, dirFd));
    r.state.store(Removal::kSet);
    return;
  }
  // More at once than the slots hold: this one is not removed by the ending.
  std::free(copy);
}

void CancelRemoveAtOutOfMemoryExit(std::string_view path, int dirFd) {
  const uint64_t key = KeyOf(path, dirFd);
  for (Removal& r : removals) {
    if (r.key.load() != key) continue;
    int set = Removal::kSet;
    if (!r.state.compare_exchange_strong(set, Removal::kBusy)) continue;
    if (r.dirFd != dirFd || path != r.path) {
      r.state.store(Removal::kSet);
      continue;
    }
    char* copy = r.path;
    r.path = nullptr;
    r.key.store(0);
    r.state.store(Removal::kFree);
    std::free(copy);
    return;
  }
}

namespace ending_detail {

void BeginMaking(std::string_view path, int dirFd) {
  makings.fetch_add(1);
  if (removing.load()) {
    // The ending removes what was named: nothing more is made, and this thread waits for the process's end.
    makings.fetch_sub(1);
    Park();
  }
  try {
    RemoveAtOutOfMemoryExit(path, dirFd);
  } catch (...) {
    makings.fetch_sub(1);
    throw;
  }
}

void EndMaking(std::string_view path, int dirFd, bool made) {
  if (!made) CancelRemoveAtOutOfMemoryExit(path, dirFd);
  makings.fetch_sub(1);
}

}  // namespace ending_detail

}  // namespace plat
