// Descriptors 0-2 opened on /dev/null when they were closed at start.
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // An open takes the lowest free number: this one, the lower ones being open by now. Never closed.
    open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace plat
