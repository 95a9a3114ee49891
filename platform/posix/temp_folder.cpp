// The temporary folder as the C library finds it, and folders of the process's own made there.
#include "platform/posix/temp_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

std::string TemporaryFolder() {
  // std::filesystem::temp_directory_path throws for such a TMPDIR: a bad environment would end the process.
  const char* tmp = std::getenv("TMPDIR");
  struct stat st {};
  if (tmp != nullptr && tmp[0] != '\0' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
  return "/tmp";
}

std::string MakeOwnTemporaryFolder(std::string_view prefix, std::string& why) {
  const std::string folder = TemporaryFolder();
  std::string pattern = folder + (folder.back() == '/' ? "" : "/") + std::string(prefix) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = folder + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}

}  // namespace plat
