// A line of status on standard error, for a person watching a terminal: drawn
// in place over the one before it and cleared before anything else is
// written there or to the report, so that no line of the run ever holds it.
// Where the report shares the terminal and has begun a line it has not
// ended (a benchmark's name before its figures), the status is drawn over
// that line and the line's text is drawn again when the status is cleared.
//
// Where standard error is not a terminal (a pipe, a file, a terminal that
// cannot move its cursor) nothing is ever drawn.
#ifndef HARNESS_SRC_PLATFORM_STATUS_LINE_H_
#define HARNESS_SRC_PLATFORM_STATUS_LINE_H_

#include <string_view>

namespace harness::detail {

// Whether standard error is a terminal that can show the line: a tty whose
// TERM is set and not "dumb".
bool StatusLineUsable();

// Draws `text` (one line, no control characters) as the status line, cut to
// the terminal's width, in place of the one drawn before; does nothing while
// a write is under way (StatusLinePause) or where the line is not usable.
void ShowStatusLine(std::string_view text);

// For the life of one write to standard output or standard error: clears the
// status line if one is drawn, and keeps it from being drawn until the write
// is done.
//
// A pause around a write of the report's gives the written text to
// ReportWritten before it ends.
class StatusLinePause {
 public:
  StatusLinePause();
  ~StatusLinePause();
  StatusLinePause(const StatusLinePause&) = delete;
  StatusLinePause& operator=(const StatusLinePause&) = delete;

  // The report wrote `text` to its descriptor during this pause.
  void ReportWritten(std::string_view text);
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_STATUS_LINE_H_
