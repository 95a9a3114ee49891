// The settings file of a demo made with --all-seen: every ending, scene, named picture, choice and message seen. On
// its own, so that the tests can write it into a copy of the shared demo instead of generating a second one.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "demo/demo.h"
#include "engine/runtime/settings.h"
#include "scenario/cg_name_table.h"

namespace demo {

std::vector<uint8_t> AllSeenSettings() {
  SettingsData s{};
  s.textSpeed = s.bgmVolume = s.seVolume = s.autoSpeed = 50;
  std::fill(std::begin(s.voiceVolumes), std::end(s.voiceVolumes), uint8_t{50});
  std::memset(s.choiceTaken, 1, sizeof s.choiceTaken);
  std::fill(s.sceneSeen, s.sceneSeen + 15, uint8_t{1});
  std::fill(std::begin(s.endingSeen), std::end(s.endingSeen), uint8_t{1});
  for (int entry = 0; entry < kCgRows * kCgVariants; ++entry) {
    if (CgNameTable()[entry / kCgVariants][entry % kCgVariants] != nullptr) (&s.cgSeen[0][0][0])[entry] = 1;
  }
  std::memset(s.messageRead, 1, sizeof s.messageRead);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  return std::vector<uint8_t>(bytes, bytes + sizeof s);
}

}  // namespace demo
