// Reporting a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) raised
// while a test or benchmark runs.
//
// A crashed routine cannot be recovered from, but the run must not vanish
// without a word. The handler runs on an alternate stack of the crashing
// thread (so that a stack overflow can be reported too) and uses only
// async-signal-safe calls: it writes out what the program had printed but
// stdio still held, then the "--- FAIL" line of the running routine, the
// signal's name on standard error and the FAIL verdict, and exits with
// status 2.
#ifndef HARNESS_SRC_CRASH_REPORT_H_
#define HARNESS_SRC_CRASH_REPORT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness::detail {

// Writes straight to standard output what the program printed through stdio
// and stdio still holds, without taking the stream's lock: for the moments
// when the process is about to end and a thread may hold that lock forever.
void WritePendingStandardOutput();

// Whether the handler writes the text report's lines ("--- FAIL", the
// verdict) to standard output; a report that is not text turns them off, so
// that its own stream is not broken by them. The signal's name always goes
// to standard error.
void SetCrashReportLines(bool enabled);

// Installs the handlers; called before the first routine runs and again
// before each one, undoing handlers that a routine installed itself.
void InstallCrashHandlers();

// For a child of an isolated run, whose parent writes the report: the
// handler writes out what stdio still holds and the signal's line on
// standard error, then ends the process by the signal itself, for the parent
// to see. SIGTERM, which the parent sends a test that has run out of time,
// is handled too, without a line. Called after InstallCrashHandlers.
void SetCrashReportForParent();

// Gives the calling thread an alternate signal stack for as long as it
// lives in scope. Every thread that runs a routine holds one.
class AltSignalStack {
 public:
  AltSignalStack();
  AltSignalStack(const AltSignalStack&) = delete;
  AltSignalStack& operator=(const AltSignalStack&) = delete;
  ~AltSignalStack();

 private:
  void* stack_ = nullptr;
};

// Marks `name` as the routine running, for the handler's "--- FAIL" line,
// while in scope; `name` must stay valid that long. Scopes nest: a subtest's
// scope names the subtest, and its end names the parent again.
class RunningRoutine {
 public:
  // `kept_log`, when given, is the routine's log as a plain run keeps it,
  // printed under the "--- FAIL" line unless `log_changing` shows it being
  // written at that moment.
  explicit RunningRoutine(std::string_view name,
                          const std::string* kept_log = nullptr,
                          const std::atomic<bool>* log_changing = nullptr);
  RunningRoutine(const RunningRoutine&) = delete;
  RunningRoutine& operator=(const RunningRoutine&) = delete;
  ~RunningRoutine();

  // Whether a report line is left open (a benchmark's name field printed
  // before its figures), so the handler ends it first.
  static void SetLineOpen(bool open);

 private:
  // What the enclosing scope had marked, put back when this one ends.
  const char* outer_name_;
  std::size_t outer_length_;
  std::int64_t outer_start_ns_;
  const std::string* outer_kept_log_;
  const std::atomic<bool>* outer_log_changing_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_CRASH_REPORT_H_
