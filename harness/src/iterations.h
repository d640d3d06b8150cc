// How N grows from one call of a benchmark to the next when the benchmark
// time is a duration.
#ifndef HARNESS_SRC_ITERATIONS_H_
#define HARNESS_SRC_ITERATIONS_H_

#include <chrono>
#include <cstdint>

namespace harness::detail {

inline constexpr std::int64_t kMaxIterations = 1'000'000'000;

// The N for the next call after a call with `previous_n` iterations lasted
// `elapsed`, aiming at `goal`. Always greater than previous_n and never above
// kMaxIterations; the caller stops once previous_n reaches kMaxIterations or
// elapsed reaches goal.
std::int64_t NextIterations(std::int64_t previous_n,
                            std::chrono::nanoseconds elapsed,
                            std::chrono::nanoseconds goal);

}  // namespace harness::detail

#endif  // HARNESS_SRC_ITERATIONS_H_
