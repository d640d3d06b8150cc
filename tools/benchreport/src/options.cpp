// Reading the command line argument by argument.
#include "options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "complexity.h"

namespace benchreport {
namespace {

// The match is exact and case-sensitive; nullopt leaves the wording of the error to Set.
std::optional<Format> FormatNamed(std::string_view name) {
  if (name == "text") return Format::kText;
  if (name == "csv") return Format::kCsv;
  if (name == "markdown") return Format::kMarkdown;
  return std::nullopt;
}

// Stores `value` of flag `name` in `options`, or says why it cannot.
std::optional<std::string> Set(std::string_view name, std::string_view value,
                               Options& options) {
  // The final else takes whatever name is left as svg, so the caller must have refused unknown
  // names. A new flag needs a branch before the empty-value check as well as its name in
  // ParseCommandLine's list.
  if (name == "format") {
    const std::optional<Format> format = FormatNamed(value);
    if (!format) {
      return "invalid value \"" + std::string(value) +
             "\" for -format: want text, csv or markdown";
    }
    options.format = *format;
  } else if (name == "baseline") {
    options.baseline = value;
  } else if (name == "complexity") {
    if (value != "auto" && !ParseModel(value)) {
      return "invalid value \"" + std::string(value) +
             "\" for -complexity: want auto, 1, logn, n, nlogn, n^2 or n^3";
    }
    // The name is kept as text, and Run parses it again to get the model.
    options.complexity = value;
  } else if (name == "fail-above") {
    std::string_view number = value;
    // One percent sign is optional: "5%" and "5" both store 0.05, while "5%%" keeps a sign that
    // the end check below refuses.
    if (number.ends_with('%')) number.remove_suffix(1);
    double percent = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), percent);
    // from_chars stops at the first character it cannot use, so "5x" is caught by comparing end.
    // It also reads "inf" and "nan", hence the isfinite test; nan would pass percent < 0.
    if (number.empty() || error != std::errc() ||
        end != number.data() + number.size() || !std::isfinite(percent) ||
        percent < 0) {
      return "invalid value \"" + std::string(value) +
             "\" for -fail-above: want a percentage such as 5%";
    }
    options.fail_above = percent / 100;
  } else if (value.empty()) {
    // An empty svg means no chart, so storing one would drop the request silently.
    return "-svg needs a file name";
  } else {
    options.svg = value;
  }
  return std::nullopt;
}

}  // namespace

// Stops at the first error or help flag. A repeated flag overwrites its earlier value, while files
// add up in order.
ParseResult ParseCommandLine(std::span<const char* const> args) {
  ParseResult result;
  Options& options = result.options;
  auto fail = [&](std::string error) {
    result.status = ParseResult::Status::kError;
    result.error = std::move(error);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A "--" that directly follows a flag still lacking its value never gets here; it is taken as
    // that value.
    if (arg == "--") {
      options.files.insert(options.files.end(), args.begin() + i + 1,
                           args.end());
      break;
    }
    // A lone "-" counts as a file, and the length test also makes arg[1] valid below.
    if (arg.size() < 2 || arg[0] != '-') {
      options.files.emplace_back(arg);
      continue;
    }
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    // Two dashes at most are stripped, so "---svg" leaves "-svg" and is refused here.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return fail("bad flag syntax: " + std::string(arg));
    }
    std::optional<std::string_view> value;
    // The cut is at the first '=', so "-baseline=a=b" gives the value "a=b". "-svg=" gives an
    // empty value, not a missing one, and so does not take the next argument.
    if (const std::size_t equals = name.find('='); equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == "h" || name == "help") {
      result.status = ParseResult::Status::kHelp;
      return result;
    }
    if (name != "format" && name != "baseline" && name != "svg" &&
        name != "fail-above" && name != "complexity") {
      return fail("unknown flag -" + std::string(name));
    }
    if (!value) {
      if (i + 1 == args.size()) {
        return fail("flag -" + std::string(name) + " needs a value");
      }
      // The next argument is taken even if it starts with a dash, and advancing i keeps the loop
      // from reading it again as a flag or file.
      value = args[++i];
    }
    if (std::optional<std::string> error = Set(name, *value, options)) {
      return fail(std::move(*error));
    }
  }
  // Both steps wait for the end of the loop because files may follow the flags. With no file the
  // list becomes "-", one report, so -fail-above is refused then too.
  if (options.files.empty()) options.files.emplace_back("-");
  if (options.fail_above && options.files.size() < 2) {
    return fail("-fail-above needs two or more reports to compare");
  }
  return result;
}

std::string Usage() {
  // The flags listed here must be kept in step with ParseCommandLine's list and Set's branches by
  // hand.
  return "usage: benchreport [flags] [report ...]\n"
         "Summarises benchmark run reports (standard input when no report is\n"
         "given, or for \"-\"): medians with 95% confidence intervals and the\n"
         "cost against a baseline for one report; for two or more, the\n"
         "change from the first with a Mann-Whitney U test.\n"
         "  -format text|csv|markdown  output form (default text)\n"
         "  -baseline NAME             benchmark to compare the others with\n"
         "                             in a summary (default the fastest)\n"
         "  -svg FILE                  also write a chart of the ns/op\n"
         "                             medians to FILE\n"
         "  -fail-above PERCENT        exit with status 1, naming them, when\n"
         "                             benchmarks are slower than in the\n"
         "                             first report by more than PERCENT\n"
         "                             (e.g. 5%) with p < 0.05\n"
         "  -complexity MODEL          print only the complexity fits of\n"
         "                             each report's families of sizes:\n"
         "                             auto (the best fit), 1, logn, n,\n"
         "                             nlogn, n^2 or n^3\n"
         "  -h, -help                  print this and exit\n";
}

}  // namespace benchreport
