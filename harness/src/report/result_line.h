// How the text report's test lines look: log entries and result lines.
#ifndef HARNESS_SRC_REPORT_RESULT_LINE_H_
#define HARNESS_SRC_REPORT_RESULT_LINE_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "reporter.h"

namespace harness::detail {

// "PASS", "FAIL" or "SKIP".
const char* StatusWord(Outcome outcome);

// One log entry as the report shows it:
//   "    file.cpp:12: message\n"
// with the base name of `file` ("???" when null or empty), line 0 or below
// shown as 1, one trailing line feed of `message` dropped and each further
// line indented by eight spaces.
std::string FormatLogEntry(const char* file, int line,
                           std::string_view message);

// "--- STATUS: name (1.23s)\n".
std::string FormatResultLine(std::string_view status, std::string_view name,
                             std::chrono::nanoseconds elapsed);

// `lines`, each ended by a line feed, with four spaces per level of `depth`
// before each: how a subtest's result line and log entries sit under its
// parent's.
std::string Indent(std::string_view lines, int depth);

// Seconds with two decimals and the letter s: "0.00s", "1.50s".
std::string FormatSeconds(std::chrono::nanoseconds elapsed);
// The same, formatted into `buffer` without allocating, for the last words
// of a run (abrupt_end.h); async-signal-safe.
std::string_view SecondsText(std::int64_t nanoseconds, char (&buffer)[32]);

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_RESULT_LINE_H_
