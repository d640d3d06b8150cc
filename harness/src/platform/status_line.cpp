#include "status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "report_stream.h"

namespace harness::detail {

namespace {

// Carriage return to the line's start, then erase to its end.
constexpr std::string_view kClear = "\r\033[K";

std::mutex status_mutex;
bool shown = false;
int writers = 0;  // writes under way, during which nothing is drawn
// The report's line not yet ended, where the report is on a terminal.
std::string open_report_line;

bool ReadUsable() {
  if (isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// The terminal's width in columns, or 80 when it does not say.
std::size_t Columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

}  // namespace

bool StatusLineUsable() {
  static const bool usable = ReadUsable();
  return usable;
}

void ShowStatusLine(std::string_view text) {
  if (!StatusLineUsable()) return;
  const std::lock_guard lock(status_mutex);
  if (writers > 0) return;
  // A line as wide as the terminal would wrap, and a wrapped line cannot be
  // drawn over in place.
  const std::size_t room = Columns() - 1;
  if (text.size() > room) text = text.substr(0, room);
  std::string line = "\r";
  line += text;
  line += "\033[K";
  WriteDescriptor(STDERR_FILENO, line);
  shown = true;
}

StatusLinePause::StatusLinePause() {
  if (!StatusLineUsable()) return;
  const std::lock_guard lock(status_mutex);
  ++writers;
  if (shown) {
    std::string clear(kClear);
    clear += open_report_line;
    WriteDescriptor(STDERR_FILENO, clear);
    shown = false;
  }
}

void StatusLinePause::ReportWritten(std::string_view text) {
  if (!StatusLineUsable()) return;
  static const bool on_terminal = isatty(ReportDescriptor()) == 1;
  if (!on_terminal) return;
  const std::lock_guard lock(status_mutex);
  const std::size_t end = text.rfind('\n');
  if (end == std::string_view::npos) {
    open_report_line += text;
  } else {
    open_report_line = text.substr(end + 1);
  }
}

StatusLinePause::~StatusLinePause() {
  if (!StatusLineUsable()) return;
  const std::lock_guard lock(status_mutex);
  --writers;
}

}  // namespace harness::detail
