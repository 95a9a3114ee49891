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
  // $XDG_RUNTIME_DIR, else $TMPDIR/morivane-UID (or /tmp/...), made 0700 if missing; empty when that folder is not
  // this user's alone. The user id is part of every name.
  static std::string DefaultDirectory();
  virtual bool RaiseRequested() = 0;
};

}  // namespace plat
