// Pixel loops built without AddressSanitizer's check at every load and store (MV_ROW_UNCHECKED), whose callers check
// each row they pass, whole, first (CheckedRow): in sanitized builds the per-access checks were a fifth of a frame.
// A row reaching outside its block is reported all the same, before anything of it is read or written.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define MV_ROWS_CHECKED_WHOLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ROWS_CHECKED_WHOLE 1
#endif
#endif

#if defined(MV_ROWS_CHECKED_WHOLE)
#include <sanitizer/asan_interface.h>
#define MV_ROW_UNCHECKED __attribute__((no_sanitize("address")))
// A byte of the row that may not be touched is read here, checked: the sanitizer reports it as any bad access.
inline void CheckedRow(const void* row, std::ptrdiff_t bytes) {
  if (bytes <= 0) return;
  void* bad = __asan_region_is_poisoned(const_cast<void*>(row), size_t(bytes));
  if (bad != nullptr) (void)*static_cast<const volatile unsigned char*>(bad);
}
#else
#define MV_ROW_UNCHECKED
inline void CheckedRow(const void*, std::ptrdiff_t) {}
#endif

// The rows of a pixel loop, `pixels` 32-bit pixels each, checked as above.
template <typename... Rows>
inline void CheckedPixelRows(int pixels, const Rows*... rows) {
  (CheckedRow(rows, std::ptrdiff_t(pixels) * 4), ...);
}
