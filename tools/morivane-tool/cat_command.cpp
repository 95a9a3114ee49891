// morivane-tool cat: writes the bytes the engine loads for a name, through the real lookup and decode stages.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "platform/posix/posix_files.h"

namespace {

bool KindOf(const std::string& s, ResourceKind& kind) {
  static const std::pair<const char*, ResourceKind> kKinds[] = {
      {"script", ResourceKind::Script}, {"bmp", ResourceKind::Bmp}, {"chara", ResourceKind::Chara},
      {"voice", ResourceKind::Voice},   {"bgm", ResourceKind::Bgm}, {"se", ResourceKind::Se},
      {"system", ResourceKind::System},
  };
  for (const auto& [name, k] : kKinds) {
    if (s == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

const char* OpenFailure(int result) {
  switch (result) {
    case ResourceFile::kEmptyName:
      return "the name is empty";
    case ResourceFile::kNotFound:
      return "no loose file, and no archive on the path holds it";
    case ResourceFile::kBadSize:
      return "the archive entry's size is invalid";
    case ResourceFile::kNoMemory:
      return "out of memory";
    case ResourceFile::kReadFailed:
      return "the stored bytes cannot be read (the entry reaches past its archive)";
    case ResourceFile::kCloseFailed:
      return "the file cannot be closed";
    case ResourceFile::kDamaged:
      return "the entry's bytes are damaged (a decode stage refuses them)";
    default:
      return "unknown failure";
  }
}

int RunCat(const std::vector<std::string>& args) {
  ResourceKind kind{};
  if (args.size() != 3 || !KindOf(args[1], kind)) {
    return tool::kBadArguments;
  }
  // BASEDIR is the engine's current directory for this run.
  auto files = plat::MakePosixFiles(args[0]);
  plat::host().files = files.get();
  ResourceDirectories::InitDirectories();
  SetBaseDirectory(ResourceDirectories::GetDirectory(kind));
  // The name is typed in UTF-8; the engine names files in CP932.
  std::string name = plat::Utf8ToCp932(args[2]).value_or(args[2]);
  ResourceFile file;
  int result = file.Open(name);
  if (result != ResourceFile::kLoaded) {
    std::fprintf(stderr, "cat: %s: %s (result %d)\n", args[2].c_str(), OpenFailure(result), result);
    plat::host().files = nullptr;
    return tool::kFailed;
  }
  size_t written = std::fwrite(file.GetData(), 1, file.GetSize(), stdout);
  plat::host().files = nullptr;
  if (written != file.GetSize() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cat: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

const tool::Command tool::kCat{"cat", "BASEDIR script|bmp|chara|voice|bgm|se|system NAME",
                               "write the bytes the engine loads for NAME, through its lookup and decode stages",
                               RunCat};
