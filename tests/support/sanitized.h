// Whether this build runs under a sanitizer. A sanitizer maps its own memory, and its allocator reports and aborts
// where the address space runs out instead of failing the allocation: cases that cap a program's address space, or
// measure its memory, do not run under one.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace testsupport
