// The allocation counter, in one of two ways, picked when the library is
// built.
//
// Interposition (HARNESS_COUNT_ALLOCS): the C allocator's entry points are
// defined here, in the executable, so that they take precedence over the C
// library's. The dynamic linker binds every call of malloc and its siblings,
// from the C++ runtime and from the C library itself, to these definitions.
// glibc supports this replacement and exports its own allocator under the
// reserved names __libc_malloc and so on; each definition here forwards to
// one of them and, while counting is on, records the allocation once with the
// bytes the caller asked for. Only successful allocations count: a null result
// means nothing was allocated (this also covers realloc(p, 0), which frees p
// and returns null). free forwards and counts nothing. The global operators
// new and delete are replaced too, going to glibc's allocator directly.
//
// Sanitizer hooks: AddressSanitizer and ThreadSanitizer replace the allocator
// with their own, so interposing it would clash with them; instead they call
// hooks after allocations, operator new included, with the size asked for.
// Those builds turn interposition off, and the counter installs a hook that
// records what interposition would. The figures are then what the sanitizer
// reports, which differs in a few places: AddressSanitizer reports malloc(0)
// as one byte and pvalloc as whole pages; ThreadSanitizer (as of clang 14)
// reports nothing for aligned_alloc, posix_memalign, memalign, valloc and
// pvalloc, and reallocarray with its first count as the size.
//
// Either way the hot path outside a measured call is one relaxed load of
// `counting`. During one, the measuring thread is recognised by the address
// of its own thread-local counters, which Start publishes; that thread adds
// to plain counters and every other thread to shared relaxed atomics. Stop
// folds the measuring thread's counters into `banked`, so counts survive a
// Stop and a later Start on another thread, and Read after Stop is valid on
// any thread.
#include "alloc_counter.h"

// Only these sanitizers offer allocation hooks; GCC names them with macros,
// clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HARNESS_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HARNESS_SANITIZER_HOOKS 1
#endif
#endif

#if HARNESS_COUNT_ALLOCS || HARNESS_SANITIZER_HOOKS

#include <atomic>
#include <cstddef>
#include <cstdint>

#if HARNESS_COUNT_ALLOCS
#include <malloc.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* ptr, std::size_t size) noexcept;
void __libc_free(void* ptr) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
}
#else
#include <sanitizer/allocator_interface.h>
#endif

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

}  // namespace

#if HARNESS_COUNT_ALLOCS

namespace {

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

// The C++ runtime's operator new would reach the definitions above through
// its own malloc call and one more indirect jump; on a small new/delete loop
// that layer alone cost about 40% (bench/counting_cost.sh). Replacing the
// operators as well lets them go to glibc's allocator directly, counted the
// same way: the size asked for, with 0 taken as 1 and aligned sizes rounded
// up to the alignment, as the runtime's own operators ask malloc for.
namespace {

void* NewOrThrow(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* ptr = __libc_malloc(size)) return Counted(ptr, size);
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AlignedNewOrThrow(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  if (size == 0) size = 1;
  size = (size + align - 1) & ~(align - 1);
  for (;;) {
    if (void* ptr = __libc_memalign(align, size)) return Counted(ptr, size);
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

template <typename New>
void* OrNull(New&& allocate) noexcept {
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return NewOrThrow(size); }
void* operator new[](std::size_t size) { return NewOrThrow(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AlignedNewOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AlignedNewOrThrow(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return OrNull([&] { return NewOrThrow(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return OrNull([&] { return NewOrThrow(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return OrNull([&] { return AlignedNewOrThrow(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return OrNull([&] { return AlignedNewOrThrow(size, alignment); });
}

void operator delete(void* ptr) noexcept { __libc_free(ptr); }
void operator delete[](void* ptr) noexcept { __libc_free(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { __libc_free(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { __libc_free(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { __libc_free(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept {
  __libc_free(ptr);
}
void operator delete(void* ptr, std::size_t, std::align_val_t) noexcept {
  __libc_free(ptr);
}
void operator delete[](void* ptr, std::size_t, std::align_val_t) noexcept {
  __libc_free(ptr);
}
void operator delete(void* ptr, const std::nothrow_t&) noexcept {
  __libc_free(ptr);
}
void operator delete[](void* ptr, const std::nothrow_t&) noexcept {
  __libc_free(ptr);
}
void operator delete(void* ptr, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  __libc_free(ptr);
}
void operator delete[](void* ptr, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  __libc_free(ptr);
}

namespace {

bool Installed() { return true; }

}  // namespace

#else  // HARNESS_SANITIZER_HOOKS

namespace {

// ThreadSanitizer calls the hook after a failed allocation too, and after
// realloc(p, 0), with a null pointer: nothing was allocated then.
void OnAllocation(const volatile void* ptr, std::size_t size) {
  if (counting.load(std::memory_order_relaxed) && ptr != nullptr) [[unlikely]] {
    Record(size);
  }
}

// The sanitizer takes hooks only in pairs.
void OnRelease(const volatile void*) {}

// Installs the hooks at the first call; the sanitizer keeps at most a few
// pairs, so that can fail.
bool Installed() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease) != 0;
  return installed;
}

}  // namespace

#endif  // HARNESS_COUNT_ALLOCS

namespace harness::detail {

bool AllocCounter::Available() { return Installed(); }

void AllocCounter::Start() {
  if (!Installed()) return;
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

#else  // neither interposition nor sanitizer hooks

namespace harness::detail {

bool AllocCounter::Available() { return false; }
void AllocCounter::Start() {}
void AllocCounter::Stop() {}
void AllocCounter::Reset() {}
AllocCounts AllocCounter::Read() { return {}; }

}  // namespace harness::detail

#endif  // HARNESS_COUNT_ALLOCS || HARNESS_SANITIZER_HOOKS
