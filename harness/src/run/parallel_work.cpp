// The part of ParallelIterator::Next that takes a batch from the counter
// all threads share.
#include "parallel_work.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "harness/parallel.h"

namespace harness {

bool ParallelIterator::NextBatch() {
  // Relaxed: the counter only divides the iterations; what the threads do in
  // them is ordered by RunParallel's start and join.
  const std::int64_t first =
      work_.next.fetch_add(work_.batch, std::memory_order_relaxed);
  if (first >= work_.n) return false;
  left_ = std::min(work_.batch, work_.n - first) - 1;
  return true;
}

}  // namespace harness
