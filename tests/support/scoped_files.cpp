// Installs the real POSIX Files over a test directory for the time of a test.
#include "support/scoped_files.h"

#include "platform/host.h"
#include "platform/posix/posix_files.h"

namespace testsupport {

ScopedFiles::ScopedFiles(const std::string& startDirUtf8)
    : files_(plat::MakePosixFiles(startDirUtf8)), previous_(plat::host().files) {
  plat::host().files = files_.get();
}

ScopedFiles::~ScopedFiles() {
  if (plat::host().files == files_.get()) plat::host().files = previous_;
}

}  // namespace testsupport
