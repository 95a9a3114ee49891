// The real plat::Files over POSIX: Windows-form CP932 paths resolved case-insensitively below "/".
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plat {

// The Files of the program and of tests. startDirUtf8 is the host directory that CurrentDirectory() reports
// (getcwd() for the program, a temp directory for tests); it is made absolute and its real spelling kept.
//
// Path rules:
// - "X:" (any drive letter) stands for "/"; a path without a drive is taken below the start directory.
// - Separators are "\" and "/" at single-byte positions only (CP932 lead bytes 0x81-0x9F, 0xE0-0xFC take the next
//   byte with them, so a trail byte 0x5C is never a separator); "." and ".." apply lexically, ".." stops at the root.
// - Each component is converted CP932 -> UTF-8 and looked up: the exact name if it exists, else the first directory
//   entry in byte order that equals it under ASCII case folding, else an entry whose alias it is.
// - A host name without a CP932 form appears to the engine as its alias: "~" and 8 lower-case hex digits of the
//   FNV-1a hash of its UTF-8 bytes.
// - ReadWhole reads at most maxBytes bytes from the start of the file, as a fixed-size fread does.
// - WriteWholeAtomic writes a temporary file of its own beside the target ("<name>.<pid>.<16 hex digits>.tmp", made
//   with O_EXCL|O_NOFOLLOW), flushes its data (fdatasync) and renames it over the target, keeping the spelling of an
//   existing entry that matches case-insensitively and its permissions; on any failure that file is removed and the
//   target is untouched. No other file is ever removed or followed, except temporary files of the same target whose
//   writer is gone (no process of their pid), removed after a successful write. A read-only target, folder or file
//   system is not replaced. A failed write prints one line on standard error naming the file and the reason, once per
//   file for the life of this Files.
// - WriteStaged keeps the temporary file it made for its target until CommitStaged renames it, a newer WriteStaged
//   of the target replaces it, or this Files ends.
// - The start directory is held open from the start: every path below it is reached through the folder held, not its
//   path. Moved while it runs, it keeps its reads and writes, and a folder put at its old path gets none of them (once
//   it is removed, a write fails and says so). Its path at start is only what HostPath and the lines show.
std::unique_ptr<Files> MakePosixFiles(std::string startDirUtf8);

// A regular file by its host path, outside the engine's path rules (the tool's own inputs): a stream, or its whole
// content in one read. Null / nullopt when it cannot be opened or read, with why in a few words ("No such file or
// directory", "a FIFO, not a regular file"). A FIFO or a device is refused without waiting on it.
std::unique_ptr<File> OpenHostFile(const std::string& hostPath, std::string* why = nullptr);
std::optional<std::vector<uint8_t>> ReadHostFile(const std::string& hostPath, std::string* why = nullptr);

// Whether a standard stream is a terminal (progress lines are drawn only there).
bool IsTerminal(std::FILE* stream);

// The alias under which a host name without a CP932 form is shown ("~" + 8 hex digits).
std::string HostNameAlias(std::string_view utf8Name);

}  // namespace plat
