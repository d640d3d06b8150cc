// Which sanitizer, if any, the code is built with, for the few places that
// must behave differently under one (its allocator, its slowness).
#ifndef HARNESS_SRC_PLATFORM_SANITIZERS_H_
#define HARNESS_SRC_PLATFORM_SANITIZERS_H_

namespace harness::detail {

enum class Sanitizer { kNone, kAddress, kThread };

// GCC names the sanitizers with macros, clang with __has_feature, which GCC
// 12 lacks and whose call must not be reached where it is undefined.
// ORVANE_SANITIZER is for the one place that must leave a definition out.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_SANITIZER 1
#elif defined(__SANITIZE_THREAD__)
#define ORVANE_SANITIZER 2
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_SANITIZER 1
#elif __has_feature(thread_sanitizer)
#define ORVANE_SANITIZER 2
#else
#define ORVANE_SANITIZER 0
#endif
#else
#define ORVANE_SANITIZER 0
#endif

inline constexpr Sanitizer kSanitizer =
    ORVANE_SANITIZER == 1   ? Sanitizer::kAddress
    : ORVANE_SANITIZER == 2 ? Sanitizer::kThread
                            : Sanitizer::kNone;

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_SANITIZERS_H_
