// The collected files of the demo game, and scripts from assembler text.
#include <stdexcept>

#include "demo/demo.h"
#include "scenario/script_asm.h"

namespace demo {
namespace {

// Folds only the ASCII letters A-Z; bytes from 0x80 up pass unchanged, and Add refuses such names
// before they are ever compared.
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
  // Names are compared with Lower, so "Bg.bmp" after "bg.bmp" throws, and Read finds either
  // spelling the same way.
  for (const auto& [existing, unused] : folderFiles) {
    // The engine compares names without case: two such names would shadow each other.
    if (Lower(existing) == Lower(name)) throw std::runtime_error("demo file '" + name + "' is made twice");
  }
  // held refers to the vector now stored in files_. Its size is compared after keeper_.take, and
  // when the size changed, (folder, name) goes into taken_, so Read asks keeper_.read for that
  // file instead of returning the held bytes.
  std::vector<uint8_t>& held = folderFiles.emplace(name, std::move(bytes)).first->second;
  if (!keeper_.take) return;
  const size_t size = held.size();
  keeper_.take(folder, name, held);
  if (held.size() != size) taken_.emplace(folder, name);
}

std::optional<std::vector<uint8_t>> DemoGame::Read(Folder folder, const std::string& name) const {
  auto found = files_.find(folder);
  if (found == files_.end()) return std::nullopt;
  for (const auto& [made, bytes] : found->second) {
    // The same case-insensitive match that Add uses against duplicates.
    if (Lower(made) != Lower(name)) continue;
    if (taken_.contains({folder, made})) return keeper_.read(folder, made);
    return bytes;
  }
  return std::nullopt;
}

// Throws with the assembler's own error text on failure; otherwise returns scriptasm::Complement
// of the assembled bytes.
std::vector<uint8_t> Script(std::string_view assemblerText) {
  std::string error;
  auto plain = scriptasm::Assemble(assemblerText, &error);
  if (!plain) throw std::runtime_error("demo script: " + error);
  return scriptasm::Complement(*plain);
}

}  // namespace demo
