// morivane-tool: makes and inspects the archives, pictures, sounds and scripts that tests and the demo game use.
#include <cstdio>

#include "command.h"

namespace tool {
std::map<std::string, CommandInfo>& Commands() {
  static std::map<std::string, CommandInfo> commands;
  return commands;
}
}  // namespace tool

int main(int argc, char** argv) {
  auto& commands = tool::Commands();
  if (argc >= 2) {
    auto it = commands.find(argv[1]);
    if (it != commands.end()) return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "morivane-tool: unknown command '%s'\n", argv[1]);
  }
  std::fprintf(stderr, "usage: morivane-tool COMMAND ARGS...\n");
  for (const auto& [name, info] : commands) std::fprintf(stderr, "  morivane-tool %s\n", info.usage.c_str());
  return 2;
}
