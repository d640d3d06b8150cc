// How N grows from one call of a benchmark to the next when the benchmark
// time is a duration.
#ifndef HARNESS_SRC_ITERATIONS_H_
#define HARNESS_SRC_ITERATIONS_H_

#include <chrono>
#include <cstdint>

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
// previous_n reaches kMaxIterations or elapsed reaches goal.
std::int64_t NextIterations(std::int64_t previous_n,
                            std::chrono::nanoseconds elapsed,
                            std::chrono::nanoseconds goal);

}  // namespace harness::detail

#endif  // HARNESS_SRC_ITERATIONS_H_
