// Running the child of a death check: this executable started anew (never
// a fork of this process, whose other threads may hold locks the copy would
// wait on for ever), with a pipe on its descriptor 3 for its report to the
// parent, and waiting for its end.
#ifndef HARNESS_SRC_DEATH_STATEMENT_CHILD_H_
#define HARNESS_SRC_DEATH_STATEMENT_CHILD_H_

#include <chrono>
#include <span>
#include <string>

#include "death_verdict.h"

namespace harness::detail {

// The descriptor on which the child finds its end of the report pipe.
inline constexpr int kDeathReportDescriptor = 3;

// Starts /proc/self/exe with `argv` (argv[0] included) and waits until it
// ends or has run for `bound`, then kills it. What it writes to standard
// output is thrown away as it comes; its standard error and its report are
// kept, up to a few MiB of standard error (the rest is dropped, so that a
// statement that floods it cannot exhaust the parent).
StatementRun RunStatementChild(std::span<const std::string> argv,
                               std::chrono::nanoseconds bound);

}  // namespace harness::detail

#endif  // HARNESS_SRC_DEATH_STATEMENT_CHILD_H_
