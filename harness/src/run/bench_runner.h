// Running the benchmarks: for each selected benchmark, each processor count
// and repetition, one measurement, reported as one result line.
//
// A measurement is a series of calls with a growing N. The first is a probe
// with N = 1 on a thread of its own; the rest run one after another on one
// further thread. Before each call freed heap memory is handed back to the
// system and the timer and allocation counters are reset and started, so that
// one call's garbage does not weigh on the next. The figures reported are
// those of the last call. With a duration benchtime the calls also stop at
// a wall-clock bound (iterations.h), for benchmarks that stop their timer
// for most of each iteration. With -test.benchcounters each call opens the
// hardware counters on its own thread, where they can be opened; where they
// cannot, one warning says so before the first benchmark. The warnings that
// timings may be noisy come just before it.
#ifndef HARNESS_SRC_BENCH_RUNNER_H_
#define HARNESS_SRC_BENCH_RUNNER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "flags.h"
#include "harness/suite.h"
#include "reporter.h"
#include "selection.h"
#include "shard.h"

namespace harness::detail {

struct BenchRunSettings {
  bool benchmem = false;
  bool benchcounters = false;  // count hardware events where they can be
  bool benchcpu = false;       // show the CPU time per iteration in text
  BenchTime benchtime;
  std::uint64_t count = 1;
  std::vector<std::int64_t> procs;
  // Its run pattern is -test.bench, never empty: benchmarks were asked for.
  Selection selection;
  Shard shard;  // of the benchmarks the selection takes
  // The seed of -test.shuffle, which reorders the benchmarks of the shard;
  // none keeps the registry's order.
  std::optional<std::int64_t> shuffle;
  // The seed of -test.benchinterleave, which runs the measurements of all
  // the selected benchmarks, processor counts and repetitions in an order
  // drawn from it; none runs each benchmark's one after another.
  std::optional<std::int64_t> interleave;
  // Whether the warnings that come before the first benchmark are printed;
  // a child of an isolated run leaves them to its parent.
  bool warnings = true;
  // Whether a long run shows its progress on standard error where that is a
  // terminal (bench_progress.h); not for the JSON report, nor a child.
  bool progress = false;
  // -test.cpuprofile: where the profile of the measured calls goes, from
  // the current folder; empty records none.
  std::string cpuprofile;
};

// What comes before the first benchmark: the warnings that the figures may
// be off (noise, hardware counters that cannot be read) on standard error,
// with `settings.warnings`; returns the settings to measure with, without
// the counters when they cannot be read.
BenchRunSettings PrepareBenchmarks(const BenchRunSettings& settings,
                                   int max_procs);

// Runs the selected benchmarks, reporting each measurement to `reporter`;
// returns whether all passed.
bool RunBenchmarks(std::span<const Benchmark> benchmarks,
                   const BenchRunSettings& settings, Reporter& reporter);

}  // namespace harness::detail

#endif  // HARNESS_SRC_BENCH_RUNNER_H_
