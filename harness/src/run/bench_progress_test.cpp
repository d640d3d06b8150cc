/*
 * Checks the exact wording of ProgressText against a table of cases, with no thread or terminal
 * involved.
 */
#include "bench_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace harness::detail {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressTextTest, NamesTheMeasurementItsRepetitionAndTheTime) {
  // The cases sit on the edges: one processor takes the singular, 12999 ms is cut to 12s rather
  // than rounded, 59 s and 60 s straddle the switch to minutes.
  const struct {
    std::int64_t procs;
    std::uint64_t k, n;
    std::chrono::nanoseconds elapsed;
    const char* text;
  } kCases[] = {
      {1, 1, 1, seconds(3), "BenchmarkX, 1 processor: repetition 1 of 1, 3s"},
      {4, 2, 10, milliseconds(12999),
       "BenchmarkX, 4 processors: repetition 2 of 10, 12s"},
      {2, 7, 7, seconds(59),
       "BenchmarkX, 2 processors: repetition 7 of 7, 59s"},
      {2, 7, 7, seconds(60),
       "BenchmarkX, 2 processors: repetition 7 of 7, 1m00s"},
      {16, 3, 20, seconds(3725),
       "BenchmarkX, 16 processors: repetition 3 of 20, 62m05s"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ProgressText("BenchmarkX", c.procs, c.k, c.n, c.elapsed), c.text);
  }
}

}  // namespace
}  // namespace harness::detail
