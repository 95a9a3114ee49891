// How the program ends. Every way it ends, in one place:
//
// - Quit (the title's quit, the close question answered Yes): the window is destroyed, the settings are written, the
//   process exits 0 (app/window_proc.cpp: OnDestroy, WinMain).
// - The session ends (SIGTERM, SIGINT, SIGHUP): as a quit without the question. The SDL host's watcher thread turns
//   the signal into a Quit event; a play looks for it before each frame (CatchSessionEndSignals below) and exits
//   128 + the signal's number after the program's end.
// - A start refused: one line (and a box where one can be shown), exit 2, nothing made: no game in the folder, the
//   folder in use by another process. A second start in the same session raises the first window and exits 0.
// - Memory runs out, on any thread: EndOutOfMemory below. Nothing is saved on the way.
#pragma once

#include <cerrno>
#include <string_view>
#include <system_error>

namespace plat {

// --- The session's end, for a process that ends by itself between its steps (a play). The program's own window
// gets it through its host instead.

// SIGTERM, SIGINT and SIGHUP caught from now on, instead of ending the process where it stands.
void CatchSessionEndSignals();
// The first of those signals that came; 0 until one did.
int SessionEndSignal();

// --- Running out of memory.
//
// The ending: the box "Out of memory." where one can be shown, the line "morivane: out of memory" on standard error
// (dropped rather than waited for when standard error cannot take it now), what RemoveAtOutOfMemoryExit named
// removed, and exit status kOutOfMemoryExit; no abort, nothing saved (state half built is not worth keeping).
//
// It begins in one of three ways:
// - EndOutOfMemory, from any thread. On the frame's thread it shows the box at once. Elsewhere it hands the ending to
//   the frame's thread, which shows the box at its next look (OutOfMemoryPending); a frame's thread that takes no look
//   within three seconds (it may be waiting for this very thread) leaves the program to end without the box.
// - A std::bad_alloc that nothing catches (a thread's body, a noexcept function, the start before main), or a
//   std::system_error for which MeansOutOfMemory holds: EndOutOfMemory is called for it.
// - LeaveOutOfMemoryToFrameThread, from a worker whose waiter must still hear that its task ended.
inline constexpr int kOutOfMemoryExit = 4;
[[noreturn]] void EndOutOfMemory();

// The ending's box, shown from now on by the calling thread, which becomes the frame's thread. `show` runs inside the
// ending, so it must not throw; it returns once the box is answered. Null once no frame runs: an ending then ends at
// once wherever it begins.
void SetOutOfMemoryBox(void (*show)());

// A failed allocation met on a worker: the worker goes on (its task ends as failed, so that whoever waits for it
// returns), and the frame's thread ends the program at its next look.
void LeaveOutOfMemoryToFrameThread();

// Whether memory has run out: an ending left to the frame's thread or handed to it, or the ending begun. The frame's
// thread calls EndOutOfMemory when it sees this; a waiter on the frame's thread whose task failed throws
// std::bad_alloc instead of taking the failure for the file's; work ahead stops.
bool OutOfMemoryPending();

// For a thread that watches for the session's signals: when the ending has begun (its box may be up, and nothing is
// left to save), its last step now, without the box; otherwise returns. Allocates nothing and takes no lock.
void ExitNowIfOutOfMemoryEnding();

// A path of this process's own that the ending removes, since no stack unwinds there to remove it: a temporary file
// (every temporary made through CreateOwnTemp is named here until it is renamed or removed), or a folder that holds
// only files (a play's private folder). A relative path is read from the open folder `dirFd`, or, by default, from the
// current folder. The path is copied now, since the ending allocates nothing. CancelRemoveAtOutOfMemoryExit takes a
// path back once it was renamed or removed.
inline constexpr int kCurrentFolder = -100;  // AT_FDCWD
void RemoveAtOutOfMemoryExit(std::string_view path, int dirFd = kCurrentFolder);
void CancelRemoveAtOutOfMemoryExit(std::string_view path, int dirFd = kCurrentFolder);

// Runs `make`, which makes the path (true when it did), with the path named for the ending from before it is made: an
// ending on another thread meanwhile waits for the making and then removes what was made, and an ending already
// removing leaves this thread waiting for the process's end instead of making it. A path not made is taken back.
namespace ending_detail {
void BeginMaking(std::string_view path, int dirFd);
void EndMaking(std::string_view path, int dirFd, bool made);
}  // namespace ending_detail
template <typename Make>
bool MakeRemovedAtOutOfMemoryExit(std::string_view path, int dirFd, Make&& make) {
  ending_detail::BeginMaking(path, dirFd);
  const bool made = make();
  ending_detail::EndMaking(path, dirFd, made);
  return made;
}

// Whether a system error is the system's refusal for want of memory or of threads (ENOMEM, EAGAIN): what std::thread
// throws when a new thread's stack cannot be mapped under an address-space limit. Inline: the FFmpeg module asks too.
inline bool MeansOutOfMemory(const std::system_error& e) {
  const std::error_code& code = e.code();
  const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
  return errnoValue && (code.value() == EAGAIN || code.value() == ENOMEM);
}

}  // namespace plat
