// How the C heap keeps the memory that pictures give back.
#pragma once

#include <cstddef>

namespace plat {

// Blocks below 32 MiB freed by the program stay in its heap for the next allocation instead of going back to the
// system: pictures come and go with every screen, and a picture's pixels in fresh memory pay a page fault per page on
// their first touch, which on a virtual machine costs more than filling them. Called once at start, before threads.
void KeepFreedMemory();

// `bytes` of zeroed memory for the life of the process, mapped apart from the heap and the program's static data, for
// large buffers of plain bytes. A leak check reads every page of the static data and of each block the heap can
// reach, and reading 21 MB of untouched zero pages took a quarter of a second at the end of every sanitized run.
void* LastingZeroedPages(size_t bytes);

// Maps every page of [p, p + bytes) writable now, as a first write to each would, without touching the bytes: a buffer
// that a frame will fill later is faulted in beforehand, on a worker. Best effort: nothing happens where the kernel
// cannot do it.
void PrefaultForWrite(void* p, size_t bytes);

}  // namespace plat
