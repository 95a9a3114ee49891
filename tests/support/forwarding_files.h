// A plat::Files that passes every call on to another: the base of the test doubles that watch or hold back a few.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace testsupport {

// Forwards every plat::Files call unchanged to the wrapped object, so a subclass overrides only
// the calls it watches or holds back and inherits the rest.
class ForwardingFiles : public plat::Files {
 public:
  // Borrows `inner`: the caller keeps ownership, and the object must outlive this one.
  explicit ForwardingFiles(plat::Files* inner) : inner_(inner) {}
  // Takes ownership; inner_ can be set from owned_ here only because owned_ is declared first and
  // is already initialized, so the two fields must keep their order.
  explicit ForwardingFiles(std::unique_ptr<plat::Files> owned) : owned_(std::move(owned)), inner_(owned_.get()) {}

  std::string CurrentDirectory() const override { return inner_->CurrentDirectory(); }
  plat::PathKind Probe(std::string_view winPath) override { return inner_->Probe(winPath); }
  bool MakeDirectory(std::string_view winPath) override { return inner_->MakeDirectory(winPath); }
  std::unique_ptr<plat::File> OpenRead(std::string_view winPath) override { return inner_->OpenRead(winPath); }
  std::optional<std::vector<uint8_t>> ReadWhole(std::string_view winPath, size_t maxBytes) override {
    return inner_->ReadWhole(winPath, maxBytes);
  }
  bool WriteWholeAtomic(std::string_view winPath, std::span<const uint8_t> bytes) override {
    return inner_->WriteWholeAtomic(winPath, bytes);
  }
  std::string LastWriteFailure() const override { return inner_->LastWriteFailure(); }
  bool WriteStaged(std::string_view winPath, std::span<const uint8_t> bytes) override {
    return inner_->WriteStaged(winPath, bytes);
  }
  bool CommitStaged(std::string_view winPath) override { return inner_->CommitStaged(winPath); }
  void FlushFolderOf(std::string_view winPath) override { inner_->FlushFolderOf(winPath); }
  bool KeepWhole(std::string_view from, std::string_view to) override { return inner_->KeepWhole(from, to); }
  std::optional<std::string> ResolveToHost(std::string_view winPath) override { return inner_->ResolveToHost(winPath); }
  std::string HostPath(std::string_view winPath) override { return inner_->HostPath(winPath); }

 protected:
  // Lets a subclass reach the wrapped Files directly, as RecordingFiles does to open a file and
  // then resolve its host path without going through its own overrides.
  plat::Files& Inner() const { return *inner_; }

 private:
  std::unique_ptr<plat::Files> owned_;
  plat::Files* inner_;
};

}  // namespace testsupport
