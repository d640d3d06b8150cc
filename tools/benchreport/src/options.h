// The command line of benchreport:
//
//   benchreport [-format text|csv|markdown] [-baseline NAME] [-svg FILE]
//               [-fail-above PERCENT] [FILE ...]
//
// A flag is one or two dashes and its name; its value follows '=' or comes
// as the next argument. Flags and files may come in any order; "--" makes
// every later argument a file, and "-" names standard input. With no file,
// standard input is read.
//
// Parsing only collects: it returns the options or a one-line error, and the
// entry point decides what to print and which status to exit with.
#ifndef BENCHREPORT_SRC_OPTIONS_H_
#define BENCHREPORT_SRC_OPTIONS_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document.h"

namespace benchreport {

struct Options {
  Format format = Format::kText;
  std::string baseline;  // empty: the fastest
  std::string svg;       // where to write the chart; empty: no chart
  // -fail-above: the regression that fails the run, as a fraction (0.05 for
  // "5%"); only with two or more reports.
  std::optional<double> fail_above;
  // -complexity: "auto" or a model's name (complexity.h); empty prints the
  // fits only after a text or Markdown summary.
  std::string complexity;
  std::vector<std::string> files;  // never empty: "-" when none was given
};

struct ParseResult {
  enum class Status {
    kOk,     // `options` holds the command line's settings
    kHelp,   // -h or -help: print Usage on standard output, exit with 0
    kError,  // print `error` and Usage on standard error, exit with 2
  };
  Status status = Status::kOk;
  Options options;
  std::string error;  // one line, without its line feed
};

// Parses `args`, the arguments after the program name.
ParseResult ParseCommandLine(std::span<const char* const> args);

// What the command does and every flag, one per line, ending in a line feed.
std::string Usage();

}  // namespace benchreport

#endif  // BENCHREPORT_SRC_OPTIONS_H_
