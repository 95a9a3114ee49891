// Writing an output file of the tool through a temporary file and a checked rename.
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

bool WriteWholeFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& failure) {
  const std::string temp = path + ".tmp";
  std::error_code ec;
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    out.close();
    if (!out) {
      failure = "cannot write " + temp + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    failure = "cannot write " + path + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}
