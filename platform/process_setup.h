// What the program and the tool set up first, before anything opens a file or starts a thread.
#pragma once

#include <initializer_list>
#include <string_view>

namespace plat {

// Standard descriptors closed at start opened on /dev/null (OpenClosedStandardDescriptors). A write to a pipe whose
// reader is gone (standard error to a pager that was closed) and a write past the file-size limit fail as any other
// write does, with EPIPE and EFBIG, instead of ending the process by SIGPIPE or SIGXFSZ. A program that this process
// starts gets the system's default for both.
void SetUpProcess();

// `handler` for each of `signals` from now on; a system call that one of them interrupts goes on.
void CatchSignals(std::initializer_list<int> signals, void (*handler)(int));

// Writes `text` to standard error unless that would wait: a pipe that nobody reads, once full, would hold the writer
// for ever. For what is written on the way out (the out-of-memory ending, a box that no display shows), where being
// dropped is better than never ending. Allocates nothing.
void WriteErrorWithoutWaiting(std::string_view text);

}  // namespace plat
