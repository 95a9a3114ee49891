// A temporary directory tree for tests: made fresh under the system temp folder, removed with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Host paths are UTF-8, relative to the root, "/"-separated.
  std::filesystem::path Path(std::string_view rel) const;
  void Write(std::string_view rel, std::string_view bytes) const;  // parent folders made as needed
  void Write(std::string_view rel, const std::vector<uint8_t>& bytes) const;
  void MakeDir(std::string_view rel) const;
  std::string Read(std::string_view rel) const;  // empty if missing
  bool Exists(std::string_view rel) const;

 private:
  std::filesystem::path root_;
};

}  // namespace testsupport
