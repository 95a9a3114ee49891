// Resource folders, the base directory and the path helpers, all aware of two-byte Shift-JIS characters.
#include "engine/resource/resource_paths.h"

#include <array>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/shift_jis.h"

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

// The last steps of MakeFullPath: "/" -> "\", A-Z lower-cased; both bytes of a double-byte character stay.
void FoldPath(std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    auto b = static_cast<uint8_t>(path[i]);
    if (IsPathLead(b)) {
      ++i;
    } else if (b == '/') {
      path[i] = '\\';
    } else if (b >= 'A' && b <= 'Z') {
      path[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
}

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
  if (files == nullptr) return plat::ShownNameCp932(enginePath);
  std::optional<std::string> cp932 = plat::Utf8ToCp932(files->HostPath(enginePath));
  return plat::ShownNameCp932(cp932 ? *cp932 : enginePath);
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
  FoldPath(full);
  return full;
}

namespace {

// Calls `part` with each component of a path, split at the separators that `isLead` leaves single; stops early
// when it returns false.
template <typename Lead, typename F>
bool EachPart(std::string_view path, Lead isLead, F part) {
  size_t start = 0;
  size_t i = 0;
  while (i < path.size()) {
    if (isLead(static_cast<uint8_t>(path[i]))) {
      i += 2;
      continue;
    }
    if (IsSeparator(path[i])) {
      if (!part(path.substr(start, i - start))) return false;
      start = i + 1;
    }
    ++i;
  }
  return part(path.substr(std::min(start, path.size())));
}

// A test that holds under both lead-byte rules: the path code's, and the host's that decides what opens (they
// differ on 0x80, 0xA0 and 0xFD-0xFF, so a separator one of them skips is a separator to the other).
template <typename F>
bool EachPartBothWays(std::string_view path, F make) {
  return EachPart(path, IsPathLead, make()) && EachPart(path, plat::IsShiftJisLead, make());
}

}  // namespace

bool StaysInFolder(std::string_view name) {
  name = Text(name);
  if (name.empty() || IsSeparator(name[0]) || name.find(':') != std::string_view::npos) return false;
  return EachPartBothWays(name, [] { return [](std::string_view part) { return part != ".."; }; });
}

bool InsideGameFolder(std::string_view fullPath) {
  fullPath = Text(fullPath);
  std::string game(Text(CurrentDirectory()));
  FoldPath(game);
  if (!game.empty() && !EndsInSeparator(game)) game += '\\';
  if (fullPath.size() < game.size() || fullPath.substr(0, game.size()) != game) return false;
  // Lexically, as the host resolves a path: a ".." leaving the folder is outside even if the path comes back in.
  return EachPartBothWays(fullPath.substr(game.size()), [] {
    return [depth = 0](std::string_view part) mutable {
      if (part == "..") return --depth >= 0;
      if (!part.empty() && part != ".") ++depth;
      return true;
    };
  });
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
