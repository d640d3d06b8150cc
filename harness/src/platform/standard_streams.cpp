/*
 * Writers clear the status line, flush stdio, then write their text, so output appears in call
 * order.
 */
#include "standard_streams.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "report_stream.h"
#include "status_line.h"

namespace harness::detail {

void WriteReport(std::string_view text) {
  StatusLinePause pause;
  // What the test printed through stdio comes before the report's line.
  std::fflush(stdout);
  WriteReportStream(text);
  // Keeps "abc" of "x\nabc", to redraw it when a status drawn over it is cleared.
  pause.ReportWritten(text);
}

void WriteProgramOutput(std::string_view text) {
  const StatusLinePause pause;
  std::fflush(stdout);
  WriteDescriptor(STDOUT_FILENO, text);
}

void WriteError(std::string_view text) {
  static std::mutex mutex;
  // Held through the flushes and the write, so concurrent errors follow one another.
  const std::lock_guard lock(mutex);
  const StatusLinePause pause;
  std::fflush(stdout);
  std::fflush(stderr);
  WriteDescriptor(STDERR_FILENO, text);
}

}  // namespace harness::detail
