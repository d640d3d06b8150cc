// A stack of its own for a routine that runs on the calling thread.
//
// A test and its subtests run one inside the other on one thread, each on a
// fiber: a stack of a thread's size that the thread switches to without a
// system call, and back from when the routine finishes. A routine that
// pauses (TestContext::Parallel) keeps its frames on its fiber while the
// thread goes back to the code that started it; any thread may continue it
// later. A routine that ends its own thread (pthread_exit, a cancellation)
// ends only its fiber: its frames are unwound as they would have been, and
// the thread goes back to the code that started the fiber.
//
// Fibers are kept for reuse once their routine finishes, so a run maps a
// stack only for each level of nesting and each paused routine.
#ifndef HARNESS_SRC_PLATFORM_FIBER_H_
#define HARNESS_SRC_PLATFORM_FIBER_H_

namespace harness::detail {

class Fiber {
 public:
  // Why a Start or Resume returned.
  enum class Stop { kFinished, kPaused, kThreadEnded };
  using Entry = void (*)(void* argument);

  // A fiber that runs nothing, kept or new; null when no stack can be mapped.
  static Fiber* Take();
  // Hands back a fiber that Take gave and whose last Start or Resume did
  // not return kPaused.
  static void Give(Fiber* fiber);

  // Runs `entry(argument)` on the fiber from the calling thread, which
  // waits, until the entry returns, pauses or ends its thread. An exception
  // must not leave `entry`.
  Stop Start(Entry entry, void* argument);
  // Continues a fiber whose last Start or Resume returned kPaused, on the
  // calling thread, which waits as for Start.
  Stop Resume();
  // On a fiber: pauses it, and the Start or Resume that ran it returns
  // kPaused; returns when the fiber is resumed, maybe on another thread.
  static void Pause();
  // The fiber the calling thread runs on, or null on the thread's own stack.
  static Fiber* Current();

  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Whether fibers switch stacks on one thread; otherwise (under
  // ThreadSanitizer, which cannot follow a thread that ends on a fiber, and
  // on processors without the switch) each fiber is a thread of its own
  // that takes turns with its waiter, which keeps every rule above but the
  // thread's identity.
  static const bool kSwitchesStacks;

  struct Backend;

 private:
  Fiber();
  ~Fiber();
  Stop Run();
  void SwitchBack(Stop stop);
  [[noreturn]] static void Main(Fiber* fiber);

  Backend* const backend_;
  Entry entry_ = nullptr;
  void* argument_ = nullptr;
  Stop stop_ = Stop::kFinished;
  Fiber* waiter_fiber_ = nullptr;
  Fiber* next_free_ = nullptr;

  friend void FiberMainOf(Fiber* fiber);
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_FIBER_H_
