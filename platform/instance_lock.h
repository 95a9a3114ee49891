// Single-instance lock: the first process holds it, a second one asks the first to raise its window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  static std::unique_ptr<InstanceLock> Acquire(std::string_view dir, std::string_view name);  // null: held elsewhere
  static bool AskToRaise(std::string_view dir, std::string_view name);  // true when the request was sent
  static std::string DefaultDirectory();  // $XDG_RUNTIME_DIR, else /tmp (the user id is part of every name)
  virtual bool RaiseRequested() = 0;
};

}  // namespace plat
