// How the C heap keeps the memory that pictures give back, and room asked for before a library that does not check
// its allocations. Running out of memory ends the program: platform/ending.h.
#pragma once

#include <cstddef>

namespace plat {

// Blocks below 32 MiB freed by the program stay in its heap for the next allocation instead of going back to the
// system: pictures come and go with every screen, and a picture's pixels in fresh memory pay a page fault per page on
// their first touch, which on a virtual machine costs more than filling them. Called once at start, before threads.
void KeepFreedMemory();

// For a batch run of many worker threads (the tool's pack and demo): the threads share at most `heaps` heaps of the C
// library instead of making one each. A heap reserves 64 MiB of address space whatever it holds, so a dozen workers
// held most of a gigabyte under an address-space limit, and a thread that could not make its heap there took every
// block from the system apart, page by page, which a library that does not check its allocations met first.
// Blocks of 1 MiB and more (pictures' pixels, packing buffers) are mapped apart and go back to the system when freed:
// left to the C library, that threshold rises to the largest block freed so far, and what a generation freed stayed
// scattered over the shared heaps (its peak 300 to 440 MB from run to run, against 220 to 230 MB with it fixed).
void TuneHeapsForBatch(int heaps);

// `bytes` of zeroed memory for the life of the process, mapped apart from the heap and the program's static data, for
// large buffers of plain bytes. A leak check reads every page of the static data and of each block the heap can
// reach, and reading 21 MB of untouched zero pages took a quarter of a second at the end of every sanitized run.
void* LastingZeroedPages(size_t bytes);

// Maps every page of [p, p + bytes) writable now, as a first write to each would, without touching the bytes: a buffer
// that a frame will fill later is faulted in beforehand, on a worker. Best effort: nothing happens where the kernel
// cannot do it.
void PrefaultForWrite(void* p, size_t bytes);

// Throws std::bad_alloc unless `bytes` can be had now, before a library call that does not check its own
// allocations. The block is given back at once and stays in the heap, where the call's blocks then find room.
void RequireHeadroom(size_t bytes);

}  // namespace plat
