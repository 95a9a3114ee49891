// One updating progress line on standard error for long runs, drawn only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tool {

class ProgressLine {
 public:
  explicit ProgressLine(std::string command);
  ~ProgressLine() { Done(); }
  // Redraws the line (at most every 50 ms, and always for the last entry).
  void Show(size_t done, size_t count, uint64_t bytesIn, uint64_t bytesOut, const std::string& lastStages);
  // Ends the line, if one was drawn.
  void Done();

 private:
  std::string command_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace tool
