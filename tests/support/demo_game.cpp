// The demo game shared by the tests: generated once, under a lock so parallel test processes wait for one maker.
#include "support/demo_game.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

std::filesystem::path GeneratedDemo() {
  const std::filesystem::path dir = MV_TEST_DEMO_DIR;
  const std::filesystem::path done = dir.string() + ".done";
  // A demo older than the tool that makes it is made again.
  auto fresh = [&done] {
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(done, ec);
    return !ec && made >= std::filesystem::last_write_time(MV_DEMO_GENERATOR, ec) && !ec;
  };
  if (fresh()) return dir;
  const int lock = ::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0) return {};
  ::flock(lock, LOCK_EX);
  bool ok = fresh();
  if (!ok) {
    std::error_code ec;
    // Opening an existing marker would keep its old time, and every later test would make the demo again.
    std::filesystem::remove(done, ec);
    std::filesystem::remove_all(dir, ec);
    const std::string cmd = std::string(MV_DEMO_GENERATOR) + " demo '" + dir.string() + "' >/dev/null";
    ok = std::system(cmd.c_str()) == 0;
    if (ok) ::close(::open(done.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  }
  ::close(lock);
  return ok ? dir : std::filesystem::path();
}

}  // namespace testsupport
