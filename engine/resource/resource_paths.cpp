// Resource folders, the base directory and the path helpers, all aware of two-byte Shift-JIS characters.
#include "engine/resource/resource_paths.h"

#include <array>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host.h"

namespace {

// The path code's own lead-byte test.
bool IsPathLead(uint8_t b) { return (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The text of a path: up to its first zero byte.
std::string_view Text(std::string_view s) {
  size_t zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

std::array<std::string, 8> directoryTable;
std::string baseDirectory;

// The position of a kind in the table: the first i in 0-6 with kind = 1 << i, else 7.
int PositionOf(ResourceKind kind) {
  for (int i = 0; i < 7; ++i) {
    if (static_cast<uint32_t>(kind) == (1u << i)) return i;
  }
  return 7;
}

bool EndsInSeparator(const std::string& s) { return !s.empty() && IsSeparator(s.back()); }

}  // namespace

std::string_view FolderNameOf(ResourceKind kind) {
  static constexpr std::string_view kFolders[] = {"script\\", "bmp\\", "chara\\", "voice\\",
                                                  "bgm\\",    "se\\",  "system\\"};
  int pos = PositionOf(kind);
  return pos < 7 ? kFolders[pos] : std::string_view();
}

std::string CurrentDirectory() {
  plat::Files* files = plat::host().files;
  return files != nullptr ? files->CurrentDirectory() : std::string();
}

std::string PathForPeople(std::string_view enginePath) {
  plat::Files* files = plat::host().files;
  if (files == nullptr) return std::string(enginePath);
  std::optional<std::string> cp932 = plat::Utf8ToCp932(files->HostPath(enginePath));
  return cp932 ? *cp932 : std::string(enginePath);
}

ResourceDirectories* theResourceDirectories = nullptr;

std::string ResourceDirectories::GetDirectory(ResourceKind kind) {
  int pos = PositionOf(kind);
  if (pos == 7) return std::string();
  if (directoryTable[pos].empty()) SetDirectory(kind, CurrentDirectory());
  return directoryTable[pos];
}

void ResourceDirectories::InitDirectories() {
  std::string current = CurrentDirectory();
  for (int i = 0; i < 7; ++i) SetDirectory(static_cast<ResourceKind>(1u << i), current);
}

void ResourceDirectories::SetDirectory(ResourceKind kind, std::string_view root) {
  int pos = PositionOf(kind);
  if (pos == 7) return;
  std::string dir(Text(root));
  if (!dir.empty() && dir[0] == '"') dir.erase(0, 1);
  plat::Files* files = plat::host().files;
  if (files != nullptr && files->Probe(dir) == plat::PathKind::Directory) {
    if (!EndsInSeparator(dir)) dir += '\\';
  } else {
    ParentDirectory(dir);
  }
  dir += FolderNameOf(kind);
  directoryTable[pos] = std::move(dir);
}

void ResourceDirectories::ClearAll() {
  for (auto& entry : directoryTable) entry.clear();
  baseDirectory.clear();
}

std::string GetBaseDirectory() {
  if (baseDirectory.empty()) SetBaseDirectory(CurrentDirectory());
  return baseDirectory;
}

void SetBaseDirectory(std::string_view path) {
  std::string base(Text(path));
  if (!base.empty() && base[0] == '"') {
    base.erase(0, 1);
    if (base.find('.') != std::string::npos) {
      ParentDirectory(base);
      baseDirectory = std::move(base);
      return;
    }
  }
  if (!EndsInSeparator(base)) base += '\\';
  baseDirectory = std::move(base);
}

std::string MakeFullPath(std::string_view name) {
  name = Text(name);
  std::string full;
  bool keep = (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') || name.find(':') != std::string_view::npos;
  if (keep) {
    full = std::string(name);
  } else {
    std::string base = GetBaseDirectory();
    for (;;) {
      if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && IsSeparator(name[2])) {
        ParentDirectory(base);
        name.remove_prefix(3);
      } else if (name.size() >= 2 && name[0] == '.' && IsSeparator(name[1])) {
        name.remove_prefix(2);
      } else if (!name.empty() && IsPathLead(static_cast<uint8_t>(name[0]))) {
        break;
      } else if (!name.empty() && IsSeparator(name[0])) {
        name.remove_prefix(1);
      } else {
        break;
      }
    }
    full = base;
    full += name;
  }
  for (size_t i = 0; i < full.size(); ++i) {
    auto b = static_cast<uint8_t>(full[i]);
    if (IsPathLead(b)) {
      ++i;  // both bytes of a pair stay as they are
    } else if (b == '/') {
      full[i] = '\\';
    } else if (b >= 'A' && b <= 'Z') {
      full[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return full;
}

int ParentDirectory(std::string& path) {
  path.resize(Text(path).size());
  if (path.empty()) return 1;
  size_t start = 0;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    if (path.size() == 2) return 1;
    start = path.size();
    for (size_t i = 2; i < path.size(); ++i) {
      if (IsPathLead(static_cast<uint8_t>(path[i]))) {
        ++i;
      } else if (IsSeparator(path[i])) {
        start = i + 1;
        break;
      }
    }
  }
  constexpr size_t kNone = std::string::npos;
  size_t last = kNone, beforeLast = kNone;
  bool endsOpen = false;  // a separator or an unfinished double-byte character at the end
  for (size_t i = start; i < path.size(); ++i) {
    auto b = static_cast<uint8_t>(path[i]);
    if (IsPathLead(b)) {
      if (i + 1 >= path.size()) {
        endsOpen = true;
        break;
      }
      ++i;
    } else if (IsSeparator(path[i])) {
      beforeLast = last;
      last = i;
      if (i + 1 == path.size()) endsOpen = true;
    }
  }
  if (endsOpen) {
    if (beforeLast == kNone) return 1;
    path.resize(beforeLast + 1);
    return 0;
  }
  if (last == kNone) {
    path += '\\';
    return 0;
  }
  path.resize(last + 1);
  return 0;
}

std::string FileNameOf(std::string_view path) {
  path = Text(path);
  size_t after = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsPathLead(static_cast<uint8_t>(path[i]))) {
      ++i;
    } else if (IsSeparator(path[i])) {
      after = i + 1;
    }
  }
  return std::string(path.substr(std::min(after, path.size())));
}

namespace {
// The position of the last dot of a file name, or npos.
size_t LastDot(std::string_view name) {
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsPathLead(static_cast<uint8_t>(name[i]))) {
      ++i;
    } else if (name[i] == '.') {
      dot = i;
    }
  }
  return dot;
}
}  // namespace

std::string ExtensionOf(std::string_view path) {
  std::string name = FileNameOf(path);
  size_t dot = LastDot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StripExtension(std::string_view path) {
  std::string name = FileNameOf(path);
  size_t dot = LastDot(name);
  if (dot != std::string::npos) name.resize(dot);
  return name;
}
