// BenchContext: what the harness hands a benchmark routine.
//
// A benchmark loops over its context, and the loop owns the timer:
//
//   void BenchmarkCopy(harness::BenchContext& b) {
//     std::vector<char> source(4096), target(4096);  // set-up, not measured
//     for (auto _ : b) {
//       std::memcpy(target.data(), source.data(), source.size());
//       harness::KeepMemory(target.data());  // the copy into target is kept
//     }
//   }
//
// The routine is called once per measurement. The timer starts as the loop
// does and stops as it ends, so set-up before it and teardown after it are
// not measured; inside the loop the harness grows the iteration count in
// batches timed one after another, and reports the last batch.
//
// The older form does the work N times, and the harness calls it several
// times with a growing N, reporting the last call:
//
//   void BenchmarkCopy(harness::BenchContext& b) {
//     std::vector<char> source(4096), target(4096);
//     b.ResetTimer();  // the set-up above is not measured
//     for (std::int64_t i = 0; i < b.N; ++i) {
//       std::memcpy(target.data(), source.data(), source.size());
//       harness::KeepMemory(target.data());
//     }
//   }
//
// A routine uses one form or the other.
//
// A benchmark may instead run sub-benchmarks, say one per input size, each
// measured and reported on its own (see Run).
#ifndef HARNESS_BENCH_CONTEXT_H_
#define HARNESS_BENCH_CONTEXT_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "harness/context.h"
#include "harness/light_utility.h"
#include "harness/parallel.h"
#include "harness/text.h"

namespace harness {

namespace detail {

class BenchState;

// RunParallel's body as the harness calls it on each thread: `call(body,
// iterator)`. Both are null for an empty body.
struct ParallelBody {
  void* body;
  void (*call)(void* body, ParallelIterator& iterator);
};

template <typename Body>
void CallParallelBody(void* body, ParallelIterator& iterator) {
  CallWith(*static_cast<Body*>(body), iterator);
}

}  // namespace detail

class BenchContext final : public Context {
 public:
  // Made by the harness for each call of the benchmark, `n` being the call's
  // iteration count; a suite never makes one.
  BenchContext(detail::BenchState& state, std::int64_t n);

  // The iteration count of this call: at least 1, fixed for the call. A
  // routine that loops over the context has no use for it.
  const std::int64_t N;

  // What the loop over the context hands out: nothing to use.
  class Iteration {
   public:
    // User-provided, so that an unused loop variable draws no warning.
    Iteration() {}
    ~Iteration() {}
  };
  class LoopEnd {};
  // The loop's position. The count left in the current batch is its own
  // member, so it stays in a register through the body's opaque calls.
  class LoopIterator {
   public:
    LoopIterator(BenchContext& b, std::int64_t left) : b_(&b), left_(left) {}
    Iteration operator*() const { return Iteration(); }
    LoopIterator& operator++() {
      --left_;
      return *this;
    }
    bool operator!=(LoopEnd) {
      return left_ > 0 || (left_ = b_->NextBatch()) > 0;
    }

   private:
    BenchContext* b_;
    std::int64_t left_;
  };

  // `for (auto _ : b) { ... }`: the loop that owns the timer (see the top of
  // this file). It runs in the routine's one call of the measurement, once:
  // begun again in that call, or in a call after the first (a routine that
  // ran b.N iterations in its first call), it runs no iteration and the
  // benchmark fails with a log entry saying why. StopTimer, StartTimer,
  // ReportAllocs, SetBytes and ReportMetric work inside and around it. With
  // a count benchtime (100x) the loop runs exactly that many iterations, in
  // one batch.
  LoopIterator begin();
  LoopEnd end() { return LoopEnd(); }

  // Sets the elapsed time and the allocation counts of this call to zero;
  // whether the timer runs is unchanged.
  void ResetTimer();
  // Stops the timer and the allocation counting, e.g. around per-iteration
  // set-up. Stopping a stopped timer does nothing.
  void StopTimer();
  // Starts them again. Starting a running timer does nothing.
  void StartTimer();
  // Adds the B/op and allocs/op columns to this benchmark's result, as
  // -test.benchmem does for all.
  void ReportAllocs();

  // The bytes one iteration processes; adds an MB/s column (10^6 bytes per
  // second of the last call) after ns/op. Zero or less takes it away again.
  void SetBytes(std::int64_t bytes);

  // Adds a "<value> <unit>" column to this call's result, formatted like
  // ns/op. Custom units follow the built-in columns in the byte order of
  // their names; reporting a unit again replaces its value. A unit that names
  // a built-in column (ns/op, cpu-ns/op, MB/s, B/op, allocs/op) replaces that
  // column's figure, and B/op and allocs/op, which are whole numbers, are
  // rounded down. A value of 0 is shown too. A unit that is empty or holds
  // white space fails the benchmark with a log entry at the call and is not
  // shown. `file` and `line` name the call, for the log entry.
  void ReportMetric(double value, Text unit,
                    const char* file = __builtin_FILE(),
                    int line = __builtin_LINE());

  // The threads RunParallel starts: `p` times the processor count being
  // applied. Values below 1 count as 1.
  void SetParallelism(int p);

  // Runs `body` on Procs() times SetParallelism's p threads at once (one per
  // processor by default, and never more threads than N), each with an
  // iterator that hands out this call's N
  // iterations (see parallel.h), and returns when all have returned. The
  // threads are started while the timer is stopped, so the time is what the
  // iterations take from the moment all threads are ready; ns/op is then the
  // call's wall time divided by N. Allocations and, with
  // -test.benchcounters, the hardware events of all threads count. Called
  // inside the loop over the context it runs nothing and ends the benchmark
  // failed, as FailNow does: RunParallel hands out the iterations itself. An
  // exception that escapes `body` on any thread fails the benchmark, and so
  // does a thread that cannot be started; FailNow, Fatal and Skip end only
  // the thread that calls them (see context.h). `body` is any callable that
  // takes a ParallelIterator& (what it returns is dropped), copied or moved
  // in, and the copy is called on every thread. An empty one (nullptr, a
  // null function pointer, an empty std::function) throws
  // std::bad_function_call on each thread.
  template <typename Body>
  requires detail::CallableCopy<Body, ParallelIterator&>
  void RunParallel(Body&& body) {
    std::decay_t<Body> copy(std::forward<Body>(body));
    if (detail::IsEmptyCallable(copy)) {
      RunParallelBody({nullptr, nullptr});
    } else {
      RunParallelBody({&copy, &detail::CallParallelBody<std::decay_t<Body>>});
    }
  }
  void RunParallel(std::nullptr_t) { RunParallelBody({nullptr, nullptr}); }

  // Runs `routine` (any callable taking a BenchContext&) as a sub-benchmark
  // named "<Name()>/<name>", the name made safe and unique as for
  // TestContext::Run, and measured as a benchmark of its own: its own probe
  // and growing N, -test.count times under each -test.cpu count, each
  // measurement with its own result line. A benchmark that calls Run is a
  // parent: it is called once, with N = 1, and has no result line of its
  // own. Returns whether the sub-benchmark passed; true when -test.bench or
  // -test.skip leaves it out. A failing sub-benchmark fails this one too.
  // Run belongs in that one call and on the benchmark's own thread: called
  // in a later call or from another thread it runs nothing, fails this
  // benchmark with a log entry saying why, and returns false.
  template <typename Routine>
  requires std::invocable<Routine&, BenchContext&>
  bool Run(Text name, Routine&& routine) {
    return RunChild(name, detail::MakeChildRoutine<BenchContext>(
                              std::forward<Routine>(routine)));
  }

 private:
  // Ends the loop's batch; returns the count of the next, or 0 at the end.
  std::int64_t NextBatch();
  void RunParallelBody(detail::ParallelBody body);
  // Takes ownership of `routine`.
  bool RunChild(Text name, detail::ChildRoutine<BenchContext>* routine);

  detail::BenchState& bench_state_;
};

}  // namespace harness

#endif  // HARNESS_BENCH_CONTEXT_H_
