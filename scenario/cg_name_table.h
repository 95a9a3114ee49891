// The event pictures by gallery page, slot and variant: the stage commands mark a loaded picture as seen through it
// and the gallery reads it.
#pragma once

#include <array>
#include <string_view>

inline constexpr int kCgPages = 10;
inline constexpr int kCgSlotsPerPage = 20;
inline constexpr int kCgVariants = 12;
inline constexpr int kCgRows = kCgPages * kCgSlotsPerPage;

// Row = page x 20 + slot, column = variant; each entry a file name ending in ".bmp" or null. A slot's names fill its
// first variants without gaps. Entry (row, column) owns byte row x 12 + column of SettingsData::cgSeen.
using CgNameRows = std::array<std::array<const char*, kCgVariants>, kCgRows>;
const CgNameRows& CgNameTable();

// Row x 12 + column of the first entry (row by row, column by column) equal to `name` without regard to case, or -1.
int FindCgEntry(std::string_view name);
