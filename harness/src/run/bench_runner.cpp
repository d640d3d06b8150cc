#include "bench_runner.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "affinity.h"
#include "alloc_counter.h"
#include "bench_format.h"
#include "bench_state.h"
#include "crash_report.h"
#include "duration.h"
#include "harness/bench_context.h"
#include "iterations.h"
#include "noise_warnings.h"
#include "routine_call.h"
#include "shuffle.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Only one benchmark call runs at a time, whatever thread makes it.
std::mutex benchmark_lock;

// One call of the routine with `n` iterations, timed from just before the
// call to its return; returns how long the call lasted by the wall clock.
Clock::duration Call(const Benchmark& benchmark, BenchState& state,
                     std::int64_t n) {
  std::lock_guard lock(benchmark_lock);
  // Hand freed memory back first, so that this call does not pay for the
  // previous one's garbage, nor profit from its warm free lists.
  malloc_trim(0);
  BenchContext b(state, n);
  const auto start = Clock::now();
  InvokeRoutine(state, [&] {
    state.ResetTimer();
    state.StartTimer();
    benchmark.function(b);
  });
  state.StopTimer();
  return Clock::now() - start;
}

struct LastCall {
  std::int64_t n = 0;
  Clock::duration elapsed{};
  AllocCounts allocs;
  Clock::duration wall{};
};

LastCall Figures(const BenchState& state, std::int64_t n,
                 Clock::duration wall) {
  return {n, state.Elapsed(), state.Allocs(), wall};
}

// Durations in the wall-clock note, to three significant digits: the exact
// nanoseconds say nothing more there.
std::chrono::nanoseconds RoundedForNote(Clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  std::int64_t unit = 1;
  while (ns / unit >= 1000) unit *= 10;
  return std::chrono::nanoseconds(ns / unit * unit);
}

bool Ended(const BenchState& state) {
  return state.Failed() || state.Skipped();
}

// The calls after the probe, on a thread of their own. With a duration
// benchmark time they stop at the wall-clock bound too; `display_name` is
// what the note that says so names.
LastCall MeasureRest(const Benchmark& benchmark, BenchState& state,
                     const BenchTime& benchtime, LastCall last,
                     std::string_view display_name) {
  RunOnOwnThread([&] {
    if (benchtime.is_count) {
      if (benchtime.count > 1) {
        const Clock::duration wall = Call(benchmark, state, benchtime.count);
        last = Figures(state, benchtime.count, wall);
      }
      return;
    }
    const std::chrono::nanoseconds bound = WallClockBound(benchtime.duration);
    while (!Ended(state) && last.elapsed < benchtime.duration &&
           last.n < kMaxIterations && last.wall < bound) {
      const std::int64_t n = CapToWallClock(
          NextIterations(last.n, last.elapsed, benchtime.duration), last.n,
          last.wall, bound);
      const Clock::duration wall = Call(benchmark, state, n);
      last = Figures(state, n, wall);
    }
    if (!Ended(state) && last.elapsed < benchtime.duration &&
        last.n < kMaxIterations) {
      WriteError(
          "testing: " + std::string(display_name) +
          ": the timer was stopped for most of the wall time (it ran for " +
          FormatDuration(RoundedForNote(last.elapsed)) +
          " of the last call's " + FormatDuration(RoundedForNote(last.wall)) +
          "); N grows no further past the wall-clock bound of " +
          FormatDuration(bound) + "\n");
    }
  });
  return last;
}

std::unique_ptr<BenchState> Probe(const Benchmark& benchmark, LogSink* live_log,
                                  Clock::duration& wall) {
  auto state = std::make_unique<BenchState>(benchmark.name, live_log);
  RunOnOwnThread([&] { wall = Call(benchmark, *state, 1); });
  return state;
}

double NanosecondsPerOp(const LastCall& last) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(last.elapsed);
  return static_cast<double>(ns.count()) / static_cast<double>(last.n);
}

class Runner {
 public:
  Runner(const BenchRunSettings& settings, Reporter& reporter)
      : settings_(settings), reporter_(reporter) {}

  // Runs every measurement of `benchmark`; returns whether none failed.
  bool Run(const Benchmark& benchmark) {
    reporter_.BenchmarkStarted({.name = benchmark.name});
    // The first probe is made before any processor count is applied.
    std::unique_ptr<BenchState> state;
    {
      const int procs = settings_.procs.front();
      const std::string display_name = DisplayName(benchmark.name, procs);
      const RunningRoutine running(display_name);
      reporter_.MeasurementStarted({.name = benchmark.name, .procs = procs});
      state = Probe(benchmark, reporter_.LiveLog(), probe_wall_);
    }
    bool first = true;
    for (int procs : settings_.procs) {
      for (std::uint64_t round = 0; round < settings_.count; ++round) {
        const auto start = Clock::now();
        const std::string display_name = DisplayName(benchmark.name, procs);
        const RunningRoutine running(display_name);
        LimitProcs(procs);
        if (!first) {
          reporter_.MeasurementStarted(
              {.name = benchmark.name, .procs = procs});
          state = Probe(benchmark, reporter_.LiveLog(), probe_wall_);
        }
        first = false;
        // A benchmark that cannot complete a measurement is not measured
        // again under other counts.
        if (!Measure(benchmark, procs, *state, start, display_name)) {
          return !state->Failed();
        }
      }
    }
    return true;
  }

 private:
  // Completes the measurement that `state`'s probe began and reports it;
  // returns false when the benchmark failed or skipped.
  bool Measure(const Benchmark& benchmark, int procs, BenchState& state,
               Clock::time_point start, std::string_view display_name) {
    LastCall last = Figures(state, 1, probe_wall_);
    if (!Ended(state)) {
      reporter_.ProbePassed({.name = benchmark.name, .procs = procs});
      last = MeasureRest(benchmark, state, settings_.benchtime, last,
                         display_name);
    }
    if (Ended(state)) {
      const std::string log = state.TakeLog();
      reporter_.MeasurementEnded(
          {.name = benchmark.name,
           .procs = procs,
           .outcome = state.Failed() ? Outcome::kFail : Outcome::kSkip,
           .elapsed = Clock::now() - start,
           .log = log});
      return false;
    }

    std::optional<MemoryFigures> memory;
    if (WantsMemory(state)) {
      const auto n = static_cast<std::uint64_t>(last.n);
      memory = MemoryFigures{last.allocs.bytes / n, last.allocs.allocs / n};
    }
    reporter_.Measured({.name = benchmark.name,
                        .procs = procs,
                        .n = last.n,
                        .ns_per_op = NanosecondsPerOp(last),
                        .memory = memory});
    const std::string log = state.TakeLog();
    reporter_.MeasurementEnded({.name = benchmark.name,
                                .procs = procs,
                                .outcome = Outcome::kPass,
                                .elapsed = Clock::now() - start,
                                .log = log});
    return true;
  }

  bool WantsMemory(const BenchState& state) {
    if (!settings_.benchmem && !state.AllocReportRequested()) return false;
    if (AllocCounter::Available()) return true;
    // Never print a zero that was not measured.
    if (!memory_warning_printed_) {
      memory_warning_printed_ = true;
      WriteError(
          "testing: this build does not count allocations; B/op and "
          "allocs/op are left out\n");
    }
    return false;
  }

  const BenchRunSettings& settings_;
  Reporter& reporter_;
  Clock::duration probe_wall_{};  // of the probe that began the measurement
  bool memory_warning_printed_ = false;
};

}  // namespace

bool RunBenchmarks(std::span<const Benchmark> benchmarks,
                   const BenchRunSettings& settings, Reporter& reporter) {
  std::vector<const Benchmark*> selected;
  std::vector<std::string_view> names;
  std::size_t position = 0;
  for (const Benchmark& benchmark : benchmarks) {
    if (settings.selection.Selects(benchmark.name) &&
        settings.shard.Holds(position++)) {
      selected.push_back(&benchmark);
      names.push_back(benchmark.name);
    }
  }
  if (selected.empty() || settings.count == 0) return true;
  if (settings.shuffle) Shuffle(selected, *settings.shuffle);

  const int max_procs =
      *std::max_element(settings.procs.begin(), settings.procs.end());
  WriteError(NoiseWarnings(ReadNoiseConditions(StartupProcs(), max_procs)));
  reporter.BenchmarksSelected({.names = names, .max_procs = max_procs});
  Runner runner(settings, reporter);
  bool passed = true;
  for (const Benchmark* benchmark : selected) {
    if (!runner.Run(*benchmark)) passed = false;
  }
  return passed;
}

}  // namespace harness::detail
