// morivane-tool asm / disasm: compiles the text form of a script into a stored (complemented) script and back.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "output_file.h"
#include "platform/posix/posix_files.h"
#include "scenario/script_asm.h"

namespace {

// Reads the whole file as bytes into out. On failure, why holds the reason and out is left
// unchanged.
bool ReadFile(const std::string& path, std::string& out, std::string& why) {
  const auto bytes = plat::ReadHostFile(path, &why);
  if (!bytes) return false;
  out.assign(bytes->begin(), bytes->end());
  return true;
}

// Reads the text form, assembles it, complements it into the stored form, and writes OUT.s whole
// or not at all.
int RunAsm(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    return tool::kBadArguments;
  }
  std::string text, why;
  if (!ReadFile(args[0], text, why)) {
    std::fprintf(stderr, "asm: cannot read %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  std::string error;
  auto plain = scriptasm::Assemble(text, &error);
  if (!plain) {
    // The error is printed right after "path:", in the form "IN.txt:error".
    std::fprintf(stderr, "%s:%s\n", args[0].c_str(), error.c_str());
    return tool::kFailed;
  }
  // RunDisasm undoes this step with the same Complement call before it disassembles.
  const std::vector<uint8_t> stored = scriptasm::Complement(*plain);
  auto write = [&stored](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  };
  std::string failure;
  if (!WriteWholeFile(args[1], write, failure)) {
    std::fprintf(stderr, "asm: %s\n", failure.c_str());
    return tool::kFailed;
  }
  return 0;
}

// Reads a stored script, complements it back to plain bytes, and prints the text form on standard
// output.
int RunDisasm(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return tool::kBadArguments;
  }
  std::string stored, why;
  if (!ReadFile(args[0], stored, why)) {
    std::fprintf(stderr, "disasm: cannot read %s: %s\n", args[0].c_str(), why.c_str());
    return tool::kFailed;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  const std::vector<uint8_t> plain = scriptasm::Complement(std::span<const uint8_t>(bytes, stored.size()));
  const std::string text = scriptasm::Disassemble(plain);
  // A short fwrite and a failed flush are both reported as a failed write to standard output.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "disasm: cannot write to standard output: %s\n", tool::SystemReason().c_str());
    return tool::kFailed;
  }
  return 0;
}

}  // namespace

// Both commands are registered here, with their usage lines and descriptions.
const tool::Command tool::kAsm{"asm", "IN.txt OUT.s", "compile a script from its text form", RunAsm};
const tool::Command tool::kDisasm{"disasm", "IN.s", "print a compiled script in its text form", RunDisasm};
