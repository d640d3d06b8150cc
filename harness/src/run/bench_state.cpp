#include "bench_state.h"

#include "alloc_counter.h"
#include "harness/bench_context.h"

namespace harness {

namespace detail {

void BenchState::StartTimer() {
  if (running_) return;
  running_ = true;
  AllocCounter::Start();
  start_ = Clock::now();
}

void BenchState::StopTimer() {
  if (!running_) return;
  elapsed_ += Clock::now() - start_;
  AllocCounter::Stop();
  allocs_ = AllocCounter::Read();
  running_ = false;
}

void BenchState::ResetTimer() {
  if (running_) start_ = Clock::now();
  elapsed_ = Clock::duration::zero();
  AllocCounter::Reset();
  allocs_ = AllocCounts{};
}

}  // namespace detail

BenchContext::BenchContext(detail::BenchState& state, std::int64_t n)
    : Context(state), N(n), bench_state_(state) {}

void BenchContext::ResetTimer() { bench_state_.ResetTimer(); }
void BenchContext::StopTimer() { bench_state_.StopTimer(); }
void BenchContext::StartTimer() { bench_state_.StartTimer(); }
void BenchContext::ReportAllocs() { bench_state_.RequestAllocReport(); }

}  // namespace harness
