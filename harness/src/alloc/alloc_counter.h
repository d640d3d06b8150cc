// Counting heap allocations during a measured benchmark call.
//
// Every allocation, however it is made and on whatever thread, is counted
// once with the bytes requested; only successful allocations count and
// freeing counts nothing. The build picks one way of counting: interposing
// the C allocator (interpose.cpp), the sanitizers' allocation hooks
// (sanitizer_hooks.cpp), or none (no_counter.cpp), where Available() is false.
#ifndef HARNESS_SRC_ALLOC_ALLOC_COUNTER_H_
#define HARNESS_SRC_ALLOC_ALLOC_COUNTER_H_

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

#endif  // HARNESS_SRC_ALLOC_ALLOC_COUNTER_H_
