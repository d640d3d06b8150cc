// An alternate signal stack for every thread, so that the crash report
// (crash_report.h) can run on a thread whose own stack has overflowed.
//
// Threads the harness starts hold an AltSignalStack. Threads a test starts
// get one too: the harness's pthread_create, which the dynamic linker
// prefers to the C library's, starts each thread on a trampoline that sets
// one up before the thread's own function runs. Under a sanitizer the
// sanitizer's own pthread_create must stay in charge (and it gives threads
// alternate stacks itself), so the interposition is compiled out there.
#ifndef HARNESS_SRC_PLATFORM_ALT_SIGNAL_STACK_H_
#define HARNESS_SRC_PLATFORM_ALT_SIGNAL_STACK_H_

namespace harness::detail {

// Gives the calling thread an alternate signal stack for as long as it
// lives in scope, unless it has one already.
class AltSignalStack {
 public:
  AltSignalStack();
  AltSignalStack(const AltSignalStack&) = delete;
  AltSignalStack& operator=(const AltSignalStack&) = delete;
  // Makes `mapping`, a stack-sized mapping of the caller's, the stack,
  // and unmaps it at the end; null gives no stack.
  explicit AltSignalStack(void* mapping);
  ~AltSignalStack();

 private:
  void* stack_ = nullptr;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_ALT_SIGNAL_STACK_H_
