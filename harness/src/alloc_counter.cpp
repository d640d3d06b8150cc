// The allocation counter: the C allocator's entry points, defined in the
// executable so that they take precedence over the C library's.
//
// The dynamic linker binds every call of malloc and its siblings, from the
// C++ runtime and from the C library itself, to the executable's definitions.
// glibc supports this replacement and exports its own allocator under the
// reserved names __libc_malloc and so on; each definition here forwards to
// one of them and, while counting is on, records the allocation once with the
// bytes the caller asked for. Only successful allocations count: a null result
// means nothing was allocated (this also covers realloc(p, 0), which frees p
// and returns null). free forwards and counts nothing.
//
// The hot path outside a measured call is one relaxed load of `counting`.
// During one, the measuring thread is recognised by the address of its own
// thread-local counters, which Start publishes; that thread adds to plain
// counters and every other thread to shared relaxed atomics. Stop folds the
// measuring thread's counters into `banked`, so counts survive a Stop and a
// later Start on another thread, and Read after Stop is valid on any thread.
#include "alloc_counter.h"

#if HARNESS_COUNT_ALLOCS

#include <malloc.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* ptr, std::size_t size) noexcept;
void __libc_free(void* ptr) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
}

namespace {

struct Counts {
  std::uint64_t allocs;
  std::uint64_t bytes;
};

constinit std::atomic<bool> counting{false};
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

// Out of line so that the allocator's fast path stays a load and a branch.
[[gnu::noinline]] void Record(std::size_t bytes) {
  if (measuring.load(std::memory_order_relaxed) == &local_counts) {
    ++local_counts.allocs;
    local_counts.bytes += bytes;
  } else {
    shared_allocs.fetch_add(1, std::memory_order_relaxed);
    shared_bytes.fetch_add(bytes, std::memory_order_relaxed);
  }
}

inline void* Counted(void* ptr, std::size_t bytes) {
  if (counting.load(std::memory_order_relaxed) && ptr != nullptr) [[unlikely]] {
    Record(bytes);
  }
  return ptr;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  return Counted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  // A product that overflows makes the call fail, so a wrapped figure is
  // never recorded.
  return Counted(__libc_calloc(count, size), count * size);
}

void* realloc(void* ptr, std::size_t size) noexcept {
  return Counted(__libc_realloc(ptr, size), size);
}

void free(void* ptr) noexcept { __libc_free(ptr); }

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return Counted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  // glibc 2.36 lets aligned_alloc round a bad alignment up, as memalign does;
  // C17 wants unsupported alignments rejected, and later glibc does so.
  if (!std::has_single_bit(alignment)) {
    errno = EINVAL;
    return nullptr;
  }
  return Counted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** out, std::size_t alignment,
                   std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 ||
      !std::has_single_bit(alignment / sizeof(void*))) {
    return EINVAL;
  }
  void* ptr = __libc_memalign(alignment, size);
  if (ptr == nullptr) return ENOMEM;
  *out = Counted(ptr, size);
  return 0;
}

void* valloc(std::size_t size) noexcept {
  return Counted(__libc_valloc(size), size);
}

void* pvalloc(std::size_t size) noexcept {
  return Counted(__libc_pvalloc(size), size);
}

}  // extern "C"

namespace harness::detail {

bool AllocCounter::Available() { return true; }

void AllocCounter::Start() {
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

#else  // !HARNESS_COUNT_ALLOCS

namespace harness::detail {

bool AllocCounter::Available() { return false; }
void AllocCounter::Start() {}
void AllocCounter::Stop() {}
void AllocCounter::Reset() {}
AllocCounts AllocCounter::Read() { return {}; }

}  // namespace harness::detail

#endif  // HARNESS_COUNT_ALLOCS
