// morivane-tool asm / disasm: compiles the text form of a script into a stored (complemented) script and back.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "output_file.h"
#include "scenario/script_asm.h"

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int RunAsm(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: morivane-tool asm IN.txt OUT.s\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(args[0], text)) {
    std::fprintf(stderr, "asm: cannot read %s\n", args[0].c_str());
    return 1;
  }
  std::string error;
  auto plain = scriptasm::Assemble(text, &error);
  if (!plain) {
    std::fprintf(stderr, "%s:%s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  const std::vector<uint8_t> stored = scriptasm::Complement(*plain);
  auto write = [&stored](std::ostream& out) {
    out.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
  };
  std::string failure;
  if (!WriteWholeFile(args[1], write, failure)) {
    std::fprintf(stderr, "asm: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}

int RunDisasm(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: morivane-tool disasm IN.s\n");
    return 2;
  }
  std::string stored;
  if (!ReadFile(args[0], stored)) {
    std::fprintf(stderr, "disasm: cannot read %s\n", args[0].c_str());
    return 1;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  const std::vector<uint8_t> plain = scriptasm::Complement(std::span<const uint8_t>(bytes, stored.size()));
  const std::string text = scriptasm::Disassemble(plain);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

MV_TOOL_COMMAND("asm", "asm IN.txt OUT.s   compile a script from its text form", RunAsm);
MV_TOOL_COMMAND("disasm", "disasm IN.s   print a compiled script in its text form", RunDisasm);
