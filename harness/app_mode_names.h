// The names of the application modes as events files and state lines write them ("Logo", "Script", ...).
#pragma once

#include <optional>
#include <string_view>

#include "engine/runtime/app.h"

namespace harness {

std::string_view AppModeName(AppMode mode);  // "-" for a value outside the enumeration
std::optional<AppMode> AppModeFromName(std::string_view name);

}  // namespace harness
