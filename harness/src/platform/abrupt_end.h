// How a run that cannot go on ends: a fatal signal, SIGTERM or SIGINT, exit
// or quick_exit called while it runs, std::terminate, or the timeout.
//
// The first of these to happen calls EndRun; any other that comes while it
// runs waits for the process to end. EndRun writes what stdio still held
// for standard output, lets every report that registered a finish hook
// write its last words (the running routines' "--- FAIL" lines, the
// verdict), says why on standard error, and ends the process. Writers of the
// report that come after the end has begun stop for good (ParkIfEnding), so
// nothing follows the last words, and so do routines that end after it has
// begun, whose kept logs the last words may be reading (running_routines.h).
//
// The hooks run in a signal handler, or on a thread whose peers may hold any
// lock for ever, so they may do only what is async-signal-safe: a report
// prepares the bytes it would write while the run goes on, and its hook only
// writes them. For kExit and kQuickExit alone a hook runs in an exit handler
// on the thread that called exit, and may take a lock that the run's own
// threads hold only briefly. The waits of an end are bounded: by the
// timeout's deadline when one is set, at once when the timeout is the cause.
#ifndef HARNESS_SRC_PLATFORM_ABRUPT_END_H_
#define HARNESS_SRC_PLATFORM_ABRUPT_END_H_

#include <signal.h>

#include <cstdint>
#include <string_view>

namespace harness::detail {

enum class EndCause { kSignal, kExit, kQuickExit, kTerminate, kTimeout };

struct AbruptEnd {
  EndCause cause = EndCause::kSignal;
  int signal = 0;  // the signal, for kSignal
  // For kExit and kQuickExit, the function called: "exit", "quick_exit".
  std::string_view call;
  // Why the run ended, in one line without a line feed, for a report that
  // records it: "fatal signal SIGSEGV (invalid memory access)".
  std::string_view reason;
};

// A report's last words; async-signal-safe but for an exit (see above).
// `report` is the pointer given to AddFinishHook.
using FinishHook = void (*)(void* report, const AbruptEnd& end);

// Registers `hook` to run when the run ends abruptly; hooks run in the order
// they were added. Call before the run, not from a hook. At most 8.
void AddFinishHook(FinishHook hook, void* report);
// Unregisters it; call after the run, before `report` goes away.
void RemoveFinishHook(FinishHook hook, void* report);

// Marks the run as open while in scope, or until Close: from before the
// first routine until just before the verdict. Only an open run is ended
// with a report when exit is called.
class OpenRun {
 public:
  OpenRun();
  OpenRun(const OpenRun&) = delete;
  OpenRun& operator=(const OpenRun&) = delete;
  ~OpenRun() { Close(); }
  void Close();
};
bool RunIsOpen();

// Whether this is a process that a test forked from the one that runs the
// run, or one that has left the run (LeaveRun): it must neither report on
// the run nor end it with a report, so its crashes and exits are left to
// their defaults. The run itself is open only in its own process.
// Async-signal-safe.
bool ForkedFromRun();

// From now on this process treats its crashes and exits as a forked one
// does: for the child of a death check, just before its statement, which
// is to end the process in its own way.
void LeaveRun();

// Ends the process after the hooks have run and `message` (whole lines) has
// been written to standard error: with status `status`, or, when `status`
// is negative, by the signal -status with its default action, so that the
// parent sees it. Async-signal-safe.
[[noreturn]] void EndRun(const AbruptEnd& end, std::string_view message,
                         int status);

// Ends the process by `signal` with its default action, so that the parent
// sees it, as EndRun does; async-signal-safe.
[[noreturn]] void EndBySignal(int signal);

// Runs the finish hooks as EndRun does, and nothing else; for the tests of
// a report's last words.
void RunFinishHooks(const AbruptEnd& end);

// While standard output is captured (stdout_capture.h), EndRun leaves what
// stdio holds to the capture's last words, which hand it on after what the
// capture's pipe holds: written into the pipe, it could wait for ever for a
// reader that has stopped, the pipe being full.
void SetStandardOutputCaptured(bool captured);

// Whether EndRun has begun.
bool Ending();

// Stops the calling thread for good when the run is ending, unless it is
// the thread that ends it, whose finish hooks may write through the report,
// or it is in a section that the end waits for (DeferParking).
void ParkIfEnding();

// Whether ParkIfEnding would stop the calling thread now. A thread that
// takes a lock the end waits for checks it again once it has published
// itself as the holder, since it may have been waiting for the lock while
// the end began: the end sets Ending() before it reads who holds the lock,
// and both sides use sequentially consistent operations, so either the end
// sees the holder and waits for it, or the holder sees the end, leaves the
// lock untouched and parks.
bool ParkingDue();

// Stops the calling thread for good.
[[noreturn]] void Park();

// While in scope, ParkIfEnding lets the calling thread go on: for a section
// that holds what the end will read, which the end waits (bounded) for the
// thread to leave; the thread stops as it leaves.
class DeferParking {
 public:
  DeferParking();
  DeferParking(const DeferParking&) = delete;
  DeferParking& operator=(const DeferParking&) = delete;
  ~DeferParking();
};

// While in scope, the calling thread is making what the last words will
// read, such as the state of the routines in flight that it learns from a
// child process: an end that begins meanwhile on another thread waits for
// it to leave (bounded, as the other waits of an end) before the finish
// hooks run, and the thread stops as it leaves. SIGTERM and SIGINT are
// blocked on the thread meanwhile, so that an end they cause comes after
// the section, or runs on another thread that waits for it.
class EndWaitsForSection {
 public:
  EndWaitsForSection();
  EndWaitsForSection(const EndWaitsForSection&) = delete;
  EndWaitsForSection& operator=(const EndWaitsForSection&) = delete;
  ~EndWaitsForSection();

 private:
  sigset_t saved_mask_;
};

// Bounds the waits of an end: a CLOCK_MONOTONIC time in nanoseconds, or
// kNoDeadline. The watchdog sets its deadline; a timeout makes it "now".
inline constexpr std::int64_t kNoDeadline = INT64_MAX;
void SetEndDeadline(std::int64_t monotonic_ns);
std::int64_t EndDeadline();

// CLOCK_MONOTONIC in nanoseconds; async-signal-safe.
std::int64_t MonotonicNanoseconds();

// Waits while `busy()` is true, up to the end's deadline and at most
// `longest_ns`; async-signal-safe. Returns whether `busy()` became false.
template <typename Busy>
bool WaitWhile(Busy&& busy, std::int64_t longest_ns);

// Sleeps about a millisecond; async-signal-safe.
void PauseBriefly();

template <typename Busy>
bool WaitWhile(Busy&& busy, std::int64_t longest_ns) {
  const std::int64_t start = MonotonicNanoseconds();
  const std::int64_t deadline = EndDeadline();
  while (busy()) {
    const std::int64_t now = MonotonicNanoseconds();
    if (now >= deadline || now - start >= longest_ns) return false;
    PauseBriefly();
  }
  return true;
}

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_ABRUPT_END_H_
