// Judging a death check (harness/death.h) from what its child did: how it
// ended, what it told the parent through its report pipe, and what it wrote
// to standard error.
//
// The child writes kReachedLine to the pipe when it reaches the check it
// was started for, just before the statement runs. A statement that does
// not end the process is the child's to describe: it writes why after that
// line ("statement returned, ..."), then exits. So a child that ended
// without a word on the pipe never got to the check, one that wrote the line
// alone was ended by its statement, and anything after the line is a
// failure the child saw.
#ifndef HARNESS_SRC_DEATH_DEATH_VERDICT_H_
#define HARNESS_SRC_DEATH_DEATH_VERDICT_H_

#include <chrono>
#include <string>
#include <string_view>

#include "child_process.h"
#include "harness/death.h"

namespace harness::detail {

inline constexpr std::string_view kReachedLine = "reached\n";

// What became of a death check's child, as the parent saw it.
struct StatementRun {
  std::string start_error;  // why it could not be started; empty if it was
  bool timed_out = false;   // killed for running past `bound`
  std::chrono::nanoseconds bound{0};
  ChildEnd end;
  std::string report;        // what it wrote to the report pipe
  std::string error_output;  // its standard error
};

// Whether `end` is what `expected` asks for.
bool EndMatches(const ChildEnd& end, const ProcessEnd& expected);

// The failure of the check, empty when it passed. `stderr_mismatch` is
// empty when the standard error satisfied the matcher, otherwise what it
// does not do (`does not match "boom"`). The failure names what happened
// and what was expected, and shows the standard error:
//   exited with status 0, expected a signal; stderr "bye\n"
//   stderr "bang\n" does not match "boom"
std::string DeathFailure(const StatementRun& run, const ProcessEnd& expected,
                         std::string_view stderr_mismatch);

// Whether the RE2 expression `pattern` is valid; when not, sets `error` to
// why ("missing ): (").
bool ValidRegex(std::string_view pattern, std::string& error);

// The standard error check of a regular expression: empty when the valid
// `pattern` matches somewhere in `text`, otherwise `does not match "..."`.
std::string RegexMismatch(std::string_view text, std::string_view pattern);

// `stderr "<text>"` quoted with escapes, or, for a text longer than the
// 4 KiB shown, its end: `stderr (last 4096 of 10000 bytes) "..."`.
std::string ShowStandardError(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_DEATH_DEATH_VERDICT_H_
