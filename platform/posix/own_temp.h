// Temporary files that are each writer's own: "LEAF.PID.RANDOM.tmp" beside the target, made with O_EXCL|O_NOFOLLOW,
// so that two writers of one file never meet at one name and a link planted at a name is never followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// A temporary name of this process for `target`, unused as far as chance goes: whoever makes it must do so
// exclusively (O_EXCL, link()) and try another name when it is taken.
std::string NewTempName(const std::string& target);
// Tests: the random part of this process's next name, to show what a name already taken meets.
void ForceNextTempRandom(uint64_t value);

// The calls below that take `dirFd` read their paths from that folder when they are relative (an open folder's
// descriptor: it stays the same folder when it is moved); those without one, or given AT_FDCWD, as the paths name
// themselves.

// A new temporary file of this process beside `target` (a host path), opened for reading and writing: its descriptor
// and `temp` its path (relative to `dirFd` as `target` is), or -1 with errno set. The out-of-memory ending removes it
// until whoever renames or removes it says so (CancelRemoveAtOutOfMemoryExit with the same path and folder).
int CreateOwnTemp(const std::string& target, std::string& temp, unsigned mode = 0666);
int CreateOwnTemp(int dirFd, const std::string& target, std::string& temp, unsigned mode = 0666);

// Whether `name` (a folder entry) is a temporary name of the file `leaf`: then `pid` is its writer's.
bool IsTempNameOf(std::string_view leaf, std::string_view name, long& pid);

// Removes the temporary files of `target` left by writers that are gone (no process of their PID); never one of this
// process or of a live one, nor anything else.
void RemoveDeadWritersTemps(const std::string& target);
void RemoveDeadWritersTemps(int dirFd, const std::string& target);

// The folder of a host path ("." for a bare name or "." itself, "/" for one at the root).
std::string FolderOf(const std::string& hostPath);

// Why a write failed with `err`, in the words of the lines that report it: a read-only file system named so.
std::string WriteFailureReason(int err);

// The folder's entries made to last on disk: a rename into it survives a crash from then on.
void FlushFolder(const std::string& hostDir);
void FlushFolder(int dirFd, const std::string& hostDir);

// Why a write into the folder `hostDir` would fail before it is tried: "read-only file system" when the nearest
// folder that exists lies on one; empty otherwise.
std::string ReadOnlyFileSystemOf(const std::string& hostDir);
std::string ReadOnlyFileSystemOf(int dirFd, const std::string& hostDir);

}  // namespace plat
