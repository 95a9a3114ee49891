// Reading a picture file by path through the resource file layer (the loose file, else a folder's archive).
#include <string>

#include "engine/graphics/picture.h"
#include "engine/resource/resource_file.h"
#include "platform/files.h"
#include "platform/host.h"

std::string BitmapFilePath(std::string_view path) {
  // A drive path is taken as it is; anything else is below the current directory. There is no length limit.
  std::string full;
  if (path.size() >= 2 && path[1] == ':') {
    full = path;
  } else {
    full = plat::host().files->CurrentDirectory();
    full += '\\';
    full += path;
  }
  return full;
}

BitmapHandle Image::ReadBitmapFile(std::string_view path) {
  ResourceFile file;
  if (!file.Load(BitmapFilePath(path))) return nullptr;
  return ReadBitmapBytes(std::span<const uint8_t>(file.GetData(), file.GetSize()));
}

bool Image::LoadBitmapFile(std::string_view path) {
  // One file per thread for its whole life: each picture is read into the memory of the one before.
  thread_local ResourceFile file;
  const bool loaded =
      file.Load(BitmapFilePath(path)) && DecodeBitmapBytes(std::span<const uint8_t>(file.GetData(), file.GetSize()));
  file.Close();
  return loaded;
}
