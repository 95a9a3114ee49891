// A headless host over a test's game folder, with message boxes recorded but not printed.
#include "support/quiet_host.h"

#include "platform/posix/posix_files.h"

namespace testsupport {

std::unique_ptr<plat::HeadlessHost> InstallQuietHost(const std::filesystem::path& gameDir) {
  auto host = plat::MakeHeadlessHost();
  host->files = plat::MakePosixFiles(gameDir.string());
  host->dialogs.quiet = true;
  host->Install();
  return host;
}

}  // namespace testsupport
