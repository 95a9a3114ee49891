// Reading a picture file by path: the loose file through the platform's files (archives come with the resource layer).
#include <string>

#include "engine/graphics/picture.h"
#include "platform/files.h"
#include "platform/host.h"

BitmapHandle Image::ReadBitmapFile(std::string_view path) {
  // A drive path is taken as it is; anything else is below the current directory. There is no length limit.
  std::string full;
  if (path.size() >= 2 && path[1] == ':') {
    full = path;
  } else {
    full = plat::host().files->CurrentDirectory();
    full += '\\';
    full += path;
  }
  std::optional<std::vector<uint8_t>> bytes = plat::host().files->ReadWhole(full, 0x7FFFFFFF);
  if (!bytes) return nullptr;
  return ReadBitmapBytes(*bytes);
}
