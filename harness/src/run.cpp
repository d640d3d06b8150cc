// The harness's main sequence: parse the command line, read the processor
// counts, run the tests, run the benchmarks if they were asked for and every
// test passed, print the verdict, and choose the exit status.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "bench_runner.h"
#include "cpu_list.h"
#include "crash_report.h"
#include "flags.h"
#include "harness/suite.h"
#include "output.h"
#include "pattern.h"
#include "quote.h"
#include "registry.h"
#include "test_runner.h"
#include "watchdog.h"

namespace harness {

namespace detail {

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusBadCommandLine = 2;

// Compiles a non-empty pattern; an empty one selects by default and needs no
// regular expression. Exits with status 1 on an invalid pattern.
std::optional<NameFilter> CompileOrExit(const std::string& pattern,
                                        std::string_view flag) {
  if (pattern.empty()) return std::nullopt;
  std::string error;
  std::optional<NameFilter> filter = NameFilter::Compile(pattern, flag, error);
  if (!filter) {
    WriteError("testing: invalid regexp for " + error + "\n");
    std::exit(kStatusFailed);
  }
  return filter;
}

const NameFilter* Pointer(const std::optional<NameFilter>& filter) {
  return filter ? &*filter : nullptr;
}

}  // namespace

int RunSuite(const Suite& suite, int argc, char** argv) {
  // A reader that goes away must not kill the run by signal: writes then fail
  // and are ignored, and the exit status still tells the outcome.
  std::signal(SIGPIPE, SIG_IGN);
  InstallCrashHandlers();
  const int startup_procs = StartupProcs();

  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const ParseResult parsed = ParseCommandLine(std::span<const char* const>(
      argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (parsed.status) {
    case ParseResult::Status::kHelp:
      WriteError(Usage(program));
      return 0;
    case ParseResult::Status::kError:
      WriteError(parsed.error + "\n" + Usage(program));
      return kStatusBadCommandLine;
    case ParseResult::Status::kOk:
      break;
  }
  const Options& options = parsed.options;

  std::string bad_cpu;
  const std::optional<std::vector<int>> procs =
      ParseCpuList(options.cpu, startup_procs, bad_cpu);
  if (!procs) {
    WriteError("testing: invalid value " + Quote(bad_cpu) +
               " for -test.cpu\n");
    return kStatusFailed;
  }

  const std::optional<NameFilter> run = CompileOrExit(options.run, "-test.run");
  const std::optional<NameFilter> skip =
      CompileOrExit(options.skip, "-test.skip");

  TestRunSettings test_settings;
  test_settings.verbose = options.verbose;
  test_settings.failfast = options.failfast;
  test_settings.count = options.count;
  test_settings.procs = *procs;
  test_settings.run = Pointer(run);
  test_settings.skip = Pointer(skip);
  TestRunResult tests;
  {
    Watchdog watchdog(options.timeout);
    tests = RunTests(suite.Tests(), test_settings, watchdog);
  }
  if (!tests.any_ran && options.bench.empty()) {
    WriteError("testing: warning: no tests to run\n");
  }

  bool passed = tests.passed;
  if (passed && !options.bench.empty()) {
    const std::optional<NameFilter> bench =
        CompileOrExit(options.bench, "-test.bench");
    BenchRunSettings bench_settings;
    bench_settings.verbose = options.verbose;
    bench_settings.benchmem = options.benchmem;
    bench_settings.benchtime = options.benchtime;
    bench_settings.count = options.count;
    bench_settings.procs = *procs;
    bench_settings.bench = Pointer(bench);
    bench_settings.skip = Pointer(skip);
    bench_settings.package_path = suite.PackagePath();
    passed = RunBenchmarks(suite.Benchmarks(), bench_settings);
  }

  WriteReport(passed ? "PASS\n" : "FAIL\n");
  return passed ? 0 : kStatusFailed;
}

}  // namespace detail

int Main(int argc, char** argv) {
  const Suite* suite = detail::RegisteredSuite();
  if (suite == nullptr) {
    std::fprintf(stderr,
                 "%s:%d: harness: no harness::Suite was declared in this "
                 "executable\n",
                 __FILE__, __LINE__);
    std::abort();
  }
  return detail::RunSuite(*suite, argc, argv);
}

}  // namespace harness
