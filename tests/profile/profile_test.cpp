// Each part of a call spins in Spin<part>, a function of its own that no
// optimiser merges with another (each keeps its own constant), so that the
// profile's functions tell which parts were sampled. Only the timed spans of
// the calls and batches that end a measurement may be: the iterations of
// BenchmarkProfiled's last call (Spin<kTimed>) and of BenchmarkProfiledLoop's
// last batch (Spin<kLoopTimed>).
#include <cstdint>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/profile");

namespace {

enum Part {
  kSetUp = 1,     // before the timer is reset
  kProbe,         // timed, in the call with N = 1 only
  kStopped,       // while the timer is stopped
  kTimed,         // the measured iterations
  kTearDown,      // after the timer stopped at the end
  kLoopSetUp,     // before the loop over the context
  kLoopFirst,     // the loop's first iteration, which its first batch holds
  kLoopTimed,     // the loop's other iterations
  kLoopTearDown,  // after the loop
};

// Runs `rounds` rounds of arithmetic that the optimiser must keep.
template <Part kPart>
[[gnu::noinline]] void Spin(std::int64_t rounds) {
  std::uint64_t sum = kPart;
  for (std::int64_t i = 0; i < rounds; ++i) {
    harness::Keep(sum += kPart * 7919u + static_cast<std::uint64_t>(i));
  }
}

// About 20 ms, 10 us and 5 ms of one processor's time, more where the build is
// slower: only their proportion matters.
constexpr std::int64_t kPartRounds = 20'000'000;
constexpr std::int64_t kIterationRounds = 10'000;
// The loop's first iteration: short enough beside the benchmark time of the
// case that its batch never ends the measurement, even on a slow build.
constexpr std::int64_t kFirstRounds = 5'000'000;

}  // namespace

HARNESS_BENCHMARK_CASE(BenchmarkProfiled) {
  Spin<kSetUp>(kPartRounds);
  b.ResetTimer();
  if (b.N == 1) Spin<kProbe>(kPartRounds);
  b.StopTimer();
  Spin<kStopped>(kPartRounds);
  b.StartTimer();
  for (std::int64_t i = 0; i < b.N; ++i) Spin<kTimed>(kIterationRounds);
  b.StopTimer();
  Spin<kTearDown>(kPartRounds);
}

HARNESS_BENCHMARK_CASE(BenchmarkProfiledLoop) {
  Spin<kLoopSetUp>(kPartRounds);
  bool first = true;
  for (auto _ : b) {
    if (first) {
      Spin<kLoopFirst>(kFirstRounds);
      first = false;
    } else {
      Spin<kLoopTimed>(kIterationRounds);
    }
  }
  Spin<kLoopTearDown>(kPartRounds);
}
