// A headless host over a test's game folder, with message boxes recorded but not printed, installed for the engine.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/headless/headless_host.h"

namespace testsupport {

// The files of `gameDir` are the game directory; plat::host() uses the returned host until it is destroyed.
std::unique_ptr<plat::HeadlessHost> InstallQuietHost(const std::filesystem::path& gameDir);

}  // namespace testsupport
