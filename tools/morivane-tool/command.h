// The commands of morivane-tool: one record each, listed in main.cpp.
#pragma once

#include <string>
#include <vector>

namespace tool {

// What a command's run returns: 0 done, kFailed after printing the reason, kBadArguments (the runner then prints
// the command's usage from its record, after any reason the command printed).
inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;

struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  int (*run)(const std::vector<std::string>& args);  // the arguments after the command's name
  // The command's exit codes carry their own meanings (play's 2 is an unusable game folder): no usage on 2.
  bool ownExitCodes = false;
};

// The C library's heaps that the worker threads of pack and demo share (plat::TuneHeapsForBatch): a few, so that memory
// follows the work and not the number of threads.
inline constexpr int kBatchHeaps = 4;

// The reason the last failed system call gave (errno), for messages such as "cannot read X: <reason>".
std::string SystemReason();

extern const Command kAsm, kCat, kDecodeBmp, kDecodeOgg, kDemo, kDisasm, kList, kPack, kPlay, kSaveInfo, kTransition;

}  // namespace tool
