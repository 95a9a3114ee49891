// morivane-tool cat: writes the bytes the engine loads for a name, through the real lookup and decode stages.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "command.h"
#include "engine/resource/resource_file.h"
#include "engine/resource/resource_paths.h"
#include "platform/cp932.h"
#include "platform/host.h"
#include "platform/posix/posix_files.h"

namespace {

// The argument must match one of the seven names exactly, case included; kind is written only on a
// match.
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

// Turns ResourceFile::Open's result into the reason printed; kLoaded and kNoMemory are handled by
// the caller, and any other code reads "unknown failure".
const char* OpenFailure(int result) {
  switch (result) {
    case ResourceFile::kEmptyName:
      return "the name is empty";
    case ResourceFile::kNotFound:
      return "no loose file, and no archive on the path holds it";
    case ResourceFile::kBadSize:
      return "the archive entry's size is invalid";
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

// args[0] is BASEDIR, args[1] the kind and every further argument a name, so at least three are
// needed; too few arguments or an unknown kind make the runner print the usage.
int RunCat(const std::vector<std::string>& args) {
  ResourceKind kind{};
  if (args.size() < 3 || !KindOf(args[1], kind)) {
    return tool::kBadArguments;
  }
  // BASEDIR is the engine's current directory for this run.
  auto files = plat::MakePosixFiles(args[0]);
  // The engine reads files through the host's files object; it is set before the directories are
  // set up and cleared at 571, before files is destroyed on return.
  plat::host().files = files.get();
  ResourceDirectories::InitDirectories();
  // Names are looked up under the directory that belongs to the chosen kind.
  SetBaseDirectory(ResourceDirectories::GetDirectory(kind));
  int status = 0;
  // Each name's bytes in turn, as one load each.
  for (size_t i = 2; i < args.size() && status == 0; ++i) {
    // The name is typed in UTF-8; the engine names files in CP932.
    std::string name = plat::Utf8ToCp932(args[i]).value_or(args[i]);
    ResourceFile file;
    int result = file.Open(name);
    if (result == ResourceFile::kNoMemory) throw std::bad_alloc();  // the tool's one ending for it
    // The first name that fails to load or to be written ends the loop through status, so later
    // names are not tried.
    if (result != ResourceFile::kLoaded) {
      std::fprintf(stderr, "cat: %s: %s (result %d)\n", args[i].c_str(), OpenFailure(result), result);
      status = tool::kFailed;
    } else if (std::fwrite(file.GetData(), 1, file.GetSize(), stdout) != file.GetSize()) {
      std::fprintf(stderr, "cat: cannot write to standard output: %s\n", tool::SystemReason().c_str());
      status = tool::kFailed;
    }
  }
  plat::host().files = nullptr;
  // fwrite can leave bytes in stdout's buffer; the flush reports a write error that shows only
  // then, and is skipped once a failure has already been reported.
  if (status == 0 && std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cat: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    status = tool::kFailed;
  }
  return status;
}

}  // namespace

const tool::Command tool::kCat{"cat", "BASEDIR script|bmp|chara|voice|bgm|se|system NAME...",
                               "write the bytes the engine loads for each NAME, through its lookup and decode stages",
                               RunCat};
