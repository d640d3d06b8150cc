// Fuzzes the whole command-line parse, the way a suite's entry point runs it:
// the text, split at each NUL byte, is the argument list after the program
// name (a C argument cannot hold a NUL, so nothing is lost by the split), and
// the -test.cpu text of a successful parse then goes through ParseCpuList.
//
// Besides surviving any argument list, the parse must keep its contract: an
// error is one of the documented messages, a successful parse holds only
// values its flags accept, and a processor list yields positive counts or
// names its bad element trimmed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cpu_list.h"
#include "flags.h"
#include "fuzz_check.h"
#include "harness/fuzz.h"

namespace {

using fuzz::Check;
using harness::detail::Options;
using harness::detail::ParseResult;

constexpr std::string_view kErrorPrefixes[] = {
    "flag provided but not defined: -", "bad flag syntax: ",
    "flag needs an argument: -",        "invalid value ",
    "invalid boolean value ",
};

bool IsDocumentedError(std::string_view error) {
  for (std::string_view prefix : kErrorPrefixes) {
    if (error.starts_with(prefix)) return true;
  }
  return false;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

bool SameOptions(const Options& a, const Options& b) {
  return a.run == b.run && a.skip == b.skip && a.bench == b.bench &&
         a.benchtime.is_count == b.benchtime.is_count &&
         a.benchtime.count == b.benchtime.count &&
         a.benchtime.duration == b.benchtime.duration &&
         a.benchmem == b.benchmem && a.count == b.count && a.cpu == b.cpu &&
         a.verbose == b.verbose && a.json == b.json &&
         a.failfast == b.failfast && a.timeout == b.timeout &&
         a.list == b.list && a.shard == b.shard && a.junit == b.junit &&
         a.annotate_github == b.annotate_github;
}

void CheckOptions(harness::TestContext& t, const Options& options) {
  if (options.benchtime.is_count) {
    Check(t, options.benchtime.count > 0, "a benchtime count is positive");
  } else {
    Check(t, options.benchtime.duration.count() > 0,
          "a benchtime duration is positive");
  }

  if (options.shard) {
    Check(t, options.shard->index < options.shard->total,
          "a shard index is below its total");
  }

  std::string bad;
  const auto counts = harness::detail::ParseCpuList(options.cpu, 4, bad);
  if (counts) {
    Check(t, !counts->empty(), "a processor list has at least one count");
    for (std::int64_t count : *counts) {
      Check(t, count > 0, "processor counts are positive");
    }
  } else {
    Check(t, !bad.empty(), "the bad element is named");
    Check(t, !IsSpace(bad.front()) && !IsSpace(bad.back()),
          "the bad element is trimmed");
    Check(t, bad.find(',') == std::string::npos,
          "the bad element is one element");
    Check(t, options.cpu.find(bad) != std::string::npos,
          "the bad element comes from the list");
  }
}

void CheckCommandLine(harness::TestContext& t, std::string_view input) {
  std::vector<std::string> args;
  if (!input.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t end = input.find('\0', start);
      args.emplace_back(input.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  const ParseResult parsed = harness::detail::ParseCommandLine(argv);
  switch (parsed.status) {
    case ParseResult::Status::kError:
      Check(t, IsDocumentedError(parsed.error), "an error is a documented one");
      break;
    case ParseResult::Status::kHelp:
      Check(t, parsed.error.empty(), "help carries no error");
      break;
    case ParseResult::Status::kOk: {
      Check(t, parsed.error.empty(), "success carries no error");
      CheckOptions(t, parsed.options);
      // Whatever follows "--" or an argument that is not a flag is ignored.
      for (const char* stop : {"--", "-", "TestName"}) {
        std::vector<const char*> longer = argv;
        longer.push_back(stop);
        longer.push_back("-test.bogus");
        longer.push_back("-test.count=x");
        const ParseResult again = harness::detail::ParseCommandLine(longer);
        Check(t,
              again.status == ParseResult::Status::kOk &&
                  SameOptions(again.options, parsed.options),
              "parsing stops at -- and at the first non-flag");
      }
      break;
    }
  }
}

}  // namespace

using namespace std::string_literals;

HARNESS_FUZZ_CASE(FuzzCommandLine) {
  f.Add("-test.run=^TestA$\0-test.cpu=1,2, 4"s);
  f.Fuzz(CheckCommandLine);
}
