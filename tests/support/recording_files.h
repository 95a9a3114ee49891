// A plat::Files that forwards to another and records the host path of every file it opened for reading, so that a
// test can tell which files on disk a run really read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace testsupport {

class RecordingFiles final : public plat::Files {
 public:
  explicit RecordingFiles(std::unique_ptr<plat::Files> inner) : inner_(std::move(inner)) {}

  // Host paths of the files opened, in order.
  const std::vector<std::string>& Opened() const { return opened_; }
  void ClearOpened() { opened_.clear(); }

  std::string CurrentDirectory() const override { return inner_->CurrentDirectory(); }
  plat::PathKind Probe(std::string_view winPath) override { return inner_->Probe(winPath); }
  bool MakeDirectory(std::string_view winPath) override { return inner_->MakeDirectory(winPath); }
  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override {
    auto file = inner_->OpenRead(winPath);
    if (file) Record(winPath);
    return file;
  }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) override {
    auto bytes = inner_->ReadWhole(winPath, maxBytes);
    if (bytes) Record(winPath);
    return bytes;
  }
  bool WriteWholeAtomic(std::string_view winPath, std::span<const uint8_t> bytes) override {
    return inner_->WriteWholeAtomic(winPath, bytes);
  }
  std::optional<std::string> ResolveToHost(std::string_view winPath) override { return inner_->ResolveToHost(winPath); }
  std::string HostPath(std::string_view winPath) override { return inner_->HostPath(winPath); }

 private:
  void Record(std::string_view winPath) {
    opened_.push_back(inner_->ResolveToHost(winPath).value_or("?" + std::string(winPath)));
  }

  std::unique_ptr<plat::Files> inner_;
  std::vector<std::string> opened_;
};

}  // namespace testsupport
