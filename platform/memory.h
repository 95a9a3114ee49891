// How the C heap keeps the memory that pictures give back.
#pragma once

namespace plat {

// Blocks below 32 MiB freed by the program stay in its heap for the next allocation instead of going back to the
// system: pictures come and go with every screen, and a picture's pixels in fresh memory pay a page fault per page on
// their first touch, which on a virtual machine costs more than filling them. Called once at start, before threads.
void KeepFreedMemory();

}  // namespace plat
