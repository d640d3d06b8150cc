// The -test.* flags: one table drives both parsing and the usage listing.
//
// Each entry names a flag, says whether it is boolean, and points to the
// function that checks a value and stores it in the options. That function
// returns the reason a value is refused; ParseCommandLine wraps the reason in
// the message for the flag's kind (boolean or not), so every flag reports bad
// values in the same words. A boolean flag given alone is set as if its value
// were "true".
#include "flags.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "byte_size.h"
#include "duration.h"
#include "quote.h"

namespace harness::detail {
namespace {

// Why `value` is refused, or nullopt once it is stored in `options`.
using Setter = std::optional<std::string> (*)(std::string_view value,
                                              Options& options);

// One row of kFlags. The table is constexpr and holds plain function pointers, so a setter that
// serves several options takes the member as a template argument instead of capturing it.
struct Flag {
  std::string_view name;          // without its dash
  bool is_boolean;                // takes no separate argument
  std::string_view value_name;    // the kind in the listing; empty if boolean
  std::string_view description;   // one line for the listing
  std::string_view default_text;  // empty when the default is zero or empty
  Setter set;
  bool hidden = false;  // left out of the listing: not for users
};

// The spellings are compared exactly, so "tRUE", "yes" and the empty text of "-test.short=" all
// give nullopt.
std::optional<bool> ParseBool(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// Accepts any text, the empty one included. Patterns and lists are stored as written, so a
// malformed one is not reported while the command line is parsed.
template <std::string Options::*kMember>
std::optional<std::string> SetText(std::string_view value, Options& options) {
  options.*kMember = value;
  return std::nullopt;
}

// The member is written only after the text has been understood; a refused value leaves it as it
// was.
template <bool Options::*kMember>
std::optional<std::string> SetBool(std::string_view value, Options& options) {
  std::optional<bool> parsed = ParseBool(value);
  if (!parsed) return "parse error";
  options.*kMember = *parsed;
  return std::nullopt;
}

// Unlike the other booleans, -test.v spells its values out: besides true and
// false it takes json, which selects the JSON report, and a truth value such
// as 1 must not be taken for one of the three.
std::optional<std::string> SetVerbose(std::string_view value,
                                      Options& options) {
  if (value == "true" || value == "false" || value == "json") {
    // Both fields are written each time, so the last of several -test.v flags decides:
    // -test.v=json followed by -test.v leaves verbose true and json false. With json alone,
    // verbose stays false, so code that asks for any detailed report has to look at both.
    options.verbose = value == "true";
    options.json = value == "json";
    return std::nullopt;
  }
  return "invalid flag -test.v=" + std::string(value);
}

// The optional keeps a flag given with an empty pattern apart from a flag not given at all. For
// -test.list that is the difference between an empty pattern and no request for a listing.
template <std::optional<std::string> Options::*kMember>
std::optional<std::string> SetOptionalText(std::string_view value,
                                           Options& options) {
  options.*kMember = std::string(value);
  return std::nullopt;
}

std::optional<std::string> SetAnnotate(std::string_view value,
                                       Options& options) {
  if (value != "github") return "the only kind is github";
  options.annotate_github = true;
  return std::nullopt;
}

// Splits at the first slash, so "2/5/1" hands "2" and "5/1" to ParseShard, which judges the two
// numbers. The result goes into a local first, so options.shard changes only when both parts are
// accepted.
std::optional<std::string> SetShard(std::string_view value, Options& options) {
  const std::size_t slash = value.find('/');
  if (slash == value.npos) return "not written INDEX/TOTAL";
  Shard shard;
  if (std::optional<std::string> reason =
          ParseShard(value.substr(0, slash), value.substr(slash + 1), shard)) {
    return reason;
  }
  options.shard = shard;
  return std::nullopt;
}

// A duration, or a count written "100x"; nullopt with `error` set when the
// text is neither.
std::optional<BenchTime> ParseBenchTime(std::string_view value,
                                        std::string& error) {
  // No duration unit ends in x, so the last character alone tells the two forms apart. "100x"
  // leaves the digits "100"; a bare "x" leaves none, which from_chars reports as an invalid
  // argument.
  if (value.ends_with('x')) {
    std::string_view digits = value.substr(0, value.size() - 1);
    std::int64_t count = 0;
    auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // from_chars reports success even when it stops early, so its end must be compared too: "10ax"
    // would otherwise pass as 10. Zero, negative counts and counts beyond 64 bits are refused here
    // as well.
    if (status != std::errc() || end != digits.data() + digits.size() ||
        count <= 0) {
      error = "invalid count";
      return std::nullopt;
    }
    return BenchTime{.is_count = true, .count = count};
  }
  std::optional<std::chrono::nanoseconds> duration = ParseDuration(value);
  // A target time must be positive, so "0s" and "-1s" are refused although ParseDuration reads
  // them.
  if (!duration || duration->count() <= 0) {
    error = "invalid duration";
    return std::nullopt;
  }
  return BenchTime{.duration = *duration};
}

template <std::optional<BenchTime> Options::*kMember>
std::optional<std::string> SetTimeOrCount(std::string_view value,
                                          Options& options) {
  std::string error;
  options.*kMember = ParseBenchTime(value, error);
  // A refusal has already emptied the member, because the failed parse was assigned to it. An
  // empty member otherwise means that the flag was not given.
  if (!(options.*kMember)) return error;
  return std::nullopt;
}

// Goes through a local, so benchtime keeps its previous value, such as the default, when the text
// is refused.
std::optional<std::string> SetBenchTime(std::string_view value,
                                        Options& options) {
  std::string error;
  const std::optional<BenchTime> time = ParseBenchTime(value, error);
  if (!time) return error;
  options.benchtime = *time;
  return std::nullopt;
}

// The base follows from the prefix, as in a C++ literal: 0x or 0X for hex,
// 0o or 0O and a plain leading 0 for octal, 0b or 0B for binary. No sign.
// Sets `count`, or returns why the text is refused.
std::optional<std::string> ParseUnsigned(std::string_view value,
                                         std::uint64_t& count) {
  std::string_view digits = value;
  int base = 10;
  // The size test keeps a lone "0" decimal. Treated as an octal prefix it would leave no digits
  // and be refused.
  if (digits.size() >= 2 && digits[0] == '0') {
    switch (digits[1]) {
      case 'x':
      case 'X':
        base = 16;
        digits.remove_prefix(2);
        break;
      case 'o':
      case 'O':
        base = 8;
        digits.remove_prefix(2);
        break;
      case 'b':
      case 'B':
        base = 2;
        digits.remove_prefix(2);
        break;
      default:
        // Only the leading 0 is dropped here, since the next character is already a digit of the
        // number: "010" becomes "10" in base 8, which is 8. "09" becomes "9", which is not an
        // octal digit, and ends as a parse error.
        base = 8;
        digits.remove_prefix(1);
    }
  }
  // from_chars does not skip a 0x, 0o or 0b prefix itself, which is why it was removed above. For
  // an unsigned type it accepts no sign either, so "-1" and "+1" are refused.
  auto [end, error] = std::from_chars(
      digits.data(), digits.data() + digits.size(), count, base);
  // Syntax is judged before range. On overflow from_chars still moves its end past all the digits,
  // so a number that is too large and followed by a stray letter is a parse error, while the same
  // digits alone are out of range. A bare "0x" is caught by the test for no digits.
  if (digits.empty() || end != digits.data() + digits.size() ||
      error == std::errc::invalid_argument) {
    return "parse error";
  }
  if (error == std::errc::result_out_of_range) return "value out of range";
  return std::nullopt;
}

// Zero passes, and so do the prefixed forms: "0x10" sets the count to 16.
std::optional<std::string> SetCount(std::string_view value, Options& options) {
  return ParseUnsigned(value, options.count);
}

std::optional<std::string> SetIsolateProcs(std::string_view value,
                                           Options& options) {
  std::uint64_t procs = 0;
  if (std::optional<std::string> reason = ParseUnsigned(value, procs)) {
    return reason;
  }
  // Checked before narrowing to int. Without it, 4294967296 (2^32) would typically become 0, which
  // the flag defines as one process per processor.
  if (procs > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return "value out of range";
  }
  options.isolate_procs = static_cast<int>(procs);
  return std::nullopt;
}

// Zero is let through, unlike in ParseBenchTime, because the timeout flags use 0 for no limit.
template <std::chrono::nanoseconds Options::*kMember>
std::optional<std::string> SetDuration(std::string_view value,
                                       Options& options) {
  std::optional<std::chrono::nanoseconds> duration = ParseDuration(value);
  if (!duration) return "parse error";
  options.*kMember = *duration;
  return std::nullopt;
}

// ParseByteSize gives nullopt for bad syntax and for overflow alike, so both are reported in the
// same words. "64M" is stored as 67108864.
std::optional<std::string> SetMemoryLimit(std::string_view value,
                                          Options& options) {
  std::optional<std::uint64_t> bytes = ParseByteSize(value);
  if (!bytes) return "invalid size";
  options.memory_limit = *bytes;
  return std::nullopt;
}

// -test.shuffle and -test.benchinterleave: off, on or a seed.
template <ShuffleSetting Options::*kMember>
std::optional<std::string> SetOrder(std::string_view value, Options& options) {
  // The two words are tried before the number. Since "off" is a value of its own, a later flag can
  // undo an earlier "on".
  if (value == "off" || value == "on") {
    options.*kMember = {.mode = value == "on" ? ShuffleSetting::Mode::kOn
                                              : ShuffleSetting::Mode::kOff};
    return std::nullopt;
  }
  // Any signed 64-bit integer is a seed, negative ones included, so "0" and "1" select an order
  // and do not mean off and on. from_chars takes no leading plus sign, so "+5" is refused.
  std::int64_t seed = 0;
  auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), seed);
  if (error != std::errc() || end != value.data() + value.size()) {
    return "want off, on or a seed (a 64-bit integer)";
  }
  options.*kMember = {.mode = ShuffleSetting::Mode::kSeed, .seed = seed};
  return std::nullopt;
}

std::optional<std::string> SetParallel(std::string_view value,
                                       Options& options) {
  std::int64_t count = 0;
  auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), count);
  // count stays 0 when nothing could be read, but the status is tested first, so the range test
  // matters only for a number that was read whole. There is no value for the default of one test
  // per processor; that comes from leaving the flag out.
  if (error != std::errc() || end != value.data() + value.size() || count < 1) {
    return "want a count of at least 1";
  }
  options.parallel = count;
  return std::nullopt;
}

// Sorted by name, the order of the usage listing.
constexpr std::array<Flag, 35> kFlags{{
    {"test.annotate", false, "kind",
     "also write each log entry of a failed test to standard error as a CI "
     "annotation; the kind is github",
     "", SetAnnotate},
    {"test.bench", false, "pattern",
     "run the benchmarks whose names match pattern; none run when it is empty",
     "", SetText<&Options::bench>},
    {"test.benchcounters", true, "",
     "also report the instructions, cycles and branch misses per iteration "
     "of each benchmark, from the processor's counters where they can be "
     "read",
     "", SetBool<&Options::benchcounters>},
    {"test.benchcpu", true, "",
     "also report the CPU time per iteration of each benchmark, that of "
     "all the process's threads",
     "", SetBool<&Options::benchcpu>},
    {"test.benchinterleave", false, "order",
     "with -test.count, measure the repetitions of all the selected "
     "benchmarks and processor counts in a random interleaved order: off, "
     "on (a seed from the clock, printed so the order can be replayed) or "
     "the seed of the order",
     "off", SetOrder<&Options::benchinterleave>},
    {"test.benchmem", true, "",
     "also report the bytes and allocations per iteration of each benchmark",
     "", SetBool<&Options::benchmem>},
    {"test.benchtime", false, "time",
     "measure each benchmark for time, or for exactly N iterations when "
     "written Nx",
     "1s", SetBenchTime},
    // Set by an isolated run for its children.
    {"test.child", false, "token", "", "", SetText<&Options::child_token>,
     true},
    {"test.count", false, "n",
     "run each test and measure each benchmark n times", "1", SetCount},
    {"test.cpu", false, "list",
     "run the tests and benchmarks once for each processor count in the "
     "comma-separated list",
     "", SetText<&Options::cpu>},
    {"test.cpuprofile", false, "file",
     "write to file a CPU profile, recorded with perf, of the timed spans of "
     "the calls that ended the benchmarks' measurements; read it with perf "
     "report -i file",
     "", SetText<&Options::cpuprofile>},
    // Set by a death check for the child that runs its statement.
    {"test.deathcheck", false, "request", "", "",
     SetText<&Options::death_check>, true},
    {"test.failfast", true, "", "start no new test once a test has failed", "",
     SetBool<&Options::failfast>},
    // Set by an isolated run for the servers that fork its children.
    {"test.forkserver", true, "", "", "", SetBool<&Options::fork_server>, true},
    {"test.fuzz", false, "pattern",
     "after the tests pass, fuzz the one fuzz target whose name matches "
     "pattern with libFuzzer, in a build that links it (harness_add_suite's "
     "FUZZ option under clang)",
     "", SetText<&Options::fuzz>},
    {"test.fuzzcachedir", false, "dir",
     "with -test.fuzz, keep the inputs the engine finds interesting in "
     "dir/<target> rather than under $XDG_CACHE_HOME/orvane/fuzz",
     "", SetText<&Options::fuzzcachedir>},
    {"test.fuzzcorpus", false, "dir",
     "read each fuzz target's corpus from dir/<target> rather than from "
     "testdata/fuzz/<target> beside its source file",
     "", SetText<&Options::fuzzcorpus>},
    {"test.fuzzminimizetime", false, "time",
     "with -test.fuzz, shrink a failing input for at most time before "
     "writing it to the corpus",
     "60s", SetDuration<&Options::fuzzminimizetime>},
    {"test.fuzztime", false, "time",
     "with -test.fuzz, fuzz for time, or for exactly N inputs when written "
     "Nx; by default until an input fails",
     "", SetTimeOrCount<&Options::fuzztime>},
    // Set by a fuzzing run for its workers.
    {"test.fuzzworker", false, "dir", "", "", SetText<&Options::fuzz_worker>,
     true},
    {"test.isolate", true, "",
     "run each test, and each benchmark, in a child process of its own, so "
     "that a crash, an exit or a hang fails that test and the run goes on",
     "", SetBool<&Options::isolate>},
    {"test.junit", false, "file",
     "also write the report as JUnit XML to file, well-formed even when the "
     "run is cut short",
     "", SetText<&Options::junit>},
    {"test.labels", false, "expression",
     "run and list only the tests and benchmarks whose labels satisfy "
     "expression: labels joined by & (and), | (or) and ! (not), with "
     "parentheses",
     "", SetText<&Options::labels>},
    {"test.list", false, "pattern",
     "list the tests and then the benchmarks whose names match pattern, one "
     "per line, and run nothing",
     "", SetOptionalText<&Options::list>},
    {"test.memlimit", false, "size",
     "with -test.isolate, kill a test or benchmark whose resident memory "
     "exceeds size bytes, or size with a K, M or G suffix; 0 means no limit",
     "", SetMemoryLimit},
    {"test.parallel", false, "n",
     "run at most n of the tests that call Parallel at once; by default as "
     "many as the processor count being applied",
     "", SetParallel},
    {"test.procs", false, "n",
     "with -test.isolate, run up to n tests at once, each in its own process; "
     "0 means one per processor",
     "1", SetIsolateProcs},
    {"test.run", false, "pattern",
     "run only the tests whose names match pattern", "",
     SetOptionalText<&Options::run>},
    {"test.shard", false, "index/total",
     "run one shard of total: the selected tests and benchmarks whose "
     "position, counted from 0, leaves index when divided by total",
     "", SetShard},
    {"test.short", true, "",
     "tell long tests to run a shorter version of themselves "
     "(harness::Short() returns true)",
     "", SetBool<&Options::short_mode>},
    {"test.shuffle", false, "order",
     "run the tests and the benchmarks in a random order: off, on (a seed "
     "from the clock, printed so the order can be replayed) or the seed of "
     "the order",
     "off", SetOrder<&Options::shuffle>},
    {"test.skip", false, "pattern",
     "leave out the tests and benchmarks whose names match pattern", "",
     SetText<&Options::skip>},
    {"test.testtimeout", false, "duration",
     "with -test.isolate, stop a test that runs for longer than duration "
     "(SIGTERM, then SIGKILL) and report it failed; 0 means no limit",
     "", SetDuration<&Options::test_timeout>},
    {"test.timeout", false, "duration",
     "abandon the tests once they have run for duration; 0 means no limit", "",
     SetDuration<&Options::timeout>},
    {"test.v", true, "",
     "report each test as it starts and ends, with its log; -test.v=json "
     "writes the report as JSON events, one per line",
     "", SetVerbose},
}};

// Expects the name without dashes and without "=value", and compares it whole, so abbreviations
// are not found. The scan does not rely on the table's order. Hidden flags are found too, since a
// run passes them to its own child processes.
const Flag* FindFlag(std::string_view name) {
  for (const Flag& flag : kFlags) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

// Builds a new result, so the options read before a help flag or an error are dropped and the
// caller gets only the status and the message.
ParseResult Stop(ParseResult::Status status, std::string error = "") {
  ParseResult result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

ParseResult Failure(std::string error) {
  return Stop(ParseResult::Status::kError, std::move(error));
}

}  // namespace

// Reads flags from the front of args until the first argument that is not one. args must not
// include the program's name, since an element without a dash ends the loop at once. flag_args
// counts the elements used up, so the caller finds its own arguments from that index on. A
// repeated flag runs its setter again on the same options.
ParseResult ParseCommandLine(std::span<const char* const> args) {
  ParseResult result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A lone "-" counts as an ordinary argument, as does an empty string.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view name = arg.substr(1);
    // "--" ends the flags. The loop is left before flag_args moves, so the "--" itself still
    // belongs to the remaining arguments.
    if (name == "-") break;
    result.flag_args = i + 1;
    // One dash and two mean the same: "-test.v" and "--test.v" both leave "test.v". A third dash,
    // or a '=' with no name before it, is refused just below.
    if (name[0] == '-') name.remove_prefix(1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Failure("bad flag syntax: " + std::string(arg));
    }

    std::optional<std::string_view> value;
    // Splits at the first '=', so "-test.run=a=b" has the value "a=b". "-test.run=" has an empty
    // value, which is still a value, so the next argument is not taken for it.
    if (std::size_t equals = name.find('='); equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Flag* flag = FindFlag(name);
    if (flag == nullptr) {
      // The help names are not in the table, so they are tried only once the lookup has failed.
      // Help stops the parsing at once, and later arguments are not checked.
      if (name == "h" || name == "help") {
        return Stop(ParseResult::Status::kHelp);
      }
      return Failure("flag provided but not defined: -" + std::string(name));
    }

    if (flag->is_boolean) {
      // A boolean flag does not look at the next argument. In "-test.short false" the flag becomes
      // true and "false" ends the parsing as the first ordinary argument; turning it off takes
      // "-test.short=false".
      std::string_view text = value.value_or("true");
      // A filled optional means refusal here. For "-test.v=1" the message is the boolean wording
      // followed by SetVerbose's own reason.
      if (std::optional<std::string> reason = flag->set(text, result.options)) {
        return Failure("invalid boolean value " + Quote(text) + " for -" +
                       std::string(name) + ": " + *reason);
      }
      continue;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        return Failure("flag needs an argument: -" + std::string(name));
      }
      // The next argument is taken whatever it looks like: in "-test.run -test.v" the pattern is
      // "-test.v". Both i and flag_args move past it, so it is not read again as a flag.
      value = args[++i];
      result.flag_args = i + 1;
    }
    if (std::optional<std::string> reason = flag->set(*value, result.options)) {
      return Failure("invalid value " + Quote(*value) + " for flag -" +
                     std::string(name) + ": " + *reason);
    }
  }
  return result;
}

// Writes two lines per flag in the table's order, the name and then the indented description, as
// in "-test.count n" above "run each test and measure each benchmark n times (default 1)".
std::string Usage(std::string_view program) {
  std::string out = "Usage of " + std::string(program) + ":\n";
  for (const Flag& flag : kFlags) {
    // Hidden flags have empty descriptions and would show up as bare names.
    if (flag.hidden) continue;
    out += "  -";
    out += flag.name;
    if (!flag.value_name.empty()) {
      out += ' ';
      out += flag.value_name;
    }
    out += "\n    \t";
    out += flag.description;
    // An empty default is left unsaid, so a flag whose default is zero, false or empty text gets
    // no parenthesis.
    if (!flag.default_text.empty()) {
      out += " (default ";
      out += flag.default_text;
      out += ')';
    }
    out += '\n';
  }
  return out;
}

}  // namespace harness::detail
