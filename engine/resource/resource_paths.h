// Resource folder kinds, the folder table, the base directory and the Shift-JIS-aware path helpers.
//
// Every data file is named by a folder kind and a bare name. A load sets the base directory to the folder of the
// file's kind and opens the bare name:
//   SetBaseDirectory(ResourceDirectories::GetDirectory(ResourceKind::Bmp));
//   file.Open("foo.bmp");  // MakeFullPath: base + name, "\" separators, ASCII lower-cased
//
// Paths here are CP932 bytes in Windows form ("c:\game\bmp\"). The path code's lead-byte test is its own: a byte
// 0x80-0xA0 or 0xE0-0xFF starts a two-byte character whose second byte is never a separator, dot or letter. Every
// walker stops at an embedded zero byte and at the end of the string. Main thread only: the table and the base
// directory are shared strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The folder kinds, as bits.
enum class ResourceKind : uint32_t {
  Script = 1,  // "script\"
  Bmp = 2,     // "bmp\"
  Chara = 4,   // "chara\"
  Voice = 8,   // "voice\"
  Bgm = 16,    // "bgm\"
  Se = 32,     // "se\"
  System = 64  // "system\"
};

// The folder of each kind below the current directory. An owner object without data of its own: the table is
// static, so the methods are too; the program still makes its one instance at window creation.
class ResourceDirectories {
 public:
  // The folder of a kind as a full directory path ending in "\"; set from the current directory on first use.
  // A kind that is not one of the seven bits gives an empty string.
  static std::string GetDirectory(ResourceKind kind);
  // Every kind's folder below the current directory.
  static void InitDirectories();
  // The kind's folder := root (a leading double quote removed; a root that is not an existing directory is taken
  // as a file path and its file name dropped) followed by the kind's folder name. Kinds outside the table are
  // ignored.
  static void SetDirectory(ResourceKind kind, std::string_view root);
  // Empties the table and the base directory, as at program start (the program end; tests between cases).
  static void ClearAll();
};

// The folder name of a kind ("bmp\"), empty for a kind outside the table.
std::string_view FolderNameOf(ResourceKind kind);

// The current directory as the engine sees it ("C:\home\ann\game"), from plat::host().files.
std::string CurrentDirectory();

// A path as boxes and messages show it to a person: the host's own form ("/home/ann/game/bgm/ama12.ogg"), CP932.
// The engine's form when there are no files or the host path has no CP932 form. Every box that names a file uses
// this one function.
std::string PathForPeople(std::string_view enginePath);

// A copy of the base directory; set from the current directory if still empty.
std::string GetBaseDirectory();
// base := path; a quoted program path ("\"c:\x\prog.exe") loses its quote and file name; otherwise a "\" is
// appended unless the path already ends in "\" or "/".
void SetBaseDirectory(std::string_view path);

// The full, normalised path of a name: a network path or a name with a colon is kept as it is; otherwise the base
// directory followed by the name with its leading "..\", ".\" and separators applied; then "/" -> "\" and A-Z
// lower-cased (both bytes of a double-byte character stay).
std::string MakeFullPath(std::string_view name);

// Whether a name taken from a script or a saved game names a file of its folder: not empty, no drive (no ":"
// anywhere), no leading "\" or "/", no ".." part. Any other name is treated as a missing file, so that a game's data
// never reaches a file outside the game folder.
bool StaysInFolder(std::string_view name);

// Whether a full path (as MakeFullPath gives it) lies inside the game folder, the current directory: it starts with
// that folder (compared as MakeFullPath folds them) and its ".." parts, applied as the file layer applies them, never
// climb above it. The file layer opens nothing else.
bool InsideGameFolder(std::string_view fullPath);

// Drops the last component, keeping the separator before it ("a\b\c.txt" -> "a\b\", "a\b\c\" -> "a\b\",
// "abc" -> "abc\"). Returns 0 when the path changed, 1 when there was nothing to drop ("x\", "c:\", "").
int ParentDirectory(std::string& path);

// The part after the last "\" or "/" (the whole path when there is none).
std::string FileNameOf(std::string_view path);
// Of FileNameOf(path), the part after its last dot; empty when there is no dot.
std::string ExtensionOf(std::string_view path);
// FileNameOf(path) without its last dot and what follows; the file name unchanged when there is no dot.
std::string StripExtension(std::string_view path);

extern ResourceDirectories* theResourceDirectories;  // the folder table's owner, from window creation to destruction
