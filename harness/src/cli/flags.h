// The command line of a suite executable: the -test.* flags.
//
// A flag is one or two dashes and its name; its value follows '=' or, for a
// flag that is not boolean, comes as the next argument. A boolean flag given
// alone is true. "--" alone ends the flags, and so does the first argument
// that is not a flag ("-" included); it and everything after it are ignored.
//
// Parsing only collects: it returns the options or the one-line error, and
// the entry point decides what to print and which status to exit with.
#ifndef HARNESS_SRC_FLAGS_H_
#define HARNESS_SRC_FLAGS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shard.h"

namespace harness::detail {

// -test.benchtime: a duration, or a count of iterations written "100x".
struct BenchTime {
  bool is_count = false;
  std::int64_t count = 0;                            // when is_count, > 0
  std::chrono::nanoseconds duration{1'000'000'000};  // otherwise, > 0
};

// -test.shuffle: off, on (a seed taken from the clock as the run starts) or
// the seed itself.
struct ShuffleSetting {
  enum class Mode { kOff, kOn, kSeed };
  Mode mode = Mode::kOff;
  std::int64_t seed = 0;  // when kSeed
};

struct Options {
  // -test.run; empty selects every test, and so does a run without it
  // unless the environment gives a pattern (test_environment.h).
  std::optional<std::string> run;
  std::string skip;            // -test.skip, empty skips nothing
  std::string labels;          // -test.labels, empty selects by name alone
  std::string bench;           // -test.bench, empty runs no benchmark
  BenchTime benchtime;         // -test.benchtime
  bool benchmem = false;       // -test.benchmem
  bool benchcounters = false;  // -test.benchcounters
  bool benchcpu = false;       // -test.benchcpu
  std::string cpuprofile;      // -test.cpuprofile, empty records none
  std::uint64_t count = 1;     // -test.count
  std::string cpu;             // -test.cpu, parsed later by ParseCpuList
  bool verbose = false;     // -test.v or -test.v=true: the verbose text report
  bool json = false;        // -test.v=json: the JSON report instead of text
  bool failfast = false;    // -test.failfast
  bool short_mode = false;  // -test.short: harness::Short() returns true
  ShuffleSetting shuffle;   // -test.shuffle
  ShuffleSetting benchinterleave;  // -test.benchinterleave
  // -test.parallel: how many parallel tests run at once; 0, the default,
  // for the processor count being applied.
  std::int64_t parallel = 0;
  std::chrono::nanoseconds timeout{0};  // -test.timeout, <= 0 means none
  // -test.list: when given, list the names this pattern selects, run nothing.
  std::optional<std::string> list;
  std::optional<Shard> shard;    // -test.shard
  std::string junit;             // -test.junit, empty writes none
  bool annotate_github = false;  // -test.annotate=github
  // -test.isolate: each test and benchmark in a child process of its own.
  bool isolate = false;
  int isolate_procs = 1;  // -test.procs: children at once; 0 for one per CPU
  std::chrono::nanoseconds test_timeout{0};  // -test.testtimeout, <= 0: none
  std::uint64_t memory_limit = 0;            // -test.memlimit in bytes, 0: none
  // -test.child: set by an isolated run for its children, never by a user;
  // the token that marks the records of the child's report.
  std::string child_token;
  // -test.forkserver: with -test.child, serve the isolated run as its fork
  // server (fork_server.h) instead of running anything itself.
  bool fork_server = false;
  // -test.deathcheck: set by a death check for its child, never by a user;
  // which check the child runs the statement of (death_request.h).
  std::string death_check;
  std::string fuzz;  // -test.fuzz, empty fuzzes nothing
  // -test.fuzztime: inputs, or time; none fuzzes until the first failure.
  std::optional<BenchTime> fuzztime;
  std::chrono::nanoseconds fuzzminimizetime{60'000'000'000};
  std::string fuzzcachedir;  // -test.fuzzcachedir, empty for the default
  std::string fuzzcorpus;    // -test.fuzzcorpus, empty for testdata/fuzz
  // -test.fuzzworker: set by a fuzzing run for its workers, never by a user;
  // the work directory whose request the worker reads (fuzz_worker.h).
  std::string fuzz_worker;
};

struct ParseResult {
  enum class Status {
    kOk,     // `options` holds the command line's settings
    kHelp,   // -h, -help or --help: print Usage and exit with status 0
    kError,  // print `error`, a line feed and Usage; exit with status 2
  };
  Status status = Status::kOk;
  Options options;
  std::string error;  // one line, without its line feed
  // How many of the arguments, from the first, were flags and their values;
  // the "--" or the argument that ended them is not counted. An isolated run
  // passes these on to its children.
  std::size_t flag_args = 0;
};

// Parses `args`, the arguments after the program name.
ParseResult ParseCommandLine(std::span<const char* const> args);

// "Usage of <program>:\n" followed by every flag but -test.child with its kind,
// default and a one-line description, as printed on standard error.
std::string Usage(std::string_view program);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FLAGS_H_
