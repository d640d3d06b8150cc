// benchreport: reads benchmark run reports and prints what they say.
//
// One report gives a summary, two or more a comparison of each later report
// with the first; with -fail-above, a comparison that shows a regression
// ends the program with status 1 after the tables. Problems with single lines
// are warnings; a report that cannot be read, or holds no results, stops the
// program with status 1, and a bad command line with status 2. The chart is
// written before the tables are printed, so a failure prints no tables.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "comparison.h"
#include "comparison_view.h"
#include "complexity.h"
#include "complexity_view.h"
#include "gate.h"
#include "options.h"
#include "report_parser.h"
#include "summary.h"
#include "summary_view.h"
#include "svg.h"

namespace benchreport {
namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// All of `file` ("-" for standard input), or nullopt with errno set.
std::optional<std::string> ReadAll(const std::string& file) {
  const bool is_stdin = file == "-";
  std::FILE* stream = is_stdin ? stdin : std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    text.append(buffer, got);
  }
  const bool failed = std::ferror(stream) != 0;
  const int error = errno;
  if (!is_stdin) std::fclose(stream);
  if (failed) {
    errno = error;
    return std::nullopt;
  }
  return text;
}

bool WriteFile(const std::string& file, const std::string& text) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) return false;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  const int error = errno;
  if (std::fclose(stream) != 0 || !written) {
    if (!written) errno = error;
    return false;
  }
  return true;
}

int Run(const Options& options) {
  std::vector<Report> reports;
  for (const std::string& file : options.files) {
    const std::string source = file == "-" ? "standard input" : file;
    const std::optional<std::string> text = ReadAll(file);
    if (!text) {
      std::fprintf(stderr, "benchreport: cannot read %s: %s\n", source.c_str(),
                   std::strerror(errno));
      return kStatusFailed;
    }
    ParsedReport parsed = ParseReport(*text, source);
    for (const LineError& error : parsed.errors) {
      std::fprintf(stderr, "benchreport: %s:%d: %s\n", source.c_str(),
                   error.line, error.message.c_str());
    }
    if (parsed.report.benchmarks.empty()) {
      std::fprintf(stderr, "benchreport: %s: no benchmark results\n",
                   source.c_str());
      return kStatusFailed;
    }
    reports.push_back(std::move(parsed.report));
  }

  Rendered rendered;
  std::string regressions;  // -fail-above's findings, one line each
  if (!options.complexity.empty()) {
    const std::optional<Model> forced = ParseModel(options.complexity);
    for (const Report& report : reports) {
      const std::vector<FamilyFit> fits = FitFamilies(report, forced);
      if (fits.empty()) {
        std::fprintf(stderr,
                     "benchreport: %s: no family of sub-benchmarks over %zu "
                     "or more sizes\n",
                     report.source.c_str(), kMinSizes);
        return kStatusFailed;
      }
      const Rendered one = RenderComplexity(fits, report.source,
                                            reports.size() > 1, options.format);
      if (rendered.output.empty()) {
        rendered.output = one.output;
      } else {
        rendered.output += options.format == Format::kCsv
                               ? one.output.substr(one.output.find('\n') + 1)
                               : "\n" + one.output;
      }
    }
  } else if (reports.size() == 1) {
    std::variant<Summary, std::string> summary =
        Summarise(reports.front(), options.baseline);
    if (const std::string* error = std::get_if<std::string>(&summary)) {
      std::fprintf(stderr, "benchreport: -baseline: %s\n", error->c_str());
      return kStatusFailed;
    }
    rendered = RenderSummary(std::get<Summary>(summary), options.format);
    // The CSV summary stays one table; -complexity gives the fits as CSV.
    if (options.format != Format::kCsv) {
      const std::vector<FamilyFit> fits =
          FitFamilies(reports.front(), std::nullopt);
      if (!fits.empty()) {
        rendered.output += "\n" + RenderComplexity(fits, reports.front().source,
                                                   false, options.format)
                                      .output;
      }
    }
  } else {
    for (std::size_t i = 1; i < reports.size(); ++i) {
      const Comparison comparison = Compare(reports.front(), reports[i]);
      if (options.fail_above) {
        const std::vector<Regression> found =
            Regressions(comparison, *options.fail_above);
        regressions +=
            DescribeRegressions(comparison, found, *options.fail_above);
      }
      const Rendered one = RenderComparison(comparison, options.format);
      // CSV rows carry their reports' names, so one header row serves all.
      if (i > 1) {
        rendered.output += options.format == Format::kCsv
                               ? one.output.substr(one.output.find('\n') + 1)
                               : "\n" + one.output;
      } else {
        rendered.output = one.output;
      }
      rendered.warnings += one.warnings;
    }
  }

  if (!options.svg.empty() && !WriteFile(options.svg, RenderChart(reports))) {
    std::fprintf(stderr, "benchreport: cannot write %s: %s\n",
                 options.svg.c_str(), std::strerror(errno));
    return kStatusFailed;
  }
  std::fputs(rendered.warnings.c_str(), stderr);
  std::fwrite(rendered.output.data(), 1, rendered.output.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "benchreport: cannot write standard output: %s\n",
                 std::strerror(errno));
    return kStatusFailed;
  }
  // After the tables, so that the regressions are the last thing CI shows.
  if (!regressions.empty()) {
    std::fputs(regressions.c_str(), stderr);
    return kStatusFailed;
  }
  return 0;
}

}  // namespace
}  // namespace benchreport

int main(int argc, char** argv) {
  using benchreport::ParseResult;
  const ParseResult parsed = benchreport::ParseCommandLine(
      {argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
  switch (parsed.status) {
    case ParseResult::Status::kHelp:
      std::fputs(benchreport::Usage().c_str(), stdout);
      return 0;
    case ParseResult::Status::kError:
      std::fprintf(stderr, "benchreport: %s\n%s", parsed.error.c_str(),
                   benchreport::Usage().c_str());
      return benchreport::kStatusUsage;
    case ParseResult::Status::kOk:
      break;
  }
  return benchreport::Run(parsed.options);
}
