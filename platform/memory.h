// How the C heap keeps the memory that pictures give back.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace plat {

// Blocks below 32 MiB freed by the program stay in its heap for the next allocation instead of going back to the
// system: pictures come and go with every screen, and a picture's pixels in fresh memory pay a page fault per page on
// their first touch, which on a virtual machine costs more than filling them. Called once at start, before threads.
void KeepFreedMemory();

// For a batch run of many worker threads (the tool's pack and demo): the threads share at most `heaps` heaps of the C
// library instead of making one each. A heap reserves 64 MiB of address space whatever it holds, so a dozen workers
// held most of a gigabyte under an address-space limit, and a thread that could not make its heap there took every
// block from the system apart, page by page, which a library that does not check its allocations met first.
void ShareHeaps(int heaps);

// `bytes` of zeroed memory for the life of the process, mapped apart from the heap and the program's static data, for
// large buffers of plain bytes. A leak check reads every page of the static data and of each block the heap can
// reach, and reading 21 MB of untouched zero pages took a quarter of a second at the end of every sanitized run.
void* LastingZeroedPages(size_t bytes);

// Maps every page of [p, p + bytes) writable now, as a first write to each would, without touching the bytes: a buffer
// that a frame will fill later is faulted in beforehand, on a worker. Best effort: nothing happens where the kernel
// cannot do it.
void PrefaultForWrite(void* p, size_t bytes);

// Running out of memory ends the program one way, from whichever thread meets it: the box where one can be shown (see
// SetOutOfMemoryBox), the line "morivane: out of memory" on standard error and this exit status, with nothing saved
// on the way (state half built is not worth keeping) and no abort. A std::bad_alloc that nothing catches (a thread's
// body, a noexcept function, the start before main) ends the program so too, and so does a std::system_error for
// which MeansOutOfMemory holds. Begun on another thread than the frame's, the ending is noted and handed to the
// frame's thread, which shows the box at its next look (OutOfMemoryNoted); a frame thread that takes no look within
// kOutOfMemoryHandOverMs (it may be waiting for this very thread) leaves the program to end without the box.
inline constexpr int kOutOfMemoryExit = 4;
inline constexpr int kOutOfMemoryHandOverMs = 3000;
[[noreturn]] void EndOutOfMemory();

// The ending's box, shown from now on by the calling thread, which becomes the frame's thread. `show` runs inside the
// ending, so it must not throw; it returns once the box is answered. Null once no frame runs: an ending then ends at
// once wherever it begins.
void SetOutOfMemoryBox(void (*show)());

// Whether the ending has begun: its box may be up, and nothing is left to save. The session's signals then end the
// program at once (FinishOutOfMemory).
bool OutOfMemoryEnding();

// The ending's last step: the line (dropped rather than waited for when standard error cannot take it now: a full
// pipe), the folder given to RemoveAtOutOfMemory removed, and the exit. Allocates nothing and takes no lock: a thread
// that watches for signals may call it.
[[noreturn]] void FinishOutOfMemory();

// A folder of the process's own that holds only files (a play's private folder) removed by the ending. The path is
// copied now, since the ending allocates nothing; an empty one removes none.
void RemoveAtOutOfMemory(std::string_view folder);

// Whether a system error is the system's refusal for want of memory or of threads (ENOMEM, EAGAIN): what std::thread
// throws when a new thread's stack cannot be mapped under an address-space limit. Inline: the FFmpeg module asks too.
inline bool MeansOutOfMemory(const std::system_error& e) {
  const std::error_code& code = e.code();
  const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
  return errnoValue && (code.value() == EAGAIN || code.value() == ENOMEM);
}

// A failed allocation met where the program cannot end at once the frame's way (a worker whose waiter must still
// return): noted here, and the frame's thread ends the program at its next look.
void NoteOutOfMemory();
bool OutOfMemoryNoted();
// Throws std::bad_alloc once an allocation has failed on another thread: a waiter on the frame's thread whose task
// failed ends the program instead of taking the failure for the file's.
void ThrowIfOutOfMemory();

// Throws std::bad_alloc unless `bytes` can be had now, before a library call that does not check its own
// allocations. The block is given back at once and stays in the heap, where the call's blocks then find room.
void RequireHeadroom(size_t bytes);

}  // namespace plat
