// The temporary files writers leave beside a file: names of the writers' own pattern ("LEAF.PID.RANDOM.tmp").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/own_temp.h"

namespace testsupport {

inline std::vector<std::filesystem::path> OwnTempsOf(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  const std::string leaf = file.filename().string();
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    long pid = 0;
    if (plat::IsTempNameOf(leaf, entry.path().filename().string(), pid)) found.push_back(entry.path());
  }
  return found;
}

}  // namespace testsupport
