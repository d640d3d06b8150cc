// The counts that interposition (interpose.cpp) and the sanitizers' hooks
// (sanitizer_hooks.cpp) both feed.
//
// The hot path outside a measured call is one relaxed load of `counting`.
// During one, the measuring thread is recognised by the address of its own
// thread-local counters, which Start publishes; that thread adds to plain
// counters and every other thread to shared relaxed atomics. Stop folds the
// measuring thread's counters into `banked`, so counts survive a Stop and a
// later Start on another thread, and Read after Stop is valid on any thread.
#include "counting.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "alloc_counter.h"

namespace harness::detail {

constinit std::atomic<bool> counting{false};

namespace {

struct Counts {
  std::uint64_t allocs;
  std::uint64_t bytes;
};

constinit std::atomic<const Counts*> measuring{nullptr};
constinit std::atomic<std::uint64_t> shared_allocs{0};
constinit std::atomic<std::uint64_t> shared_bytes{0};
constinit Counts banked{};

// Constant-initialised and trivially destructible, so no guard, constructor
// or lazy allocation stands between malloc and this variable. The
// initial-exec model keeps the access a fixed offset from the thread pointer
// even if this file ends up in a shared library, where the default model could
// call __tls_get_addr, which may itself allocate.
[[gnu::tls_model("initial-exec")]] constinit thread_local Counts local_counts{};

}  // namespace

// Kept out of line, so that the allocator's fast path stays a load and a
// branch.
[[gnu::noinline]] void RecordAllocation(std::size_t bytes) {
  if (measuring.load(std::memory_order_relaxed) == &local_counts) {
    ++local_counts.allocs;
    local_counts.bytes += bytes;
  } else {
    shared_allocs.fetch_add(1, std::memory_order_relaxed);
    shared_bytes.fetch_add(bytes, std::memory_order_relaxed);
  }
}

bool AllocCounter::Available() { return CountingInstalled(); }

void AllocCounter::Start() {
  if (!CountingInstalled()) return;
  measuring.store(&local_counts, std::memory_order_relaxed);
  counting.store(true, std::memory_order_relaxed);
}

void AllocCounter::Stop() {
  counting.store(false, std::memory_order_relaxed);
  measuring.store(nullptr, std::memory_order_relaxed);
  banked.allocs += local_counts.allocs;
  banked.bytes += local_counts.bytes;
  local_counts = {};
}

void AllocCounter::Reset() {
  banked = {};
  local_counts = {};
  shared_allocs.store(0, std::memory_order_relaxed);
  shared_bytes.store(0, std::memory_order_relaxed);
}

AllocCounts AllocCounter::Read() {
  return {
      banked.allocs + local_counts.allocs +
          shared_allocs.load(std::memory_order_relaxed),
      banked.bytes + local_counts.bytes +
          shared_bytes.load(std::memory_order_relaxed),
  };
}

}  // namespace harness::detail
