// The generator's own checks on its output: a demo that breaks a rule is never written.
#include "demo/output_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "scenario/opcode_table.h"
#include "scenario/script_command.h"

namespace demo {
namespace {

constexpr uint64_t kMaxDemoBytes = 64ull << 20;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string WithExtension(std::string_view name, std::string_view ending) {
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + std::string(ending);
}

// The folder a loading command reads from, and the name it asks that folder for ("" when the command loads nothing).
struct Load {
  Folder folder;
  std::string name;
};
std::optional<Load> LoadOf(uint8_t opcode, std::string_view name) {
  if (name.empty()) return std::nullopt;
  switch (static_cast<Opcode>(opcode)) {
    case Opcode::LoadScript:
      return Load{Folder::Script, std::string(name)};
    case Opcode::LoadBackground:
    case Opcode::LoadDayBackground:
    case Opcode::LoadOverlay:
      return Load{Folder::Bmp, std::string(name)};
    case Opcode::LoadCharacter:
      return Load{Folder::Chara, std::string(name)};
    case Opcode::PlayBgm:
    case Opcode::PlayBgmFadeIn:
      return Load{Folder::Bgm, WithExtension(name, ".ogg")};
    case Opcode::PlayVoice:
      return Load{Folder::Voice, WithExtension(name, ".ogg")};
    case Opcode::PlaySe:
    case Opcode::PlaySeFadeIn:
      return Load{Folder::Se, WithExtension(name, ".ogg")};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> CheckScripts(const DemoGame& game) {
  std::vector<std::string> failures;
  std::map<Folder, std::set<std::string>> made;  // lower-case names
  for (const auto& [folder, files] : game.Files()) {
    for (const auto& [name, bytes] : files) made[folder].insert(Lower(name));
  }
  std::map<int32_t, std::string> messageIds;
  std::set<uint8_t> opcodes;
  auto scripts = game.Files().find(Folder::Script);
  if (scripts != game.Files().end()) {
    for (const auto& [file, stored] : scripts->second) {
      std::vector<uint8_t> plain(stored.size());
      std::transform(stored.begin(), stored.end(), plain.begin(), [](uint8_t b) { return uint8_t(~b); });
      const std::span<const uint8_t> script(plain);
      for (size_t at = 0; at < plain.size();) {
        const uint8_t op = plain[at];
        const auto extent = IsValidOpcode(op) ? MeasureCommand(script, at) : std::nullopt;
        if (!extent) {
          failures.push_back(file + ": a command at offset " + std::to_string(at) + " cannot be measured");
          break;
        }
        opcodes.insert(op);
        std::string_view text(reinterpret_cast<const char*>(plain.data() + at + extent->headerLength),
                              extent->stringLength);
        text = text.substr(0, std::min(text.size(), text.find('\0')));
        if (auto load = LoadOf(op, text); load && !made[load->folder].contains(Lower(load->name))) {
          failures.push_back(file + ": loads " + load->name + ", which the demo does not make");
        }
        if (static_cast<Opcode>(op) == Opcode::SetMessageId && at + 8 <= plain.size()) {
          const int32_t id = int32_t(uint32_t(plain[at + 4]) | uint32_t(plain[at + 5]) << 8 |
                                     uint32_t(plain[at + 6]) << 16 | uint32_t(plain[at + 7]) << 24);
          auto [it, fresh] = messageIds.emplace(id, file);
          if (!fresh) failures.push_back(file + ": message id " + std::to_string(id) + " is also set in " + it->second);
        }
        at = extent->next;
      }
    }
  }
  for (int op = 0; op < kOpcodeCount; ++op) {
    if (IsValidOpcode(uint8_t(op)) && !opcodes.contains(uint8_t(op))) {
      failures.push_back("script\\: no script runs opcode " + std::to_string(op) + " " +
                         std::string(kOpcodeLayouts[op].name));
    }
  }
  return failures;
}

std::string CheckSize(uint64_t bytesWritten) {
  if (bytesWritten < kMaxDemoBytes) return {};
  return "demo: " + std::to_string(bytesWritten) + " bytes on disk, not under 64 MB";
}

}  // namespace demo
