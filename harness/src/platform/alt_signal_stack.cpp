#include "alt_signal_stack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstddef>

#include "sanitizers.h"

namespace harness::detail {

namespace {

// Room for the crash report's handler, which needs little.
constexpr std::size_t kAltStackSize = 64 * 1024;

void* MapStack() {
  void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return stack == MAP_FAILED ? nullptr : stack;
}

bool HasAltStack() {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 &&
         (current.ss_flags & SS_DISABLE) == 0;
}

}  // namespace

AltSignalStack::AltSignalStack()
    : AltSignalStack(HasAltStack() ? nullptr : MapStack()) {}

AltSignalStack::AltSignalStack(void* mapping) {
  if (mapping == nullptr) return;
  stack_t alt{};
  alt.ss_sp = mapping;
  alt.ss_size = kAltStackSize;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(mapping, kAltStackSize);
    return;
  }
  stack_ = mapping;
}

AltSignalStack::~AltSignalStack() {
  if (stack_ == nullptr) return;
  stack_t disable{};
  disable.ss_flags = SS_DISABLE;
  sigaltstack(&disable, nullptr);
  munmap(stack_, kAltStackSize);
}

}  // namespace harness::detail

#if ORVANE_SANITIZER == 0
namespace harness::detail {
namespace {

// What the new thread is to run, written at the bottom of its alternate
// stack by the creating thread: no allocation, which a benchmark counting
// them would see.
struct ThreadStart {
  void* (*function)(void*);
  void* argument;
};

// The thread's function runs inside the scope of the stack, which an
// unwinding pthread_exit or cancellation leaves too. The handler never
// reaches the bottom of the stack before the start is read.
void* StartWithAltStack(void* mapping) {
  const ThreadStart start = *static_cast<ThreadStart*>(mapping);
  const AltSignalStack alt_stack(mapping);
  return start.function(start.argument);
}

}  // namespace
}  // namespace harness::detail

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*function)(void*), void* argument) {
  using Create =
      int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real_create =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  void* mapping = harness::detail::MapStack();
  if (mapping == nullptr) return real_create(thread, attr, function, argument);
  *static_cast<harness::detail::ThreadStart*>(mapping) = {function, argument};
  const int error =
      real_create(thread, attr, harness::detail::StartWithAltStack, mapping);
  if (error != 0) munmap(mapping, harness::detail::kAltStackSize);
  return error;
}
#endif
