// Fuzz target of the path helpers: any bytes as base directory and name stay inside their strings.
#include "engine/resource/resource_paths.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the input into a base directory and a name.
  if (size == 0) return 0;
  size_t cut = std::min<size_t>(data[0], size - 1);
  std::string base(reinterpret_cast<const char*>(data + 1), cut);
  std::string name(reinterpret_cast<const char*>(data + 1 + cut), size - 1 - cut);
  SetBaseDirectory(base);
  std::string full = MakeFullPath(name);
  for (int i = 0; i < 4; ++i) {
    std::string before = full;
    int r = ParentDirectory(full);
    if (r == 1 && full != before) __builtin_trap();  // "nothing to drop" leaves the path as it was
  }
  std::string file = FileNameOf(name);
  if (file.size() > name.size()) __builtin_trap();
  std::string ext = ExtensionOf(name);
  std::string stem = StripExtension(name);
  if (ext.size() > file.size() || stem.size() > file.size()) __builtin_trap();
  return 0;
}
