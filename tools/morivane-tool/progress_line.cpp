// The progress line: "\r", the text, and an erase to the end of the line, so it overwrites itself in place.
#include "progress_line.h"

#include <cstdio>

#include "platform/posix/posix_files.h"

namespace tool {

ProgressLine::ProgressLine(std::string command) : command_(std::move(command)), terminal_(plat::IsTerminal(stderr)) {}

void ProgressLine::Show(size_t done, size_t count, uint64_t bytesIn, uint64_t bytesOut, const std::string& lastStages) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < count && drawn_ && now - last_ < std::chrono::milliseconds(50)) return;
  last_ = now;
  drawn_ = true;
  std::fprintf(stderr, "\r%s: %zu/%zu entries, %.1f MB in, %.1f MB out, last %s\x1b[K", command_.c_str(), done, count,
               bytesIn / 1e6, bytesOut / 1e6, lastStages.c_str());
  std::fflush(stderr);
}

void ProgressLine::Done() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

}  // namespace tool
