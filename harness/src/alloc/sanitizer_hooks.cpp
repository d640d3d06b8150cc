// Counting through the sanitizers' hooks: AddressSanitizer and ThreadSanitizer
// replace the allocator with their own, so interposing it would clash with
// them; instead they call hooks after allocations, operator new included, with
// the size asked for. Those builds turn interposition off, and the counter
// installs a hook that records what interposition would. The figures are then
// what the sanitizer reports, which differs in a few places: AddressSanitizer
// reports malloc(0) as one byte and pvalloc as whole pages; ThreadSanitizer (as
// of clang 14) reports nothing for aligned_alloc, posix_memalign, memalign,
// valloc and pvalloc, and reallocarray with its first count as the size.
//
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

#include "counting.h"

namespace harness::detail {

namespace {

// ThreadSanitizer calls the hook after a failed allocation too, and after
// realloc(p, 0), with a null pointer: nothing was allocated then.
void OnAllocation(const volatile void* ptr, std::size_t size) {
  if (counting.load(std::memory_order_relaxed) && ptr != nullptr) [[unlikely]] {
    RecordAllocation(size);
  }
}

// The sanitizer takes hooks only in pairs.
void OnRelease(const volatile void*) {}

}  // namespace

// Installs the hooks at the first call; the sanitizer keeps at most a few
// pairs, so that can fail.
bool CountingInstalled() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) != 0;
  return installed;
}

}  // namespace harness::detail
