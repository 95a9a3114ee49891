// Creates a directory path level by level through the platform's files.
#include <string>

#include "app/window_proc.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/shift_jis.h"

int CreateDirectoryPath(std::string_view path) {
  if (path.empty()) return 1;
  plat::Files* files = plat::host().files;
  if (files == nullptr) return 0;
  std::string prefix;
  size_t i = 0;
  while (i < path.size()) {
    size_t start = i;
    while (i < path.size() && path[i] != '\\') {
      const bool lead = plat::IsShiftJisLead(static_cast<uint8_t>(path[i]));
      i += (lead && i + 1 < path.size()) ? 2 : 1;
    }
    prefix.append(path.substr(start, i - start));
    bool emptyLevel = i == start;                              // a leading or doubled backslash
    bool driveRoot = !prefix.empty() && prefix.back() == ':';  // "C:" is the root, not a level to make
    if (!emptyLevel && !driveRoot) {
      switch (files->Probe(prefix)) {
        case plat::PathKind::None:
          if (!files->MakeDirectory(prefix)) return 0;
          break;
        case plat::PathKind::File:
          return 0;
        case plat::PathKind::Directory:
          break;
      }
    }
    if (i < path.size()) {
      prefix += '\\';
      ++i;
    }
  }
  return 1;
}
