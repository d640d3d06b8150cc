// Where the harness's own lines are written: standard output for the report,
// standard error for errors and warnings.
//
// Every line of the report is written in one piece by the report stream
// (report_stream.h), after stdio has been flushed, so that a report line
// never interleaves with another, and text a test writes itself (printf,
// iostreams or write(2)) lands exactly between the lines written before and
// after it, on a terminal, a pipe or a file alike.
#ifndef HARNESS_SRC_PLATFORM_STANDARD_STREAMS_H_
#define HARNESS_SRC_PLATFORM_STANDARD_STREAMS_H_

#include <string_view>

namespace harness::detail {

// Flushes stdout, then writes `text` to the report stream. Failed writes are
// ignored. Once the run is ending (abrupt_end.h) the calling thread stops
// here for good instead, so that nothing follows the report's last words.
void WriteReport(std::string_view text);

// Writes `text` to descriptor 1 as what the program itself printed, after
// stdio's pending bytes: not part of the report, so in a JSON run it becomes
// output events like anything a test prints. For what a child process of an
// isolated run printed. Failed writes are ignored.
void WriteProgramOutput(std::string_view text);

// Writes `text` to standard error, after flushing standard output so the two
// streams read in order on a shared terminal.
void WriteError(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_STANDARD_STREAMS_H_
