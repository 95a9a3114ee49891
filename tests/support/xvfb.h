// An X server of the test's own (Xvfb), on a display number it picks itself; stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // ":N", or empty when no server could be started.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
