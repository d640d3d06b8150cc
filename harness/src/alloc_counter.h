// Counting heap allocations during a measured benchmark call.
//
// The counter interposes the C allocator (malloc, calloc, realloc, free,
// aligned_alloc, posix_memalign, memalign, valloc, pvalloc) and forwards to
// glibc's own entry points. The C++ runtime's operator new allocates through
// malloc (aligned_alloc for the aligned forms) and the C library's own
// allocations go through the same entry points, so each allocation, however it
// is made and on whatever thread, is counted once, with the bytes requested.
// Only successful allocations count; freeing counts nothing.
//
// Outside a measured call the hook costs one relaxed load of a flag. During
// one, allocations on the measuring thread go to thread-local counters (no
// atomic read-modify-write on the hot path) and those of other threads to
// shared atomic ones.
//
// Built with HARNESS_COUNT_ALLOCS off (sanitizer builds, which bring their
// own allocator), nothing is interposed: the counter uses AddressSanitizer's
// or ThreadSanitizer's allocation hooks when the build has either, and only
// with neither is Available() false.
#ifndef HARNESS_SRC_ALLOC_COUNTER_H_
#define HARNESS_SRC_ALLOC_COUNTER_H_

#include <cstdint>

namespace harness::detail {

struct AllocCounts {
  std::uint64_t allocs = 0;
  std::uint64_t bytes = 0;
};

class AllocCounter {
 public:
  // Whether allocations can be counted in this build.
  static bool Available();

  // Start turns counting on and makes the calling thread the measuring
  // thread; Stop turns it off. Counts add up over Start/Stop pairs, on the
  // same thread or not, until Reset clears them; Read returns the total.
  // While counting is on, Stop, Reset and Read must be called on the
  // measuring thread; once it is off, on any thread ordered after Stop. Without
  // counting in the build all four do nothing and Read returns zeros.
  static void Start();
  static void Stop();
  static void Reset();
  static AllocCounts Read();
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_ALLOC_COUNTER_H_
