// Installs the real POSIX Files over a test directory as plat::host().files, and puts the previous one back.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace testsupport {

class ScopedFiles {
 public:
  explicit ScopedFiles(const std::string& startDirUtf8);
  ~ScopedFiles();
  ScopedFiles(const ScopedFiles&) = delete;
  ScopedFiles& operator=(const ScopedFiles&) = delete;
  plat::Files& files() { return *files_; }

 private:
  std::unique_ptr<plat::Files> files_;
  plat::Files* previous_;
};

}  // namespace testsupport
