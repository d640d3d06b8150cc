/*
 * Keeps the clocks, counters and batch sizes of a benchmark while its routine runs, and carries
 * the calls a routine makes on its context through to that state. Timer stretches add up until a
 * reset, and the totals are brought up to date when the timer stops, so figures are read after a
 * stop. A loop over the context goes through BeginLoop once and then NextBatch, which closes one
 * batch, asks the planned function for the next size and opens it through StartBatch. Parallel
 * bodies and sub-benchmarks both stop the parent's timer around work that must not be counted, and
 * restart it only if it was running.
 */
#include "bench_state.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "alloc_counter.h"
#include "cpu_profile.h"
#include "harness/bench_context.h"
#include "quote.h"
#include "routine_call.h"
#include "run_delay.h"

namespace harness {

namespace detail {

namespace {

// The CPU time of all the process's threads, or nullopt where the clock
// cannot be read.
std::optional<std::chrono::nanoseconds> ProcessCpuTime() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return std::nullopt;
  return std::chrono::seconds(now.tv_sec) +
         std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

std::int64_t InvoluntarySwitches() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_nivcsw;
}

// The counters are read just outside the clock readings, so that the timed
// span holds as little of the counting as possible and the counted span as
// little of the timing.
void BenchState::NewProfileSpan() {
  // Shared by all states, so no two measurements draw the same number. The first drawn is 1, which
  // leaves 0, the field's initial value, to mean that none has been drawn.
  static std::atomic<std::uint64_t> spans{0};
  profile_span_ = ++spans;
}

void BenchState::StartTimer() {
  // A second start must not move start_ forward, since the time since the first start would be
  // lost.
  if (running_) return;
  running_ = true;
  // Before the clocks are read, so that switching perf on is not timed.
  if (CpuProfile* profile = ActiveCpuProfile()) profile->Enable(profile_span_);
  AllocCounter::Start();
  if (counters_ != nullptr) counters_->Start();
  const std::optional<std::chrono::nanoseconds> cpu = ProcessCpuTime();
  if (cpu) cpu_start_ = *cpu;
  // One failed reading turns the CPU figure off for the rest of the measurement: nothing sets
  // cpu_clock_ back to true, and CpuElapsed then returns nullopt rather than a sum with a gap in
  // it.
  cpu_clock_ = cpu_clock_ && cpu.has_value();
  start_ = Clock::now();
}

void BenchState::StopTimer() {
  if (!running_) return;
  // The mirror of StartTimer: the clock started last is read first, so the work of stopping the
  // counters stays out of the time.
  elapsed_ += Clock::now() - start_;
  if (const std::optional<std::chrono::nanoseconds> cpu = ProcessCpuTime()) {
    // This sums over threads, so it can exceed the wall time: eight threads busy for one second
    // add about eight seconds.
    cpu_elapsed_ += *cpu - cpu_start_;
  } else {
    cpu_clock_ = false;
  }
  if (counters_ != nullptr) counters_->Stop();
  AllocCounter::Stop();
  allocs_ = AllocCounter::Read();
  running_ = false;
  if (CpuProfile* profile = ActiveCpuProfile()) profile->Disable();
}

void BenchState::ResetTimer() {
  if (CpuProfile* profile = ActiveCpuProfile(); profile && running_) {
    profile->DropSoFar();
  }
  ResetFigures();
}

void BenchState::ResetFigures() {
  if (counters_ != nullptr) counters_->Reset();
  // A running timer has an open stretch that began before the reset. Moving its start to now drops
  // that part; zeroing elapsed_ alone would let the next StopTimer add it back.
  if (running_) {
    if (const std::optional<std::chrono::nanoseconds> cpu = ProcessCpuTime()) {
      cpu_start_ = *cpu;
    }
    start_ = Clock::now();
  }
  elapsed_ = Clock::duration::zero();
  cpu_elapsed_ = std::chrono::nanoseconds::zero();
  AllocCounter::Reset();
  allocs_ = AllocCounts{};
}

void BenchState::BeginCall(HardwareCounters* counters) {
  counters_ = counters;
  // Only these per-call figures are cleared. The byte count and the request for an allocation
  // report stay as an earlier call left them.
  metrics_.clear();
  parallelism_ = 1;
}

std::optional<HardwareCounters::Counts> BenchState::Events() const {
  if (counters_ == nullptr) return std::nullopt;
  return counters_->Totals();
}

void BenchState::ReportMetric(std::string_view unit, double value) {
  const auto found = metrics_.find(unit);
  if (found != metrics_.end()) {
    // The last value reported for a unit in a call wins.
    found->second = value;
  } else {
    metrics_.emplace(std::string(unit), value);
  }
}

bool ValidMetricUnit(std::string_view unit) {
  return !unit.empty() &&
         std::none_of(unit.begin(), unit.end(), [](unsigned char c) {
           // The range takes in tab, line feed, vertical tab, form feed and carriage return. Bytes
           // above 127 pass, so a unit may hold UTF-8 such as a micro sign.
           return c == ' ' || (c >= '\t' && c <= '\r');
         });
}

std::int64_t ParallelBatch(std::int64_t n, std::int64_t threads) {
  constexpr std::int64_t kTakesPerThread = 100;
  constexpr std::int64_t kMaxBatch = 10'000;
  const std::int64_t batch =
      n / std::max<std::int64_t>(threads, 1) / kTakesPerThread;
  // With 8 threads, 1,000,000 iterations give 1,000,000 / 8 / 100 = 1,250 a batch; 500 give 0,
  // raised to 1; 100,000,000 give 125,000, cut to 10,000.
  return std::clamp<std::int64_t>(batch, 1, kMaxBatch);
}

std::int64_t ParallelThreads(std::int64_t procs, int parallelism,
                             std::int64_t n) {
  const std::int64_t p = std::max(parallelism, 1);
  if (procs < 1) procs = 1;
  // Comparing with the quotient avoids a product that could overflow. With 8 processors and
  // parallelism 4, n = 100 gives 8 <= 25 and so 32 threads, while n = 10 gives 8 > 2 and so 10.
  return procs > n / p ? n : procs * p;
}

void RunParallel(BenchState& state, std::int64_t n, std::int64_t threads,
                 const std::function<void(ParallelIterator&)>& body) {
  ParallelWork work;
  work.n = n;
  work.batch = ParallelBatch(n, threads);
  const bool timed = state.TimerRunning();
  state.StopTimer();
  // One place for each worker and one for the calling thread, so no worker takes an iteration
  // before the caller arrives too.
  std::latch ready(threads + 1);
  std::vector<std::thread> workers;
  std::string not_started;
  for (std::int64_t i = 0; i < threads; ++i) {
    try {
      // The workers use this function's locals by reference, which holds because all of them are
      // joined before it returns.
      workers.emplace_back([&] {
        AltSignalStack alt_stack;
        ready.arrive_and_wait();
        ParallelIterator iterator(work);
        try {
          body(iterator);
        } catch (abi::__forced_unwind&) {
          throw;  // FailNow from this thread ending it: it must go on
        } catch (...) {
          state.MarkFailed();
          state.AddHarnessLog(
              DescribeEscapedException(std::current_exception()));
        }
      });
    } catch (const std::system_error& error) {
      // The threads that did start run the iterations all the same; the
      // ones that could not are counted off so that the start goes ahead.
      not_started = "RunParallel: could not start thread " +
                    std::to_string(i + 1) + " of " + std::to_string(threads) +
                    ": " + error.what() + "\n";
      // If the sixth of 8 threads fails, i is 5: 5 workers, these 3 counts and the caller make up
      // the 9 the latch waits for. Without them every waiting thread would hang.
      ready.count_down(threads - i);
      break;
    }
  }
  // Started before the caller arrives at the latch, so that no iteration can run untimed. On
  // return the timer is as the caller had it.
  if (timed) state.StartTimer();
  ready.arrive_and_wait();
  for (std::thread& worker : workers) worker.join();
  if (!not_started.empty()) {
    state.MarkFailed();
    state.AddHarnessLog(not_started);
  }
}

void BenchState::StartBatch(std::int64_t n) {
  batch_n_ = n;
  batch_switches_ = InvoluntarySwitches();
  batch_delay_ = ThreadRunDelay();
  // The batch's samples are its own: the timer may have run since the call
  // began (set-up before the loop) or through the previous batch.
  NewProfileSpan();
  if (CpuProfile* profile = ActiveCpuProfile()) {
    profile->Begin(profile_span_);
    // When the routine left its timer running before the loop, the StartTimer below returns at
    // once, so the profile has to be moved to the new span here.
    if (running_) profile->Enable(profile_span_);
  }
  ResetFigures();
  // Wall time runs on while the routine has its timer stopped, so it is kept apart from the
  // elapsed time.
  batch_start_ = Clock::now();
  StartTimer();
}

std::int64_t BenchState::BeginLoop() {
  const char* problem = nullptr;
  if (loop_begun_) {
    problem = "began a second time in one call";
  } else if (calls_ != 1) {
    problem =
        "began in a call after the first, whose N iterations the "
        "routine had run itself";
  } else if (!OnOwnThread()) {
    problem = "began on another thread than the benchmark's own";
  }
  // Set even when the loop is refused, so a later attempt is refused as well.
  loop_begun_ = true;
  if (problem != nullptr) {
    MarkFailed();
    AddLog(std::string("the loop over the benchmark's context ") + problem +
               ": a benchmark either loops over its context once, in its one "
               "call per measurement, or runs b.N iterations in each call, "
               "not both. The loop ran no iteration and the benchmark was "
               "marked failed\n",
           nullptr, 0);
    return 0;
  }
  in_loop_ = true;
  StartBatch(first_batch_);
  return batch_n_;
}

std::int64_t BenchState::NextBatch() {
  if (!in_loop_) return 0;
  // Comes first because it brings elapsed_, the CPU time and allocs_ up to date for the batch
  // recorded below.
  StopTimer();
  const std::optional<std::chrono::nanoseconds> delay = ThreadRunDelay();
  last_batch_ = Batch{
      .n = batch_n_,
      .elapsed = elapsed_,
      .cpu = CpuElapsed(),
      .allocs = allocs_,
      .wall = Clock::now() - batch_start_,
      .events = Events(),
      .involuntary_switches = InvoluntarySwitches() - batch_switches_,
      .run_delay = delay && batch_delay_ ? std::optional(*delay - *batch_delay_)
                                         : std::nullopt,
      .profile_span = profile_span_};
  // A failed or skipped benchmark gets no further batch. Without a plan the loop ends after its
  // first batch, which is one iteration by default.
  const std::int64_t next =
      Failed() || Skipped() || !next_batch_ ? 0 : next_batch_(*last_batch_);
  if (next <= 0) {
    in_loop_ = false;
    // What the routine does after the loop, should it start the timer again, must not be counted
    // among the last batch's samples.
    NewProfileSpan();
    return 0;
  }
  StartBatch(next);
  return next;
}

bool BenchState::RunChild(std::string_view name,
                          std::unique_ptr<ChildRoutine<BenchContext>> routine) {
  const char* problem = nullptr;
  if (!OnOwnThread()) {
    // benchmark_lock_ is null outside a call, and there would then be no lock to hand over.
    problem = "from another thread than the benchmark's own";
  } else if (calls_ != 1 || benchmark_lock_ == nullptr) {
    problem = "in a call after the first";
  }
  if (problem != nullptr) {
    MarkFailed();
    AddHarnessLog(
        std::string("Run was called ") + problem +
        "; a benchmark runs its sub-benchmarks in its first call, on "
        "its own thread. Nothing was run and the benchmark was marked "
        "failed\n");
    return false;
  }
  is_parent_ = true;
  const bool timing = running_;
  StopTimer();
  // The child's calls take this same lock, so keeping it here would leave them waiting for a
  // parent that waits for them. It is taken back before the timer restarts, which keeps that wait
  // out of the parent's time.
  benchmark_lock_->unlock();
  const bool passed = runner_.RunSubBenchmark(*this, name, std::move(routine));
  benchmark_lock_->lock();
  if (timing) StartTimer();
  if (!passed) MarkFailed();
  return passed;
}

}  // namespace detail

BenchContext::BenchContext(detail::BenchState& state, std::int64_t n)
    : Context(state.Link()), N(n), bench_state_(state) {}

void BenchContext::ResetTimer() { bench_state_.ResetTimer(); }
void BenchContext::StopTimer() { bench_state_.StopTimer(); }
void BenchContext::StartTimer() { bench_state_.StartTimer(); }
void BenchContext::ReportAllocs() { bench_state_.RequestAllocReport(); }
void BenchContext::SetBytes(std::int64_t bytes) {
  bench_state_.SetBytes(bytes);
}
void BenchContext::SetParallelism(int p) { bench_state_.SetParallelism(p); }

void BenchContext::ReportMetric(double value, Text unit_text, const char* file,
                                int line) {
  const std::string_view unit = unit_text;
  if (!detail::ValidMetricUnit(unit)) {
    Error(detail::Located("ReportMetric: invalid unit " + detail::Quote(unit) +
                              ": a unit must be non-empty and hold no white "
                              "space",
                          file, line));
    // The bad metric is dropped, but the routine goes on.
    return;
  }
  bench_state_.ReportMetric(unit, value);
}

BenchContext::LoopIterator BenchContext::begin() {
  return LoopIterator(*this, bench_state_.BeginLoop());
}

std::int64_t BenchContext::NextBatch() { return bench_state_.NextBatch(); }

void BenchContext::RunParallelBody(detail::ParallelBody body) {
  if (bench_state_.InLoop()) {
    bench_state_.MarkFailed();
    bench_state_.AddLog(
        "RunParallel was called inside the loop over the benchmark's "
        "context; it hands out the iterations itself, so it is called "
        "instead of the loop. Nothing was run and the benchmark ended\n",
        nullptr, 0);
    // Ends the routine here; going on would share out N iterations inside a batch that is already
    // counting its own.
    FailNow();
  }
  detail::RunParallel(
      bench_state_, N,
      detail::ParallelThreads(Procs(), bench_state_.Parallelism(), N),
      [body](ParallelIterator& iterator) {
        // Thrown on the worker, where RunParallel catches it and records it as a failure of the
        // benchmark.
        if (body.call == nullptr) throw std::bad_function_call();
        body.call(body.body, iterator);
      });
}

bool BenchContext::RunChild(Text name,
                            detail::ChildRoutine<BenchContext>* routine) {
  // Takes ownership before anything else, so the routine is freed even when the state refuses to
  // run it.
  std::unique_ptr<detail::ChildRoutine<BenchContext>> owned(routine);
  return bench_state_.RunChild(std::string_view(name), std::move(owned));
}

}  // namespace harness
