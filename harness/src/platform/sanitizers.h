// Which sanitizer, if any, the code is built with, for the few places that
// must behave differently under one (its allocator, its slowness).
#ifndef HARNESS_SRC_PLATFORM_SANITIZERS_H_
#define HARNESS_SRC_PLATFORM_SANITIZERS_H_

namespace harness::detail {

enum class Sanitizer { kNone, kAddress, kThread };

// GCC names the sanitizers with macros, clang with __has_feature, which GCC
// 12 lacks and whose call must not be reached where it is undefined.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr Sanitizer kSanitizer = Sanitizer::kAddress;
#elif defined(__SANITIZE_THREAD__)
inline constexpr Sanitizer kSanitizer = Sanitizer::kThread;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr Sanitizer kSanitizer = Sanitizer::kAddress;
#elif __has_feature(thread_sanitizer)
inline constexpr Sanitizer kSanitizer = Sanitizer::kThread;
#else
inline constexpr Sanitizer kSanitizer = Sanitizer::kNone;
#endif
#else
inline constexpr Sanitizer kSanitizer = Sanitizer::kNone;
#endif

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_SANITIZERS_H_
