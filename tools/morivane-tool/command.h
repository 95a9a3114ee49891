// Registry of morivane-tool subcommands: each command file registers itself with MV_TOOL_COMMAND.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tool {

// A command gets its arguments after the subcommand name and returns the process exit code.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
  std::string usage;
  CommandFn run;
};

std::map<std::string, CommandInfo>& Commands();

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFn fn) { Commands()[name] = CommandInfo{usage, fn}; }
};

}  // namespace tool

#define MV_TOOL_CONCAT2(a, b) a##b
#define MV_TOOL_CONCAT(a, b) MV_TOOL_CONCAT2(a, b)
#define MV_TOOL_COMMAND(name, usage, fn) \
  static ::tool::CommandRegistrar MV_TOOL_CONCAT(mvToolRegistrar, __LINE__)(name, usage, fn)
