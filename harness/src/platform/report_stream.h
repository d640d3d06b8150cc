// The report's own standard output: the one writer of the report's bytes.
//
// A test may close descriptor 1, point it elsewhere, fclose stdout or make
// the pipe behind it non-blocking. The report must survive all of that, so
// it writes through a duplicate of descriptor 1 taken before any test runs,
// with write(2) and never through stdio, retrying EINTR and waiting in
// poll(2) when a non-blocking descriptor is full (O_NONBLOCK belongs to the
// open pipe, which the duplicate shares).
//
// SIGPIPE, the policy of the whole process: the run ignores it
// (InstallCrashHandlers, before the first routine and again before each), so
// that a test writing to a reader that went away gets EPIPE like any other
// failed write instead of ending the run without a report. A test may
// restore the default all the same, so a write here blocks SIGPIPE on the
// writing thread and takes back the one the write raised, unless the signal
// is known to be ignored: the harness ignored it and no sigaction or signal
// has changed it since (the harness's own, which see every change made
// through them, tell it; a change waits for the writes that counted on the
// old disposition). Either way the harness's own writes never raise it. The
// public printing functions (harness/print.h) can be used outside a run,
// where the disposition is the program's, so they only do the second half.
// A failed write is dropped; the exit status still tells the outcome.
#ifndef HARNESS_SRC_PLATFORM_REPORT_STREAM_H_
#define HARNESS_SRC_PLATFORM_REPORT_STREAM_H_

#include <sys/types.h>

#include <string_view>

namespace harness::detail {

// Takes the duplicate of descriptor 1. Call once, before the report writes
// anything and before the first routine runs; until then the stream is
// descriptor 1 itself. With descriptor 1 closed, the writes fail (ignored).
void OpenReportStream();

// The report's descriptor.
int ReportDescriptor();

// Writes all of `text` in one locked section, so that two writers never
// interleave; waits as long as the reader needs. A thread that writes once
// the run is ending stops for good instead (abrupt_end.h).
void WriteReportStream(std::string_view text);

// For the last words of a run (abrupt_end.h), async-signal-safe: waits for a
// writer in its section to leave it (bounded), then writes `text` to `fd`,
// waiting for room no longer than the end's deadline. `text` may be stdio's
// buffer, which other threads may still be filling.
void WriteAtEnd(int fd, std::string_view text);

// Writes all of `text` to `fd` as WriteReportStream does, without its lock
// and never raising SIGPIPE; for standard error.
void WriteDescriptor(int fd, std::string_view text);

// Blocks SIGPIPE on the calling thread for the rest of its life, so that its
// writes need not block it each time; for a harness thread that runs no
// test code. A SIGPIPE its writes raise stays pending, harmlessly.
void BlockPipeSignalForThisThread();

// The harness has just ignored SIGPIPE: until PipeSignalMayChange, writes
// need not block it.
void PipeSignalIgnored();

// SIGPIPE's disposition is about to change: the writes from now on block it,
// and this returns once the writes that did not have left (once the run is
// ending, no later than the end's deadline). A signal handler interrupting
// such a write on its own thread does not wait for it. Async-signal-safe.
void PipeSignalMayChange();

// The calling thread's id (gettid), asked once per thread; async-signal-safe.
pid_t ThisThreadId();

// Waits, bounded as WriteAtEnd does, for a writer in the section to leave
// it; the writers coming after it stop, as the run is ending.
void WaitForReportWriter();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_REPORT_STREAM_H_
