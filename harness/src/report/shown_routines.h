// The routines that a report has shown started and not yet ended, kept as
// text that the report's last words read back at an abrupt end: a line per
// routine, outermost first,
//
//   KIND " " PROCS " " SERIAL " " ("r" | "p") " " NAME "\n"
//
// where SERIAL tells the rounds of one routine apart (RoutineStart::serial)
// and "p" marks a parallel test the report shows paused. The report
// prepares the text whenever the routines change (prepared_text.h); reading
// it back allocates nothing and takes no lock, so that a signal handler may.
#ifndef HARNESS_SRC_REPORT_SHOWN_ROUTINES_H_
#define HARNESS_SRC_REPORT_SHOWN_ROUTINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "running_routines.h"

namespace harness::detail {

// One line of the text, read back; the views point into the text. All zero
// at first, as RoutineInFlight is, for the static tables of these.
struct ShownRoutine {
  std::string_view kind;  // "test" or "benchmark"
  std::int64_t procs = 0;
  std::uint64_t serial = 0;
  bool paused = false;
  std::string_view name;
  // Set by MatchShownRoutine once a routine in flight has claimed it.
  bool matched = false;
};

// Appends the line of one routine to `text`.
void AppendShownRoutine(std::string& text, std::string_view kind,
                        std::int64_t procs, std::uint64_t serial, bool paused,
                        std::string_view name);

// Reads the lines of `text` into `routines`, at most `capacity` of them,
// and returns how many. A line without the kind's space, without the
// serial, without the "r"/"p" mark, or without its line feed (a text cut
// short) is skipped.
// Async-signal-safe.
std::size_t ReadShownRoutines(std::string_view text, ShownRoutine* routines,
                              std::size_t capacity);

// The last of `routines` not yet matched that is `routine` (same kind,
// name and processor count, and the same run: SameRun), marked matched now;
// null when there is none.
// Async-signal-safe.
ShownRoutine* MatchShownRoutine(ShownRoutine* routines, std::size_t count,
                                const RoutineInFlight& routine);

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_SHOWN_ROUTINES_H_
