// The collected files of the demo game, and scripts from assembler text.
#include <stdexcept>

#include "demo/demo.h"
#include "scenario/script_asm.h"

namespace demo {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

void DemoGame::Add(Folder folder, const std::string& name, std::vector<uint8_t> bytes) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '/') {
      throw std::runtime_error("demo file name '" + name + "' is not a plain ASCII name");
    }
  }
  auto& folderFiles = files_[folder];
  for (const auto& [existing, unused] : folderFiles) {
    // The engine compares names without case: two such names would shadow each other.
    if (Lower(existing) == Lower(name)) throw std::runtime_error("demo file '" + name + "' is made twice");
  }
  const auto added = folderFiles.emplace(name, std::move(bytes)).first;
  if (onAdd_) onAdd_(folder, added->second);
}

std::vector<uint8_t> Script(std::string_view assemblerText) {
  std::string error;
  auto plain = scriptasm::Assemble(assemblerText, &error);
  if (!plain) throw std::runtime_error("demo script: " + error);
  return scriptasm::Complement(*plain);
}

}  // namespace demo
