// A process's address space capped a little above what it maps now, as memory stands at the end of `ulimit -v`.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace testsupport {

// Caps the address space of `pid` (0: this process) at what it maps now plus `room` bytes. Only the soft limit: the
// process may put it back. False when the size could not be read or the cap not set.
inline bool CapAddressSpace(size_t room, pid_t pid = 0) {
  const std::string statm = pid == 0 ? "/proc/self/statm" : "/proc/" + std::to_string(pid) + "/statm";
  unsigned long pages = 0;
  std::FILE* f = std::fopen(statm.c_str(), "r");
  if (f == nullptr) return false;
  const bool read = std::fscanf(f, "%lu", &pages) == 1;
  std::fclose(f);
  rlimit limit{};
  if (!read || prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0) return false;
  limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + room;
  return prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}

}  // namespace testsupport
