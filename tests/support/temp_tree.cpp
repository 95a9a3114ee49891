// A temporary directory tree for tests.
#include "support/temp_tree.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace testsupport {

// The random number keeps names apart across processes and the shared counter keeps them apart
// within one; create_directory gives false for an existing name, so the loop tries another, and it
// throws on other errors.
TempTree::TempTree() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    root_ = base / ("mv-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(root_)) break;
  }
}

TempTree::~TempTree() {
  std::error_code ec;
  // Owner permissions are added back to the root first, so a test that took them away still lets
  // the tree be removed; errors are ignored.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path TempTree::Path(std::string_view rel) const {
  // The bytes are read as UTF-8 through u8string rather than in the locale's narrow encoding.
  return root_ / std::filesystem::path(std::u8string(rel.begin(), rel.end()));
}

void TempTree::Write(std::string_view rel, std::string_view bytes) const {
  auto p = Path(rel);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempTree::Write(std::string_view rel, const std::vector<uint8_t>& bytes) const {
  Write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TempTree::MakeDir(std::string_view rel) const { std::filesystem::create_directories(Path(rel)); }

std::string TempTree::Read(std::string_view rel) const {
  std::ifstream in(Path(rel), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::Exists(std::string_view rel) const {
  std::error_code ec;
  // Uses symlink_status, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(Path(rel), ec));
}

}  // namespace testsupport
