// The text report: where its lines go and how the test lines look.
//
// Every line of the report is written to standard output under one lock and
// flushed at once, so that a report line never interleaves with another, and
// text a test writes itself (printf, iostreams or write(2)) lands exactly
// between the lines written before and after it, on a terminal, a pipe or a
// file alike.
#ifndef HARNESS_SRC_OUTPUT_H_
#define HARNESS_SRC_OUTPUT_H_

#include <chrono>
#include <string>
#include <string_view>

namespace harness::detail {

// Writes `text` to standard output and flushes it. Failed writes are ignored.
void WriteReport(std::string_view text);

// Writes `text` to standard error, after flushing standard output so the two
// streams read in order on a shared terminal.
void WriteError(std::string_view text);

// One log entry as the report shows it:
//   "    file.cpp:12: message\n"
// with the base name of `file` ("???" when null or empty), line 0 or below
// shown as 1, one trailing line feed of `message` dropped and each further
// line indented by eight spaces.
std::string FormatLogEntry(const char* file, int line, std::string_view message);

// "--- STATUS: name (1.23s)\n".
std::string FormatResultLine(std::string_view status, std::string_view name,
                             std::chrono::nanoseconds elapsed);

// Seconds with two decimals and the letter s: "0.00s", "1.50s".
std::string FormatSeconds(std::chrono::nanoseconds elapsed);

}  // namespace harness::detail

#endif  // HARNESS_SRC_OUTPUT_H_
