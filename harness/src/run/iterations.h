// How N grows from one call of a benchmark to the next when the benchmark
// time is a duration.
#ifndef HARNESS_SRC_ITERATIONS_H_
#define HARNESS_SRC_ITERATIONS_H_

#include <chrono>
#include <cstdint>
#include <optional>

namespace harness::detail {

inline constexpr std::int64_t kMaxIterations = 1'000'000'000;

// The N for the next call after a call with `previous_n` iterations lasted
// `elapsed`, aiming at `goal`: the N that the previous call's rate predicts to
// last 1.2 * goal, or, when that call lasted under goal / 20 and the
// prediction is below kMaxIterations, the N predicted to last goal / 10; at
// most 100 * previous_n when the previous call lasted under 1ms. An elapsed
// time below 1ns is taken as 1ns. Always greater than previous_n and never
// above kMaxIterations, for 1 <= previous_n < kMaxIterations; from
// kMaxIterations or more it returns kMaxIterations. The caller stops once
// previous_n reaches kMaxIterations or elapsed reaches goal. `margin` (at
// least 1, see ContentionMargin) stretches the aim of a last call to
// 1.2 * margin * goal; the scouting aim stays.
std::int64_t NextIterations(std::int64_t previous_n,
                            std::chrono::nanoseconds elapsed,
                            std::chrono::nanoseconds goal, double margin = 1);

// What one call or batch shows of the processor's share it got.
struct CallShare {
  std::chrono::nanoseconds wall{};              // by the wall clock
  std::chrono::nanoseconds elapsed{};           // on the timer
  std::optional<std::chrono::nanoseconds> cpu;  // the process's CPU time
  std::int64_t involuntary_switches = 0;        // of the process
  // The time the calling thread waited for a processor, where known.
  std::optional<std::chrono::nanoseconds> run_delay;
};

// How much further a last call aims when the call that predicts it shared
// the processor with other work: a rate measured while the thread was made
// to wait need not hold for the next call, and one that falls short costs a
// whole extra call. Where the run delay is known and the wall time is
// positive, the call's wall time over the part of it the thread was not kept
// waiting, wall / (wall - run_delay), from 1 to 3. Otherwise, when the call
// was switched out against its will (`involuntary_switches` > 0), its time
// on the timer over the CPU time the process spent in it, `elapsed` / `cpu`,
// from 1 to 1.5; else, or when the CPU time is unknown or zero, 1.
double ContentionMargin(const CallShare& call);

// How long a call may last by the wall clock, for a duration benchmark time
// `goal`: five times the goal. The timer may be stopped for most of each
// iteration, and then N grows on measured time alone, towards calls that last
// many times the goal; no call follows one that lasted this long.
std::chrono::nanoseconds WallClockBound(std::chrono::nanoseconds goal);

// The largest N for the call after one with `previous_n` iterations that
// lasted `wall` by the wall clock, so that it is predicted to end at most 20%
// beyond `bound`, the first call past it being the last: `next_n` itself
// when that fits, else the prediction, but never less than previous_n + 1. A
// wall time below 1ns is taken as 1ns.
std::int64_t CapToWallClock(std::int64_t next_n, std::int64_t previous_n,
                            std::chrono::nanoseconds wall,
                            std::chrono::nanoseconds bound);

}  // namespace harness::detail

#endif  // HARNESS_SRC_ITERATIONS_H_
