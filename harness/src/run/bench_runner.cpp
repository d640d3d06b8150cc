#include "bench_runner.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "affinity.h"
#include "alloc_counter.h"
#include "bench_format.h"
#include "bench_progress.h"
#include "bench_state.h"
#include "cpu_profile.h"
#include "crash_report.h"
#include "duration.h"
#include "hardware_counters.h"
#include "harness/bench_context.h"
#include "iterations.h"
#include "noise_warnings.h"
#include "routine_call.h"
#include "run_delay.h"
#include "running_routines.h"
#include "shuffle.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Only one benchmark call runs at a time, whatever thread makes it.
std::mutex benchmark_lock;

// The figures of one call.
struct LastCall {
  std::int64_t n = 0;
  Clock::duration elapsed{};
  std::optional<std::chrono::nanoseconds> cpu;
  AllocCounts allocs;
  Clock::duration wall{};
  std::int64_t bytes = 0;
  BenchState::Metrics metrics;
  std::optional<HardwareCounters::Counts> events;
  std::int64_t involuntary_switches = 0;  // of the process, over the call
  // Of its thread, where known.
  std::optional<std::chrono::nanoseconds> run_delay = std::nullopt;
};

// A benchmark to measure: a registered one or a sub-benchmark.
struct Item {
  std::string_view name;
  ChildRoutine<BenchContext>& routine;
  const BenchState* parent = nullptr;  // null for a registered benchmark
  // Where a registered benchmark was registered; null and 0 for a child.
  const char* file = nullptr;
  int line = 0;
  UnitBuild build = {};  // a child's is its parent's

  int Depth() const { return parent == nullptr ? 0 : parent->Depth() + 1; }
};

RoutineStart StartOf(const Item& item, std::int64_t procs) {
  return {.name = item.name,
          .procs = procs,
          .parent = item.parent == nullptr ? "" : item.parent->Name(),
          .depth = item.Depth()};
}

// One call of the routine with `n` iterations, timed from just before the
// call to its return; returns its figures, and how long it lasted by the
// wall clock.
LastCall Call(ChildRoutine<BenchContext>& routine, BenchState& state,
              std::int64_t n) {
  std::unique_lock lock(benchmark_lock);
  // Hand freed memory back first, so that this call does not pay for the
  // previous one's garbage, nor profit from its warm free lists.
  malloc_trim(0);
  // Opened on this thread, so that the threads the routine starts inherit
  // them; a call whose counters cannot be opened shows no counts.
  std::unique_ptr<HardwareCounters> counters;
  if (state.CountsEvents()) {
    std::string error;
    counters =
        HardwareCounters::Open(HardwareCounters::kBenchmarkEvents, error);
  }
  state.BeginCall(counters.get());
  state.CallStarted(lock);
  BenchContext b(state, n);
  state.NewProfileSpan();
  if (CpuProfile* profile = ActiveCpuProfile()) {
    profile->Begin(state.ProfileSpan());
  }
  const std::int64_t switches_before = InvoluntarySwitches();
  const std::optional<std::chrono::nanoseconds> delay_before = ThreadRunDelay();
  const auto start = Clock::now();
  InvokeRoutine(state, "benchmark", [&] {
    state.ResetTimer();
    state.StartTimer();
    routine.Call(b);
  });
  state.StopTimer();
  state.CallEnded();
  const Clock::duration wall = Clock::now() - start;
  const std::int64_t switches = InvoluntarySwitches() - switches_before;
  const std::optional<std::chrono::nanoseconds> delay_after = ThreadRunDelay();
  LastCall figures{
      n,    state.Elapsed(), state.CpuElapsed(),      state.Allocs(),
      wall, state.Bytes(),   state.ReportedMetrics(), state.Events()};
  // A routine that looped over its context is measured by the loop's last
  // batch, not by the call around it.
  if (const std::optional<BenchState::Batch>& batch = state.LastBatch()) {
    figures.n = batch->n;
    figures.elapsed = batch->elapsed;
    figures.cpu = batch->cpu;
    figures.allocs = batch->allocs;
    figures.wall = batch->wall;
    figures.events = batch->events;
    figures.involuntary_switches = batch->involuntary_switches;
    figures.run_delay = batch->run_delay;
  } else {
    figures.involuntary_switches = switches;
    if (delay_before && delay_after) {
      figures.run_delay = *delay_after - *delay_before;
    }
  }
  state.BeginCall(nullptr);
  return figures;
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

// The N of the call, or of the loop's batch, that follows one of `n`
// iterations that took `elapsed` on the timer and `wall` by the wall clock;
// 0 when that one ends the measurement. A count benchmark time is reached
// in one step; a duration grows N towards it, within the wall-clock bound.
std::int64_t FollowingIterations(const BenchTime& benchtime, std::int64_t n,
                                 Clock::duration elapsed, Clock::duration wall,
                                 double margin) {
  if (benchtime.is_count) return n < benchtime.count ? benchtime.count : 0;
  const std::chrono::nanoseconds bound = WallClockBound(benchtime.duration);
  if (elapsed >= benchtime.duration || n >= kMaxIterations || wall >= bound) {
    return 0;
  }
  return CapToWallClock(
      NextIterations(
          n, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed),
          benchtime.duration, margin),
      n, std::chrono::duration_cast<std::chrono::nanoseconds>(wall), bound);
}

// The contention margin of a call or a batch (LastCall, BenchState::Batch).
template <typename Figures>
double Margin(const Figures& figures) {
  using std::chrono::duration_cast;
  using std::chrono::nanoseconds;
  return ContentionMargin(
      {.wall = duration_cast<nanoseconds>(figures.wall),
       .elapsed = duration_cast<nanoseconds>(figures.elapsed),
       .cpu = figures.cpu,
       .involuntary_switches = figures.involuntary_switches,
       .run_delay = figures.run_delay});
}

// The note for a measurement that the wall-clock bound ended short of the
// benchmark time; `display_name` is what it names, `of` "call" or "batch".
void NoteWallClockBound(const BenchTime& benchtime, const LastCall& last,
                        std::string_view display_name, std::string_view of) {
  if (benchtime.is_count || last.elapsed >= benchtime.duration ||
      last.n >= kMaxIterations) {
    return;
  }
  WriteError("testing: " + std::string(display_name) +
             ": the timer was stopped for most of the wall time (it ran for " +
             FormatDuration(RoundedForNote(last.elapsed)) + " of the last " +
             std::string(of) + "'s " +
             FormatDuration(RoundedForNote(last.wall)) +
             "); N grows no further past the wall-clock bound of " +
             FormatDuration(WallClockBound(benchtime.duration)) + "\n");
}

// The calls after the probe, on a thread of their own, until the benchmark
// time or the wall-clock bound ends them.
LastCall MeasureRest(const Item& item, BenchState& state,
                     const BenchTime& benchtime, LastCall last) {
  RunOnOwnThread([&] {
    while (!Ended(state)) {
      const std::int64_t n = FollowingIterations(
          benchtime, last.n, last.elapsed, last.wall, Margin(last));
      if (n == 0) break;
      last = Call(item.routine, state, n);
    }
  });
  return last;
}

double NanosecondsPerOp(const LastCall& last) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(last.elapsed);
  return static_cast<double>(ns.count()) / static_cast<double>(last.n);
}

std::optional<double> CpuNanosecondsPerOp(const LastCall& last) {
  if (!last.cpu) return std::nullopt;
  return static_cast<double>(last.cpu->count()) / static_cast<double>(last.n);
}

// MB/s of the call, for a benchmark that set its bytes per iteration and
// whose timer measured something.
std::optional<double> MegabytesPerSecond(const LastCall& last) {
  const double seconds = std::chrono::duration<double>(last.elapsed).count();
  if (last.bytes <= 0 || seconds <= 0) return std::nullopt;
  return static_cast<double>(last.bytes) * static_cast<double>(last.n) /
         seconds / 1e6;
}

// A reported B/op or allocs/op as the whole number its column shows.
std::uint64_t WholePerOp(double value) {
  constexpr double kLargest = 1.8e19;  // below 2^64
  return value > 0 ? static_cast<std::uint64_t>(std::min(value, kLargest)) : 0;
}

// Puts the metrics the benchmark reported into `measurement`: ns/op and MB/s
// replace the measured figures, B/op and allocs/op the counted ones where the
// memory columns are shown; every other unit is returned, in byte order, to
// be shown after the built-in columns.
std::vector<CustomMetric> ApplyReportedMetrics(
    const BenchState::Metrics& reported, Measurement& measurement) {
  std::vector<CustomMetric> custom;
  for (const auto& [unit, value] : reported) {
    if (unit == "ns/op") {
      measurement.ns_per_op = value;
    } else if (unit == "cpu-ns/op") {
      measurement.cpu_ns_per_op = value;
    } else if (unit == "MB/s") {
      measurement.mb_per_s = value;
    } else if (unit == "B/op" && measurement.memory) {
      measurement.memory->bytes_per_op = WholePerOp(value);
    } else if (unit == "allocs/op" && measurement.memory) {
      measurement.memory->allocs_per_op = WholePerOp(value);
    } else {
      custom.push_back({unit, value});
    }
  }
  return custom;
}

class Runner final : public SubBenchmarkRunner {
 public:
  Runner(const BenchRunSettings& settings, Reporter& reporter,
         BenchProgress& progress)
      : settings_(settings), reporter_(reporter), progress_(progress) {}

  // Runs every measurement of `item`, or, when its probe runs children,
  // just that probe; returns whether none failed.
  bool Run(const Item& item) {
    WarnUnoptimised(item);
    reporter_.BenchmarkStarted({.name = item.name, .depth = item.Depth()});
    // The first probe is that of the first measurement, under its processor
    // count: what the routine sees of Procs() must not depend on what ran
    // before it in the process, nor on the machine.
    std::unique_ptr<BenchState> state;
    {
      const std::int64_t procs = settings_.procs.front();
      const auto start = Clock::now();
      const std::string display_name = DisplayName(item.name, procs);
      // A routine may have installed handlers of its own.
      InstallCrashHandlers();
      const RunningRoutine running(item.name, display_name, "benchmark", procs,
                                   item.Depth(), nullptr, item.file, item.line);
      LimitProcs(procs);
      progress_.Measuring(item.name, procs, 1, settings_.count);
      reporter_.MeasurementStarted(StartOf(item, procs));
      state = Probe(item, procs);
      if (state->IsParent()) return EndParent(item, procs, *state, start);
    }
    bool first = true;
    bool passed = true;
    for (std::int64_t procs : settings_.procs) {
      for (std::uint64_t round = 0; round < settings_.count; ++round) {
        const auto start = Clock::now();
        const std::string display_name = DisplayName(item.name, procs);
        InstallCrashHandlers();
        const RunningRoutine running(item.name, display_name, "benchmark",
                                     procs, item.Depth(), nullptr, item.file,
                                     item.line);
        LimitProcs(procs);
        progress_.Measuring(item.name, procs, round + 1, settings_.count);
        if (!first) {
          reporter_.MeasurementStarted(StartOf(item, procs));
          state = Probe(item, procs);
          if (state->IsParent()) return EndParent(item, procs, *state, start);
        }
        first = false;
        // Each measurement has a probe of its own, so one that failed or
        // skipped says nothing about the others: a benchmark may skip
        // where a processor count does not suit it.
        if (!Measure(item, procs, *state, start, display_name)) {
          passed = false;
        }
      }
    }
    return passed;
  }

  // One measurement of `item` under `procs`, for an interleaved run: its own
  // probe, and, when that probe ran children, just that; returns whether it
  // passed and sets `parent` when it was a parent.
  bool RunOnce(const Item& item, std::int64_t procs, std::uint64_t round,
               bool& parent) {
    WarnUnoptimised(item);
    reporter_.BenchmarkStarted({.name = item.name, .depth = item.Depth()});
    const auto start = Clock::now();
    const std::string display_name = DisplayName(item.name, procs);
    InstallCrashHandlers();
    const RunningRoutine running(item.name, display_name, "benchmark", procs,
                                 item.Depth());
    LimitProcs(procs);
    progress_.Measuring(item.name, procs, round, settings_.count);
    reporter_.MeasurementStarted(StartOf(item, procs));
    std::unique_ptr<BenchState> state = Probe(item, procs);
    if (state->IsParent()) {
      parent = true;
      return EndParent(item, procs, *state, start);
    }
    return Measure(item, procs, *state, start, display_name);
  }

  bool RunSubBenchmark(
      BenchState& parent, std::string_view name,
      std::unique_ptr<ChildRoutine<BenchContext>> routine) override {
    const std::string full_name = parent.NextChildName(name);
    if (!settings_.selection.Selects(parent.ChildLevels(full_name))) {
      return true;
    }
    return Run({.name = full_name,
                .routine = *routine,
                .parent = &parent,
                .build = parent.Build()});
  }

 private:
  // The probe of a measurement, on a thread of its own; its figures go to
  // probe_.
  std::unique_ptr<BenchState> Probe(const Item& item, std::int64_t procs) {
    auto state = std::make_unique<BenchState>(
        std::string(item.name), reporter_.LiveLog(), reporter_.WantsLogAtEnd(),
        procs, item.parent, *this);
    state->SetPlace(item.file, item.line);
    state->SetBuild(item.build);
    if (settings_.benchcounters) state->CountEvents();
    const BenchTime& benchtime = settings_.benchtime;
    state->PlanLoop(benchtime.is_count ? benchtime.count : 1,
                    [&benchtime](const BenchState::Batch& last) {
                      const std::int64_t next =
                          FollowingIterations(benchtime, last.n, last.elapsed,
                                              last.wall, Margin(last));
                      // As before each call: this batch does not pay for the
                      // last one's garbage.
                      if (next > 0) malloc_trim(0);
                      return next;
                    });
    LastCall figures;
    RunOnOwnThread([&] { figures = Call(item.routine, *state, 1); });
    // Set only now: a parent's children, measured inside its probe, have
    // probes of their own.
    probe_ = std::move(figures);
    return state;
  }

  // A parent is not measured: its one call ran its children, which
  // reported themselves.
  bool EndParent(const Item& item, std::int64_t procs, BenchState& state,
                 Clock::time_point start) {
    const Outcome outcome = state.Failed()    ? Outcome::kFail
                            : state.Skipped() ? Outcome::kSkip
                                              : Outcome::kPass;
    const std::string log = state.TakeLog();
    reporter_.MeasurementEnded({.name = item.name,
                                .procs = procs,
                                .outcome = outcome,
                                .elapsed = Clock::now() - start,
                                .log = log,
                                .depth = item.Depth()});
    return !state.Failed();
  }

  // Completes the measurement that `state`'s probe began and reports it;
  // returns false when the benchmark failed.
  bool Measure(const Item& item, std::int64_t procs, BenchState& state,
               Clock::time_point start, std::string_view display_name) {
    LastCall last = probe_;
    if (!Ended(state)) {
      reporter_.ProbePassed(StartOf(item, procs));
      // A routine that looped over its context was measured in that one
      // call.
      const bool looped = state.LastBatch().has_value();
      if (!looped) last = MeasureRest(item, state, settings_.benchtime, last);
      if (!Ended(state)) {
        NoteWallClockBound(settings_.benchtime, last, display_name,
                           looped ? "batch" : "call");
      }
    }
    if (Ended(state)) {
      const std::string log = state.TakeLog();
      reporter_.MeasurementEnded(
          {.name = item.name,
           .procs = procs,
           .outcome = state.Failed() ? Outcome::kFail : Outcome::kSkip,
           .elapsed = Clock::now() - start,
           .log = log,
           .depth = item.Depth()});
      return !state.Failed();
    }

    Measurement measurement{.name = item.name,
                            .procs = procs,
                            .n = last.n,
                            .ns_per_op = NanosecondsPerOp(last),
                            .cpu_ns_per_op = CpuNanosecondsPerOp(last),
                            .mb_per_s = MegabytesPerSecond(last),
                            .memory = std::nullopt,
                            .counters = std::nullopt,
                            .metrics = {}};
    if (WantsMemory(state)) {
      const auto n = static_cast<std::uint64_t>(last.n);
      measurement.memory =
          MemoryFigures{last.allocs.bytes / n, last.allocs.allocs / n};
    }
    if (last.events) {
      const auto n = static_cast<double>(last.n);
      measurement.counters =
          CounterFigures{static_cast<double>((*last.events)[0]) / n,
                         static_cast<double>((*last.events)[1]) / n,
                         static_cast<double>((*last.events)[2]) / n};
    }
    if (CpuProfile* profile = ActiveCpuProfile()) {
      profile->Keep(state.LastBatch() ? state.LastBatch()->profile_span
                                      : state.ProfileSpan());
    }
    const std::vector<CustomMetric> custom =
        ApplyReportedMetrics(last.metrics, measurement);
    measurement.metrics = custom;
    if (!state.Build().optimised) {
      measurement.unoptimised_with_assertions = state.Build().assertions;
    }
    reporter_.Measured(measurement);
    const std::string log = state.TakeLog();
    reporter_.MeasurementEnded({.name = item.name,
                                .procs = procs,
                                .outcome = Outcome::kPass,
                                .elapsed = Clock::now() - start,
                                .log = log,
                                .depth = item.Depth()});
    return true;
  }

  // Figures from code built without optimisation say little about the
  // optimised program, and nothing else in the report shows it: a
  // registered benchmark of such a unit is named once per run, before its
  // first measurement. Its sub-benchmarks are written in the same unit.
  void WarnUnoptimised(const Item& item) {
    if (item.parent != nullptr || item.build.optimised ||
        !unoptimised_warned_.insert(std::string(item.name)).second) {
      return;
    }
    WriteError("testing: warning: timings may be noisy: " +
               std::string(item.name) + " was compiled without optimisation" +
               (item.build.assertions ? ", with assertions on" : "") + "\n");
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
  BenchProgress& progress_;
  LastCall probe_;  // the figures of the probe that began the measurement
  bool memory_warning_printed_ = false;
  std::set<std::string, std::less<>> unoptimised_warned_;
};

// The measurements of the selected benchmarks, each benchmark's in turn or
// all interleaved.
bool Measure(std::vector<const Benchmark*>& selected,
             const BenchRunSettings& settings,
             const BenchRunSettings& effective, Reporter& reporter) {
  BenchProgress progress(settings.progress);
  Runner runner(effective, reporter, progress);
  bool passed = true;
  if (settings.interleave) {
    // Each measurement is one entry, so that a drift of the machine spreads
    // over all benchmarks instead of landing on one's repetitions.
    struct Entry {
      std::size_t benchmark;
      std::int64_t procs;
      std::uint64_t round = 0;  // of its benchmark and processor count
    };
    std::vector<Entry> order;
    for (std::size_t i = 0; i < selected.size(); ++i) {
      for (std::int64_t procs : settings.procs) {
        for (std::uint64_t round = 0; round < settings.count; ++round) {
          order.push_back({i, procs});
        }
      }
    }
    Shuffle(order, *settings.interleave);
    // Counted in the order they run, so that "repetition k" reads as the
    // k-th one seen.
    std::map<std::pair<std::size_t, std::int64_t>, std::uint64_t> seen;
    for (Entry& entry : order)
      entry.round = ++seen[{entry.benchmark, entry.procs}];
    std::vector<ChildRoutineOf<BenchContext, BenchmarkFunction>> routines;
    routines.reserve(selected.size());
    for (const Benchmark* benchmark : selected) {
      routines.emplace_back(benchmark->function);
    }
    // A parent's one call measures its children in full.
    std::vector<bool> parents(selected.size(), false);
    for (const Entry& entry : order) {
      if (parents[entry.benchmark]) continue;
      bool parent = false;
      const Benchmark& benchmark = *selected[entry.benchmark];
      if (!runner.RunOnce({.name = benchmark.name,
                           .routine = routines[entry.benchmark],
                           .build = benchmark.build},
                          entry.procs, entry.round, parent)) {
        passed = false;
      }
      if (parent) parents[entry.benchmark] = true;
    }
    return passed;
  }
  for (const Benchmark* benchmark : selected) {
    ChildRoutineOf<BenchContext, BenchmarkFunction> routine(
        benchmark->function);
    if (!runner.Run({.name = benchmark->name,
                     .routine = routine,
                     .file = benchmark->file,
                     .line = benchmark->line,
                     .build = benchmark->build}))
      passed = false;
  }
  return passed;
}

}  // namespace

BenchRunSettings PrepareBenchmarks(const BenchRunSettings& settings,
                                   int max_procs) {
  if (settings.warnings) {
    WriteError(NoiseWarnings(ReadNoiseConditions(StartupProcs(), max_procs)));
  }
  BenchRunSettings effective = settings;
  if (effective.benchcounters) {
    std::string error;
    if (HardwareCounters::Open(HardwareCounters::kBenchmarkEvents, error) ==
        nullptr) {
      effective.benchcounters = false;
      if (settings.warnings) {
        WriteError(
            "testing: warning: the hardware counters cannot be read (" + error +
            "); instructions/op, cycles/op and branch-misses/op are left "
            "out\n");
      }
    }
  }
  return effective;
}

bool RunBenchmarks(std::span<const Benchmark> benchmarks,
                   const BenchRunSettings& settings, Reporter& reporter) {
  std::vector<const Benchmark*> selected;
  std::vector<std::string_view> names;
  std::size_t position = 0;
  for (const Benchmark& benchmark : benchmarks) {
    if (settings.selection.SelectsEntry(benchmark.name,
                                        benchmark.labels.Names()) &&
        settings.shard.Holds(position++)) {
      selected.push_back(&benchmark);
      names.push_back(benchmark.name);
    }
  }
  if (selected.empty() || settings.count == 0) return true;
  if (settings.shuffle) Shuffle(selected, *settings.shuffle);

  const std::int64_t max_procs =
      *std::max_element(settings.procs.begin(), settings.procs.end());
  const BenchRunSettings effective = PrepareBenchmarks(settings, max_procs);
  reporter.BenchmarksSelected(
      {.names = names, .max_procs = max_procs, .cpu_time = settings.benchcpu});
  std::unique_ptr<CpuProfile> profile;
  if (!settings.cpuprofile.empty()) {
    std::string error;
    profile = CpuProfile::Start(settings.cpuprofile, error);
    if (profile == nullptr) {
      WriteError("testing: " + error + "\n");
      return false;
    }
  }
  SetActiveCpuProfile(profile.get());
  const bool passed = Measure(selected, settings, effective, reporter);
  SetActiveCpuProfile(nullptr);
  if (profile == nullptr) return passed;
  std::string error;
  bool empty = false;
  if (!profile->Finish(error, empty)) {
    WriteError("testing: " + error + "\n");
    return false;
  }
  if (empty) {
    WriteError(
        "testing: warning: -test.cpuprofile: no measurement ended, so no "
        "profile was written\n");
  }
  return passed;
}

}  // namespace harness::detail
