// morivane-tool: makes and inspects the archives, pictures, sounds and scripts that tests and the demo game use.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>

#include "command.h"
#include "platform/ending.h"
#include "platform/process_setup.h"

namespace tool {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace tool

namespace {

const tool::Command* const kCommands[] = {&tool::kAsm,  &tool::kCat,      &tool::kDecodeBmp, &tool::kDecodeOgg,
                                          &tool::kDemo, &tool::kDisasm,   &tool::kList,      &tool::kPack,
                                          &tool::kPlay, &tool::kSaveInfo, &tool::kTransition};

void PrintUsage(const tool::Command& c) { std::fprintf(stderr, "usage: morivane-tool %s %s\n", c.name, c.arguments); }

// Every command ends a failed allocation, or a thread refused for want of memory, as the program does: the one line
// and exit status 4, after what it made on the way (a temporary file among it) went as the stack unwound. Any other
// exception that reaches here is a failure the command did not foresee: one line and 1, never an abort that would
// leave its temporary files behind.
int Run(const tool::Command& c, const std::vector<std::string>& args) {
  try {
    return c.run(args);
  } catch (const std::bad_alloc&) {
    plat::EndOutOfMemory();
  } catch (const std::exception& e) {
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    if (system != nullptr && plat::MeansOutOfMemory(*system)) plat::EndOutOfMemory();
    std::fprintf(stderr, "%s: %s\n", c.name, e.what());
    return tool::kFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat::SetUpProcess();
  // Not the program's heap thresholds (plat::KeepFreedMemory): held in the heaps, the pictures a generation frees
  // would raise its peak. Pack and demo tune the heaps for their workers (plat::TuneHeapsForBatch).
  if (argc >= 2) {
    for (const tool::Command* c : kCommands) {
      if (argv[1] != std::string_view(c->name)) continue;
      const int code = Run(*c, std::vector<std::string>(argv + 2, argv + argc));
      if (code == tool::kBadArguments && !c->ownExitCodes) PrintUsage(*c);
      return code;
    }
    std::fprintf(stderr, "morivane-tool: unknown command '%s'\n", argv[1]);
  }
  std::fprintf(stderr, "usage: morivane-tool COMMAND ARGUMENTS...\n");
  for (const tool::Command* c : kCommands) {
    std::fprintf(stderr, "  %s %s\n      %s\n", c->name, c->arguments, c->summary);
  }
  return tool::kBadArguments;
}
