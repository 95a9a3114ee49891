// A plat::Files that forwards to another and records the host path of every file it opened for reading, so that a
// test can tell which files on disk a run really read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/forwarding_files.h"

namespace testsupport {

class RecordingFiles final : public ForwardingFiles {
 public:
  explicit RecordingFiles(std::unique_ptr<plat::Files> inner) : ForwardingFiles(std::move(inner)) {}

  // Host paths of the files opened, in order.
  const std::vector<std::string>& Opened() const { return opened_; }
  void ClearOpened() { opened_.clear(); }

  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override {
    auto file = Inner().OpenRead(winPath);
    if (file) Record(winPath);
    return file;
  }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) override {
    auto bytes = Inner().ReadWhole(winPath, maxBytes);
    if (bytes) Record(winPath);
    return bytes;
  }

 private:
  void Record(std::string_view winPath) {
    opened_.push_back(Inner().ResolveToHost(winPath).value_or("?" + std::string(winPath)));
  }

  std::vector<std::string> opened_;
};

}  // namespace testsupport
