// plat::KeepFreedMemory: the C library's thresholds for mapping large blocks and for trimming the heap's top; the one
// way out when memory runs out.
#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

namespace plat {

namespace {

std::atomic<bool> outOfMemory{false};
std::terminate_handler runtimeTerminate = nullptr;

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

void EndOutOfMemory() {
  // Nothing here allocates: the heap is what failed.
  static constexpr char kLine[] = "morivane: out of memory\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(kOutOfMemoryExit);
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
