// Counting by interposition: the C allocator's entry points are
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
#include <malloc.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "counting.h"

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

using harness::detail::counting;
using harness::detail::RecordAllocation;

inline void* Counted(void* ptr, std::size_t bytes) {
  if (counting.load(std::memory_order_relaxed) && ptr != nullptr) [[unlikely]] {
    RecordAllocation(bytes);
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

namespace harness::detail {

bool CountingInstalled() { return true; }

}  // namespace harness::detail
