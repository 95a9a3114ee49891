// plat::KeepFreedMemory: the C library's thresholds for mapping large blocks and for trimming the heap's top; the one
// way out when memory runs out.
#include "platform/memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "platform/process_setup.h"

namespace plat {

namespace {

std::atomic<bool> outOfMemory{false};
std::terminate_handler runtimeTerminate = nullptr;

// The frame's thread and its box; the thread that took the ending (it shows the box and ends the program).
std::atomic<void (*)()> outOfMemoryBox{nullptr};
std::atomic<pthread_t> frameThread{};
std::atomic<bool> endingTaken{false};
std::atomic<pthread_t> endingThread{};

// Address space set aside for the box while there is some, given back when the box is shown: under an address-space
// limit the failed allocation leaves none, and the box (its process a copy of this one) needs a little. Never
// touched, so it costs no memory.
constexpr size_t kBoxRoom = 8 << 20;
std::atomic<void*> boxRoom{nullptr};

// The folder the ending removes, set aside when it is named.
char folderToRemove[4096];
std::atomic<bool> folderSet{false};

// An exception that nothing caught: a std::bad_alloc, or a thread the system refused for want of memory (a start that
// no StartSystemThread made a std::bad_alloc), ends the program as out of memory; anything else as the runtime would.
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

}  // namespace

void KeepFreedMemory() {
  // Left at their defaults the thresholds adapt to the largest block freed so far, and the heap's top is handed back
  // as soon as twice that is free: a few full-screen pictures freed together do it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void ShareHeaps(int heaps) { mallopt(M_ARENA_MAX, heaps); }

void* LastingZeroedPages(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) p = std::calloc(1, bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

namespace {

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

// The files of the folder set aside, then the folder; system calls alone, the names read into the stack.
void RemoveFolderSetAside() {
  if (!folderSet.load()) return;
  const int dir = open(folderToRemove, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
  rmdir(folderToRemove);
}

}  // namespace

void EndOutOfMemory() {
  // Nothing here allocates: the heap is what failed.
  outOfMemory.store(true);
  void (*show)() = outOfMemoryBox.load();
  if (show != nullptr && !pthread_equal(frameThread.load(), pthread_self())) {
    // The frame's thread shows the box at its next look, and ends the program.
    for (int waited = 0; waited < kOutOfMemoryHandOverMs; waited += 5) {
      if (endingTaken.load()) Park();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    show = nullptr;  // it took no look: it may be waiting for this thread
  }
  if (!TakeEnding()) {
    // Met again under the box that this thread shows: end now. Otherwise another thread ends the program.
    if (pthread_equal(endingThread.load(), pthread_self())) FinishOutOfMemory();
    Park();
  }
  if (show != nullptr) {
    if (void* room = boxRoom.exchange(nullptr)) munmap(room, kBoxRoom);
    show();
  }
  FinishOutOfMemory();
}

void FinishOutOfMemory() {
  // A gone reader of standard error ends nothing here (the program's own handler may not be set).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  WriteErrorWithoutWaiting("morivane: out of memory\n");
  RemoveFolderSetAside();
  _exit(kOutOfMemoryExit);
}

void SetOutOfMemoryBox(void (*show)()) {
  frameThread.store(pthread_self());
  outOfMemoryBox.store(show);
  if (show != nullptr && boxRoom.load() == nullptr) {
    void* room = mmap(nullptr, kBoxRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) boxRoom.store(room);
  }
}

bool OutOfMemoryEnding() { return endingTaken.load(); }

void RemoveAtOutOfMemory(std::string_view folder) {
  folderSet.store(false);
  if (folder.empty() || folder.size() >= sizeof folderToRemove) return;
  std::memcpy(folderToRemove, folder.data(), folder.size());
  folderToRemove[folder.size()] = 0;
  folderSet.store(true);
}

void NoteOutOfMemory() { outOfMemory.store(true); }

bool OutOfMemoryNoted() { return outOfMemory.load(std::memory_order_relaxed); }

void ThrowIfOutOfMemory() {
  if (OutOfMemoryNoted()) throw std::bad_alloc();
}

void RequireHeadroom(size_t bytes) {
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  // Seen as used, so that the compiler cannot fold the pair away and take the block as had.
  asm volatile("" : : "r"(p) : "memory");
  std::free(p);
}

void PrefaultForWrite(void* p, size_t bytes) {
#ifndef MADV_POPULATE_WRITE
  constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
  if (bytes == 0 || page == 0) return;
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace plat
