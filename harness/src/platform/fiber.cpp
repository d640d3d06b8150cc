#include "fiber.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include "affinity.h"
#include "alt_signal_stack.h"
#include "sanitizers.h"

#if ORVANE_SANITIZER == 1
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__x86_64__) && ORVANE_SANITIZER != 2
#define ORVANE_SWITCH_STACKS 1
#else
#define ORVANE_SWITCH_STACKS 0
#endif

namespace harness::detail {

void FiberMainOf(Fiber* fiber);

namespace {

thread_local Fiber* current = nullptr;

std::mutex free_mutex;
Fiber* free_fibers = nullptr;

// The C++ runtime's record of the exceptions being handled on this thread
// (the Itanium ABI's __cxa_eh_globals).
struct HandledExceptions {
  void* caught;
  unsigned int uncaught;
};

}  // namespace

}  // namespace harness::detail

#if ORVANE_SWITCH_STACKS
// Saves the callee-saved registers and the floating-point control words on
// the current stack, stores the stack pointer in *save, and continues on the
// stack whose pointer is `load`, where the same were saved. A new stack is
// laid out as if saved, returning into OrvaneFiberStart with the fiber in
// rbx; the unwinder finds the end of the stack there.
extern "C" void OrvaneSwitchStacks(void** save, void* load);
extern "C" void OrvaneFiberStart();
extern "C" [[noreturn, gnu::used]] void OrvaneFiberMain(void* fiber) {
  harness::detail::FiberMainOf(static_cast<harness::detail::Fiber*>(fiber));
  __builtin_unreachable();
}
asm(R"(
  .text
  .globl OrvaneSwitchStacks
  .type OrvaneSwitchStacks, @function
OrvaneSwitchStacks:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size OrvaneSwitchStacks, .-OrvaneSwitchStacks

  .globl OrvaneFiberStart
  .type OrvaneFiberStart, @function
OrvaneFiberStart:
  .cfi_startproc
  .cfi_undefined rip
  movq %rbx, %rdi
  call OrvaneFiberMain
  ud2
  .cfi_endproc
  .size OrvaneFiberStart, .-OrvaneFiberStart
)");

namespace harness::detail {

namespace {

constexpr std::size_t kDefaultStackSize = 8 * 1024 * 1024;

// As large as a new thread's stack, which is what a routine had when each
// ran on a thread of its own.
std::size_t StackSize() {
  static const std::size_t size = [] {
    pthread_attr_t attributes;
    std::size_t stack_size = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack_size);
      pthread_attr_destroy(&attributes);
    }
    return stack_size < 64 * 1024 ? kDefaultStackSize : stack_size;
  }();
  return size;
}

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Where a stack was left: its saved stack pointer and, for the address
// sanitizer, its bounds and its fake frames while switched away.
struct Context {
  void* stack_pointer = nullptr;
  const void* bottom = nullptr;
  std::size_t size = 0;
  void* fake_stack = nullptr;
};

// The thread's own stack, and the context that switched to the one now
// running, whose bounds the sanitizer tells once the switch is done.
thread_local Context own_stack;
thread_local Context* switched_from = nullptr;

// Not inlined: the thread it runs on may not be the one the switch began on,
// and its thread-local reads must be of the new one.
[[gnu::noinline]] void FinishSwitch([[maybe_unused]] void* fake_stack) {
#if ORVANE_SANITIZER == 1
  Context* const from = switched_from;
  const void* bottom = nullptr;
  std::size_t size = 0;
  __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
  if (from != nullptr && from->bottom == nullptr) {
    from->bottom = bottom;
    from->size = size;
    // The leak check at exit scans only the stack the thread runs on, a
    // fiber's when one calls exit: the other stacks are scanned as roots,
    // the thread's own from the first switch away from it for as long as
    // the process lives (the check runs after the thread's destructors).
    if (from == &own_stack) __lsan_register_root_region(bottom, size);
  }
#endif
}

void Switch(Context& from, Context& to) {
  switched_from = &from;
#if ORVANE_SANITIZER == 1
  __sanitizer_start_switch_fiber(&from.fake_stack, to.bottom, to.size);
#endif
  OrvaneSwitchStacks(&from.stack_pointer, to.stack_pointer);
  FinishSwitch(from.fake_stack);
}

}  // namespace

const bool Fiber::kSwitchesStacks = true;

struct Fiber::Backend {
  void* mapping = nullptr;
  std::size_t mapping_size = 0;
  Context context;
  Context* waiter = nullptr;
};

Fiber::Fiber() : backend_(new Backend) {}

// The thread is the one that started the fiber, already held to the
// processor count.
namespace {
void BeforeEntry(Fiber::Backend&) {}
}  // namespace

Fiber::~Fiber() {
#if ORVANE_SANITIZER == 1
  __lsan_unregister_root_region(backend_->context.bottom,
                                backend_->context.size);
  // The frames unwound on it leave poisoned shadow, which a later mapping
  // at the same address would inherit.
  __asan_unpoison_memory_region(backend_->mapping, backend_->mapping_size);
#endif
  munmap(backend_->mapping, backend_->mapping_size);
  delete backend_;
}

Fiber* Fiber::Take() {
  {
    std::lock_guard lock(free_mutex);
    if (Fiber* fiber = free_fibers; fiber != nullptr) {
      free_fibers = fiber->next_free_;
      return fiber;
    }
  }
  const std::size_t size = StackSize() + PageSize();
  void* const mapping =
      mmap(nullptr, size, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  // The lowest page is never accessible, so that an overflow faults.
  mprotect(mapping, PageSize(), PROT_NONE);
  auto* const fiber = new Fiber;
  Backend& backend = *fiber->backend_;
  backend.mapping = mapping;
  backend.mapping_size = size;
  backend.context.bottom = static_cast<char*>(mapping) + PageSize();
  backend.context.size = StackSize();
#if ORVANE_SANITIZER == 1
  __lsan_register_root_region(backend.context.bottom, backend.context.size);
#endif
  // What OrvaneSwitchStacks pops, from the lowest address: the control
  // words, r15, r14, r13, r12, rbx (the fiber), rbp, and the address it
  // returns to; the stack is then 16-byte aligned for the call in
  // OrvaneFiberStart.
  auto* const saved = reinterpret_cast<std::uint64_t*>(
      static_cast<char*>(mapping) + size - 64 - 64);
  std::uint32_t mxcsr = 0;
  std::uint16_t control = 0;
  asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(mxcsr), "=m"(control));
  saved[0] = mxcsr | static_cast<std::uint64_t>(control) << 32;
  for (int i = 1; i <= 4; ++i) saved[i] = 0;
  saved[5] = reinterpret_cast<std::uint64_t>(fiber);
  saved[6] = 0;
  saved[7] = reinterpret_cast<std::uint64_t>(&OrvaneFiberStart);
  backend.context.stack_pointer = saved;
  return fiber;
}

Fiber::Stop Fiber::Run() {
  Context& from = current == nullptr ? own_stack : current->backend_->context;
  backend_->waiter = &from;
  waiter_fiber_ = current;
  current = this;
  Switch(from, backend_->context);
  return stop_;
}

void Fiber::SwitchBack(Stop stop) {
  stop_ = stop;
  current = waiter_fiber_;
  Switch(backend_->context, *backend_->waiter);
}

void FiberMainOf(Fiber* fiber) {
  FinishSwitch(nullptr);
  Fiber::Main(fiber);
}

}  // namespace harness::detail

#else  // ORVANE_SWITCH_STACKS

namespace harness::detail {

const bool Fiber::kSwitchesStacks = false;

// The fiber's thread and its waiter take turns: each runs while `fiber_runs`
// says so, and waits otherwise.
struct Fiber::Backend {
  std::mutex mutex;
  std::condition_variable turn;
  bool fiber_runs = false;
  std::uint64_t procs_changes = 0;
};

Fiber::Fiber() : backend_(new Backend) {}

Fiber::~Fiber() { delete backend_; }

namespace {

// A thread kept from an earlier processor count follows the current one.
void BeforeEntry(Fiber::Backend& backend) {
  if (backend.procs_changes != ProcsChanges()) {
    backend.procs_changes = ProcsChanges();
    FollowProcs();
  }
}

}  // namespace

Fiber* Fiber::Take() {
  {
    std::lock_guard lock(free_mutex);
    if (Fiber* fiber = free_fibers; fiber != nullptr) {
      free_fibers = fiber->next_free_;
      return fiber;
    }
  }
  auto* const fiber = new Fiber;
  fiber->backend_->procs_changes = ProcsChanges();
  // Kept for the process's life, waiting for its next entry when idle; a
  // thread that ends with its routine deletes its fiber once it is done.
  std::thread([fiber] {
    const AltSignalStack alt_stack;
    FiberMainOf(fiber);
  }).detach();
  return fiber;
}

Fiber::Stop Fiber::Run() {
  waiter_fiber_ = current;
  std::unique_lock lock(backend_->mutex);
  backend_->fiber_runs = true;
  backend_->turn.notify_all();
  backend_->turn.wait(lock, [this] { return !backend_->fiber_runs; });
  return stop_;
}

void Fiber::SwitchBack(Stop stop) {
  std::unique_lock lock(backend_->mutex);
  stop_ = stop;
  backend_->fiber_runs = false;
  backend_->turn.notify_all();
  if (stop == Stop::kThreadEnded) return;
  backend_->turn.wait(lock, [this] { return backend_->fiber_runs; });
}

void FiberMainOf(Fiber* fiber) {
  current = fiber;
  Fiber::Backend& backend = *fiber->backend_;
  {
    std::unique_lock lock(backend.mutex);
    backend.turn.wait(lock, [&backend] { return backend.fiber_runs; });
  }
  Fiber::Main(fiber);
}

}  // namespace harness::detail

#endif  // ORVANE_SWITCH_STACKS

namespace harness::detail {

void Fiber::Give(Fiber* fiber) {
  if (fiber->stop_ == Stop::kThreadEnded) {
    // Its stack holds the frames that caught the end of its thread, which
    // must never be left (or, with a thread of its own, it is gone): it is
    // not used again.
    if (kSwitchesStacks) delete fiber;
    return;
  }
  std::lock_guard lock(free_mutex);
  fiber->next_free_ = free_fibers;
  free_fibers = fiber;
}

Fiber::Stop Fiber::Start(Entry entry, void* argument) {
  entry_ = entry;
  argument_ = argument;
  return Run();
}

Fiber::Stop Fiber::Resume() { return Run(); }

void Fiber::Pause() { current->SwitchBack(Stop::kPaused); }

Fiber* Fiber::Current() { return current; }

void Fiber::Main(Fiber* fiber) {
  for (;;) {
    BeforeEntry(*fiber->backend_);
    try {
      fiber->entry_(fiber->argument_);
    } catch (abi::__forced_unwind&) {
      if (!kSwitchesStacks) {
        // The thread is the fiber's own: it ends, as the routine asked.
        fiber->SwitchBack(Stop::kThreadEnded);
        throw;
      }
      // The routine ended its thread, and every frame of the fiber's has
      // been unwound. The end is not let through to the thread, and the
      // handler is never left (which would end the process): the thread
      // forgets it and goes back to the fiber's waiter for good.
      static_cast<HandledExceptions*>(
          static_cast<void*>(abi::__cxa_get_globals()))
          ->caught = nullptr;
      fiber->SwitchBack(Stop::kThreadEnded);
    }
    fiber->SwitchBack(Stop::kFinished);
  }
}

}  // namespace harness::detail
