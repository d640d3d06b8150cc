/*
 * Formats the parts of the text report's test lines and keeps no state between calls.
 * FormatResultLine takes its time from FormatSeconds, which wraps SecondsText, so the digits are
 * made in one place.
 */
#include "result_line.h"

#include <cstddef>

#include "base_name.h"

namespace harness::detail {

const char* StatusWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return "PASS";
    case Outcome::kFail:
      return "FAIL";
    case Outcome::kSkip:
      return "SKIP";
  }
  return "FAIL";
}

std::string FormatLogEntry(const char* file, int line,
                           std::string_view message) {
  std::string_view base = BaseName(file == nullptr ? "" : file);
  if (base.empty()) base = "???";
  if (line <= 0) line = 1;

  std::string entry = "    ";
  entry.append(base);
  entry.push_back(':');
  entry.append(std::to_string(line));
  entry.append(": ");
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  for (char c : message) {
    entry.push_back(c);
    if (c == '\n') entry.append("        ");
  }
  entry.push_back('\n');
  return entry;
}

std::string FormatSeconds(std::chrono::nanoseconds elapsed) {
  char buffer[32];
  // The view points into the local buffer, so it is copied into a string before returning.
  return std::string(SecondsText(elapsed.count(), buffer));
}

// Fills the buffer from its end backwards, lowest digit first: 1234 ms is 123 hundredths, written
// as s, 3, 2, the point and 1. The result is a view of the buffer's tail, not of its start.
std::string_view SecondsText(std::int64_t nanoseconds, char (&buffer)[32]) {
  // Rounded to the nearest hundredth, as "%.2f" would.
  std::int64_t value =
      nanoseconds < 0 ? 0 : (nanoseconds + 5'000'000) / 10'000'000;
  std::size_t i = sizeof buffer;
  buffer[--i] = 's';
  for (int digit = 0; digit < 2; ++digit, value /= 10) {
    buffer[--i] = static_cast<char>('0' + value % 10);
  }
  buffer[--i] = '.';
  // Runs at least once, so that a time below one second still gets its leading 0.
  do {
    buffer[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  return {buffer + i, sizeof buffer - i};
}

std::string FormatResultLine(std::string_view status, std::string_view name,
                             std::chrono::nanoseconds elapsed) {
  std::string line = "--- ";
  line.append(status);
  line.append(": ");
  line.append(name);
  line.append(" (");
  line.append(FormatSeconds(elapsed));
  line.append(")\n");
  return line;
}

std::string Indent(std::string_view lines, int depth) {
  if (depth <= 0) return std::string(lines);
  const std::string margin(static_cast<std::size_t>(depth) * 4, ' ');
  std::string out;
  bool line_start = true;
  for (char c : lines) {
    // The margin waits for a character to follow, so a final line feed leaves no trailing spaces
    // and empty input stays empty.
    if (line_start) out += margin;
    out += c;
    line_start = c == '\n';
  }
  return out;
}

}  // namespace harness::detail
