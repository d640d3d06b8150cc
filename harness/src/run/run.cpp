// The harness's main sequence: parse the command line, read what a test
// runner says through the environment and leave the files it asks for, list
// the names and stop if that was asked for, read the processor counts,
// choose the report,
// run the tests, run the benchmarks if they were asked for and every test
// passed, report the verdict, and choose the exit status.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "abrupt_end.h"
#include "affinity.h"
#include "alt_signal_stack.h"
#include "bench_runner.h"
#include "child_process.h"
#include "child_reporter.h"
#include "context_link.h"
#include "cpu_list.h"
#include "crash_report.h"
#include "death_check.h"
#include "flags.h"
#include "fork_server.h"
#include "fuzzing.h"
#include "github_annotations.h"
#include "harness/main.h"
#include "harness/suite.h"
#include "isolated_runner.h"
#include "json_reporter.h"
#include "junit_reporter.h"
#include "label_expression.h"
#include "list.h"
#include "main_hook.h"
#include "pattern.h"
#include "quote.h"
#include "registry.h"
#include "report_stream.h"
#include "reporter.h"
#include "reporter_list.h"
#include "runner_files.h"
#include "short_mode.h"
#include "standard_streams.h"
#include "test_environment.h"
#include "test_runner.h"
#include "text_reporter.h"
#include "watchdog.h"

namespace harness {

namespace detail {

namespace {

constexpr int kStatusFailed = 1;
constexpr int kStatusBadCommandLine = 2;

// argv[0] as the process was started, for the children of death checks;
// a process a fork server forked has it from the server.
std::string program_name;

// Compiles a non-empty pattern into `filter`; an empty one selects by default
// and needs no regular expression. On an invalid pattern, says so on standard
// error and returns false.
bool CompilePattern(const std::string& pattern, std::string_view flag,
                    std::optional<NameFilter>& filter) {
  if (pattern.empty()) return true;
  std::string error;
  filter = NameFilter::Compile(pattern, flag, error);
  if (!filter) {
    WriteError("testing: invalid regexp for " + error + "\n");
    return false;
  }
  return true;
}

std::span<const char* const> Environment() {
  std::size_t size = 0;
  while (environ[size] != nullptr) ++size;
  return {environ, size};
}

const NameFilter* Pointer(const std::optional<NameFilter>& filter) {
  return filter ? &*filter : nullptr;
}

// The report on standard output that -test.v asks for, or null (after
// saying why on standard error) when the JSON report cannot capture
// standard output. A child's goes to its parent.
std::unique_ptr<Reporter> MakeStdoutReporter(const Options& options,
                                             std::string_view package_path) {
  if (!options.child_token.empty()) {
    return std::make_unique<ChildReporter>(options.child_token);
  }
  if (!options.json) {
    return std::make_unique<TextReporter>(options.verbose, package_path);
  }
  std::string error;
  std::unique_ptr<Reporter> reporter = JsonReporter::Start(package_path, error);
  if (reporter == nullptr) {
    WriteError("testing: cannot write the JSON report: " + error + "\n");
  }
  return reporter;
}

// The seed that -test.shuffle (or -test.benchinterleave) asks for, or none
// when it is off.
std::optional<std::int64_t> ShuffleSeed(const ShuffleSetting& shuffle) {
  switch (shuffle.mode) {
    case ShuffleSetting::Mode::kOff:
      return std::nullopt;
    case ShuffleSetting::Mode::kOn:
      return std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    case ShuffleSetting::Mode::kSeed:
      return shuffle.seed;
  }
  return std::nullopt;
}

// The reports of the run: `first`, the one on standard output, then the
// JUnit file when -test.junit or the environment names one, then the CI
// annotations when asked for; a child's alone, since its parent writes the
// others. Null after saying why on standard error when the JUnit file
// cannot be written.
std::unique_ptr<Reporter> MakeReporter(std::unique_ptr<Reporter> first,
                                       const Options& options,
                                       const TestEnvironment& environment,
                                       const Suite& suite) {
  if (!options.child_token.empty()) return first;
  const std::string junit_path = FromCurrentDirectory(
      !options.junit.empty() ? options.junit : environment.xml_output_file);
  if (junit_path.empty() && !options.annotate_github) {
    return first;
  }
  auto reporters = std::make_unique<ReporterList>(std::move(first));
  if (!junit_path.empty()) {
    std::string error;
    std::unique_ptr<Reporter> junit =
        JunitReporter::Start(junit_path, suite.PackagePath(), error,
                             {suite.Tests(), suite.Benchmarks()});
    if (junit == nullptr) {
      WriteError("testing: cannot write the JUnit report: " + error + "\n");
      return nullptr;
    }
    reporters->Add(std::move(junit));
  }
  if (options.annotate_github) {
    reporters->Add(
        std::make_unique<GithubAnnotations>(environment.github_workspace));
  }
  return reporters;
}

// Prepares a child of an isolated run: it dies with its parent, whose
// process id opens the token, and its crashes end it by their signal.
// Returns false when the parent has gone already. A child that a fork
// server started anew has the server for its parent, which made it die with
// the server once it had checked its parent, before it executed the child:
// that is kept across execve.
bool BecomeChild(std::string_view token) {
  SetCrashReportForParent();
  if (DiesWithParentAlready()) return true;
  int parent = 0;
  const auto [end, error] =
      std::from_chars(token.data(), token.data() + token.size(), parent);
  return error != std::errc() || DieWithParent(parent);
}

// What each child of an isolated run starts as: this executable, given
// again the arguments that were flags.
IsolationSettings Isolation(const Options& options, std::size_t flag_args,
                            int argc, char** argv, std::int64_t startup_procs) {
  IsolationSettings isolation;
  isolation.executable = "/proc/self/exe";
  for (int i = 0; i < argc && static_cast<std::size_t>(i) <= flag_args; ++i) {
    isolation.args.emplace_back(argv[i] == nullptr ? "" : argv[i]);
  }
  if (isolation.args.empty()) isolation.args.emplace_back("");
  isolation.max_children = options.isolate_procs == 0
                               ? static_cast<int>(startup_procs)
                               : options.isolate_procs;
  isolation.test_timeout = options.test_timeout;
  isolation.memory_limit = options.memory_limit;
  return isolation;
}

// Runs what the parsed command line asks for. `argc` and `argv` are the
// command line as given, which an isolated run passes on to its children.
int RunParsed(const Suite& suite, const ParseResult& parsed, int argc,
              char** argv) {
  // Before anything is written, and before any test can take descriptor 1
  // away; here, so that a process a fork server forked takes the descriptor
  // it was given.
  OpenReportStream();
  const std::int64_t startup_procs = StartupProcs();
  const Options& options = parsed.options;
  SetShort(options.short_mode);
  // Here, so that a process a fork server forked reads the corpus root too.
  SetFuzzCorpusRoot(options.fuzzcorpus);
  // A child's command line says all it is to do; the test runner's
  // variables are for its parent.
  const bool child = !options.child_token.empty() ||
                     !options.death_check.empty() ||
                     !options.fuzz_worker.empty();
  const bool isolate = options.isolate && !child;

  // Made before anything else is done, since with -test.v=json standard
  // output belongs to the report from here on: what was printed before and
  // is still in stdio's buffer becomes output events.
  std::unique_ptr<Reporter> stdout_report =
      MakeStdoutReporter(options, suite.PackagePath());
  if (stdout_report == nullptr) return kStatusFailed;

  std::string error;
  const std::optional<TestEnvironment> environment =
      child ? TestEnvironment{} : ReadTestEnvironment(Environment(), error);
  if (!environment) {
    WriteError("testing: " + error + "\n");
    return kStatusBadCommandLine;
  }
  // The runner's files are resolved against the starting directory here,
  // before any test runs (the JUnit file in MakeReporter).
  const PrematureExitMarker marker(
      FromCurrentDirectory(environment->premature_exit_file), error);
  if (environment->shard && !environment->shard_status_file.empty()) {
    TouchFile(FromCurrentDirectory(environment->shard_status_file), error);
  }
  if (!error.empty()) {
    WriteError("testing: " + error + "\n");
    return kStatusBadCommandLine;
  }
  const Shard shard =
      options.shard.value_or(environment->shard.value_or(Shard{}));

  std::optional<LabelExpression> labels;
  if (!options.labels.empty()) {
    labels = LabelExpression::Parse(options.labels, error);
    if (!labels) {
      WriteError("testing: invalid expression for -test.labels " +
                 Quote(options.labels) + ": " + error + "\n");
      return kStatusBadCommandLine;
    }
  }
  const LabelExpression* label_filter = labels ? &*labels : nullptr;

  if (options.list) {
    std::optional<NameFilter> list;
    if (!CompilePattern(*options.list, "-test.list", list)) {
      return kStatusFailed;
    }
    const std::string listing = ListNames(
        suite, {.run = Pointer(list), .labels = label_filter}, options.json);
    stdout_report->Listed({.text = listing});
    return 0;
  }

  // Checked before the tests run, which would be wasted on a run that
  // cannot fuzz.
  std::optional<std::string> fuzz_target;
  if (!child && !options.fuzz.empty()) {
    fuzz_target = SelectFuzzTarget(options.fuzz, error);
    if (!fuzz_target) {
      WriteError(error + "\n");
      return kStatusBadCommandLine;
    }
  }

  std::string bad_cpu;
  const std::optional<std::vector<std::int64_t>> procs =
      ParseCpuList(options.cpu, startup_procs, bad_cpu);
  if (!procs) {
    WriteError("testing: invalid value " + Quote(bad_cpu) + " for -test.cpu\n");
    return kStatusFailed;
  }

  std::optional<NameFilter> run;
  std::optional<NameFilter> skip;
  const bool run_from_environment = !options.run && environment->test_only;
  if (!CompilePattern(
          run_from_environment ? *environment->test_only
                               : options.run.value_or(""),
          run_from_environment ? "TESTBRIDGE_TEST_ONLY" : "-test.run", run) ||
      !CompilePattern(options.skip, "-test.skip", skip)) {
    return kStatusFailed;
  }
  const std::unique_ptr<Reporter> reporter =
      MakeReporter(std::move(stdout_report), options, *environment, suite);
  if (reporter == nullptr) return kStatusFailed;
  // Printed before anything runs, so that any run's order can be replayed;
  // the JSON report makes it an output event of its own.
  const std::optional<std::int64_t> shuffle = ShuffleSeed(options.shuffle);
  if (shuffle) {
    WriteProgramOutput("-test.shuffle " + std::to_string(*shuffle) + "\n");
  }
  const std::optional<std::int64_t> interleave =
      options.bench.empty() ? std::nullopt
                            : ShuffleSeed(options.benchinterleave);
  if (interleave) {
    WriteProgramOutput("-test.benchinterleave " + std::to_string(*interleave) +
                       "\n");
  }

  TestRunSettings test_settings;
  test_settings.failfast = options.failfast;
  test_settings.count = options.count;
  test_settings.procs = *procs;
  test_settings.selection = {
      .run = Pointer(run), .skip = Pointer(skip), .labels = label_filter};
  test_settings.shard = shard;
  test_settings.shuffle = shuffle;
  test_settings.parallel = options.parallel;
  IsolationSettings isolation =
      Isolation(options, parsed.flag_args, argc, argv, startup_procs);
  isolation.run_pattern =
      run_from_environment ? *environment->test_only : options.run.value_or("");
  isolation.bench_pattern = options.bench;
  SetDeathCheckSettings({.program = program_name,
                         .short_mode = options.short_mode,
                         .parallel = options.parallel,
                         .child_timeout = options.test_timeout});
  // From here until the verdict, exit ends the run with a report.
  OpenRun open_run;
  TestRunResult tests;
  {
    Watchdog watchdog(options.timeout);
    tests = isolate
                ? RunTestsIsolated(suite.Tests(), test_settings, isolation,
                                   *reporter, watchdog)
                : RunTests(suite.Tests(), test_settings, *reporter, watchdog);
  }
  if (!tests.any_ran && options.bench.empty()) {
    WriteError("testing: warning: no tests to run\n");
  }

  bool passed = tests.passed;
  if (passed && !options.bench.empty()) {
    std::optional<NameFilter> bench;
    // Checked only now, so that a bad benchmark pattern does not keep the
    // tests from running; the run then ends without a verdict.
    if (!CompilePattern(options.bench, "-test.bench", bench)) {
      return kStatusFailed;
    }
    BenchRunSettings bench_settings;
    bench_settings.benchmem = options.benchmem;
    bench_settings.benchcounters = options.benchcounters;
    bench_settings.benchcpu = options.benchcpu;
    bench_settings.benchtime = options.benchtime;
    bench_settings.count = options.count;
    bench_settings.procs = *procs;
    bench_settings.selection = {
        .run = Pointer(bench), .skip = Pointer(skip), .labels = label_filter};
    bench_settings.shard = shard;
    bench_settings.shuffle = shuffle;
    bench_settings.interleave = interleave;
    bench_settings.warnings = !child;
    bench_settings.progress = !child && !options.json;
    bench_settings.cpuprofile = FromCurrentDirectory(options.cpuprofile);
    if (isolate && !bench_settings.cpuprofile.empty()) {
      WriteError(
          "testing: -test.cpuprofile records the benchmarks of this process, "
          "so it cannot be combined with -test.isolate\n");
      return kStatusFailed;
    }
    passed = isolate
                 ? RunBenchmarksIsolated(suite.Benchmarks(), bench_settings,
                                         isolation, *reporter)
                 : RunBenchmarks(suite.Benchmarks(), bench_settings, *reporter);
  }

  // A context used after its test ended fails the run (context_link.h).
  if (ContextLink::LateCallSeen()) passed = false;
  int status = passed ? 0 : kStatusFailed;
  if (passed && fuzz_target) {
    status = FuzzOneTarget(
        {.target = *fuzz_target,
         .package = std::string(suite.PackagePath()),
         .args = isolation.args,
         .max_inputs = options.fuzztime && options.fuzztime->is_count
                           ? static_cast<std::uint64_t>(options.fuzztime->count)
                           : 0,
         .max_time = options.fuzztime && !options.fuzztime->is_count
                         ? options.fuzztime->duration
                         : std::chrono::nanoseconds{0},
         .minimise_time = options.fuzzminimizetime,
         .cache_flag = options.fuzzcachedir},
        *reporter);
    passed = status == 0;
  }
  open_run.Close();
  reporter->RunEnded({.passed = passed});
  if (const std::string failure = reporter->WriteFailure(); !failure.empty()) {
    WriteError("testing: " + failure + "\n");
    return kStatusFailed;
  }
  return status;
}

// A process that a fork server forked: runs as a child started with `args`
// would, its crash report and its end with its parent already arranged.
int RunForked(const Suite& suite, const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const ParseResult parsed = ParseCommandLine(argv);
  if (parsed.status != ParseResult::Status::kOk) {
    WriteError(parsed.error + "\n");
    return kStatusBadCommandLine;
  }
  return RunParsed(suite, parsed, 0, nullptr);
}

}  // namespace

int RunSuite(const Suite& suite, int argc, char** argv) {
  // The harness's own thread is not started by pthread_create, so it gets
  // its alternate signal stack here.
  const AltSignalStack alt_stack;
  InstallCrashHandlers();
  InstallExitHooks();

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
  program_name = program;
  if (!options.death_check.empty() && !BecomeDeathChild(options.death_check)) {
    WriteError(
        "testing: not a death check's request, or its parent has gone\n");
    return kStatusFailed;
  }
  if (!options.child_token.empty()) {
    if (!BecomeChild(options.child_token)) return kStatusFailed;
    if (options.fork_server) return RunForked(suite, ServeForks());
  }
  if (!options.fuzz_worker.empty()) {
    std::string error;
    if (!BecomeFuzzWorker(options.fuzz_worker, error)) {
      WriteError("testing: " + error + "\n");
      return kStatusFailed;
    }
  }
  return RunParsed(suite, parsed, argc, argv);
}

}  // namespace detail

int MainContext::Run() {
  if (ran_) {
    std::fprintf(stderr,
                 "harness: the HARNESS_MAIN hook called m.Run() a second "
                 "time; the suite runs once\n");
    return detail::kStatusBadCommandLine;
  }
  ran_ = true;
  return detail::RunSuite(suite_, argc_, argv_);
}

int Main(int argc, char** argv) {
  const Suite* suite = detail::RegisteredSuite();
  if (suite == nullptr) {
    std::fprintf(stderr,
                 "harness: this executable declares no harness::Suite and no "
                 "HARNESS_TEST_CASE\n");
    return detail::kStatusBadCommandLine;
  }
  std::string error;
  const detail::RegisteredHook* hook = detail::RegisteredMainHook(error);
  if (!error.empty()) {
    std::fprintf(stderr, "harness: %s\n", error.c_str());
    return detail::kStatusBadCommandLine;
  }
  if (hook == nullptr) return detail::RunSuite(*suite, argc, argv);
  // A command line that is rejected, or asks for the usage, is answered
  // without the hook.
  const detail::ParseResult parsed =
      detail::ParseCommandLine(std::span<const char* const>(
          argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  if (parsed.status != detail::ParseResult::Status::kOk) {
    return detail::RunSuite(*suite, argc, argv);
  }
  MainContext context(*suite, argc, argv, !parsed.options.child_token.empty());
  const int status = hook->hook(context);
  if (!context.ran_) {
    std::fprintf(stderr,
                 "harness: the HARNESS_MAIN hook at %s returned without "
                 "calling m.Run(); nothing ran\n",
                 detail::Describe(hook->place).c_str());
    return detail::kStatusBadCommandLine;
  }
  return status;
}

}  // namespace harness
