// The one host instance.
#include "platform/host.h"

namespace plat {
Host& host() {
  static Host instance;
  return instance;
}
}  // namespace plat
