// Counting heap allocations during a measured benchmark call.
//
// The counter interposes the C allocator (malloc, calloc, realloc,
// aligned_alloc, posix_memalign, memalign, valloc) and forwards to glibc's own
// entry points. Every operator new of the C++ runtime allocates through malloc,
// so each allocation, however it is made and on whatever thread, is counted
// once, with the bytes requested.
//
// Outside a measured call the hook costs one relaxed load of a flag. During
// one, allocations on the measuring thread go to thread-local counters (no
// atomic read-modify-write on the hot path) and those of other threads to
// shared atomic ones.
//
// Built with HARNESS_COUNT_ALLOCS off (sanitizer builds, which bring their
// own allocator), nothing is interposed and Available() is false.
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

  // Start, Stop, Reset and Read are called from the measuring thread only.
  static void Start();
  static void Stop();
  static void Reset();
  static AllocCounts Read();
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_ALLOC_COUNTER_H_
