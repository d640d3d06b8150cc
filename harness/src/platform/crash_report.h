// The ways a running suite is ended from under the harness, caught so that
// the run ends with a report (abrupt_end.h) instead of vanishing:
//   - a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) raised while
//     a test or benchmark runs: status 2;
//   - SIGTERM or SIGINT (a CI runner's cancel, Ctrl-C): the same report,
//     then the process ends by that signal, so that its parent sees it;
//   - exit or quick_exit called while the run is open, from any thread:
//     status 1, and the routine that called it (or, from a thread of the
//     routine's own, each innermost routine in flight) gets a log entry
//     saying so.
//   - std::terminate (an exception leaving a noexcept function or a thread,
//     an unwinding that cannot go on): status 2, naming the routines in
//     flight and why.
// _exit and exec cannot be caught in a process: a run ended by them lacks
// the verdict, which is what the CTest registration checks.
//
// The signal handler runs on an alternate stack of the signalled thread
// (alt_signal_stack.h), so that a stack overflow can be reported too, and does
// only what is async-signal-safe: the reports write what they prepared (their
// finish hooks), the handler says on standard error which signal it was and in
// which routines.
#ifndef HARNESS_SRC_CRASH_REPORT_H_
#define HARNESS_SRC_CRASH_REPORT_H_

#include <string_view>

namespace harness::detail {

struct RoutineInFlight;

// What stdio holds for standard output and has not written, taken from its
// buffer, which is then empty; async-signal-safe. The stream is locked
// first (waiting a bounded time for a thread inside it) and stays locked,
// so that no thread flushes the same bytes again: only for the last words.
std::string_view TakePendingStandardOutput();

// Installs the signal handlers and the terminate handler, and ignores SIGPIPE
// (report_stream.h); called before the first routine runs and again before a
// routine when CrashHandlersChanged, undoing what an earlier one changed.
void InstallCrashHandlers();

// Whether a handler that InstallCrashHandlers sets may have been changed
// since it last ran. The harness's own sigaction and signal, which the
// dynamic linker prefers to the C library's, tell it a change of one of
// those signals; under a sanitizer, whose own must stay in charge, every
// call says that one may have changed.
bool CrashHandlersChanged();

// For a child of an isolated run, whose parent writes the report: the
// handler writes out what stdio still holds and the signal's line on
// standard error, then ends the process by the signal itself, for the parent
// to see. SIGTERM, which the parent sends a test that has run out of time,
// is handled too, without a line. Exit is left alone: the parent reports
// the status the child ended with. Called after InstallCrashHandlers.
void SetCrashReportForParent();

// For a child of an isolated run: before a fatal signal ends the child, and
// when a routine's thread calls exit or quick_exit while the run is open,
// `notice` is called with each routine that the end's entry would go to in
// process (running_routines.h: GetsEndEntry), so that the parent gives the
// reason to those and not to every routine in flight. It runs in a signal
// handler or an exit hook, so it must be async-signal-safe. Null stops it.
void SetEndNoticeForParent(void (*notice)(const RoutineInFlight& routine));

// Says why the calling thread is being unwound, for the report of a
// std::terminate or an abort that the unwinding causes; `reason` must be a
// literal.
void SetUnwindReason(const char* reason);

// Registers the exit and quick_exit hooks; called once, before the run
// opens (abrupt_end.h).
void InstallExitHooks();

}  // namespace harness::detail

#endif  // HARNESS_SRC_CRASH_REPORT_H_
