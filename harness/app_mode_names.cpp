// Mode names, in the order of the AppMode values.
#include "harness/app_mode_names.h"

#include <array>

namespace harness {
namespace {

// Entry i names the AppMode whose value is i, unused values included, so both lookups below are
// plain indexing and a name's position is its value; the assert below ties the last entry to the
// last value.
constexpr std::array<std::string_view, kAppModeCount> kNames = {
    "Logo",           "Title",
    "Script",         "Message",
    "Transition",     "Quake",
    "Backlog",        "Unused7",
    "SystemMenu",     "Settings",
    "Save",           "Load",
    "Unused12",       "Unused13",
    "SceneReplay",    "CgGallery",
    "MusicRoom",      "Choice",
    "Wait",           "Eyecatch",
    "Unused20",       "Unused21",
    "Unused22",       "VoiceWait",
    "OpeningMovie",   "Pan",
    "Prologue",       "StaffRoll",
    "Unused28",       "Unused29",
    "Unused30",       "TintFade",
    "Balloon",        "WindowFadeIn",
    "LayerWait",      "CrossFade",
    "EmoteIcon",      "SelectBackdrop",
    "DateCard",       "Unused39",
    "ChapterCurtain", "Unused41",
    "AnnSequence",    "QuickSave",
    "QuickLoad",      "GameOver",
    "StaffRollMovie",
};
// This holds only while StaffRollMovie is the value just below kAppModeCount, so a mode added
// after it needs a new last name here.
static_assert(static_cast<int>(AppMode::StaffRollMovie) == kAppModeCount - 1);

}  // namespace

std::string_view AppModeName(AppMode mode) {
  const auto i = static_cast<size_t>(mode);
  // A value outside the enumeration gives an index at or past the size (a negative one wraps to a
  // huge size_t), so both cases print "-".
  return i < kNames.size() ? kNames[i] : std::string_view("-");
}

std::optional<AppMode> AppModeFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    // The match is exact and case-sensitive, the first equal name wins, and the Unused names are
    // accepted like any other.
    if (kNames[i] == name) return static_cast<AppMode>(i);
  }
  return std::nullopt;
}

}  // namespace harness
