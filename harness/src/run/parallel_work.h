// The iterations of one RunParallel call, which its threads' iterators
// share out (see harness/parallel.h).
#ifndef HARNESS_SRC_PARALLEL_WORK_H_
#define HARNESS_SRC_PARALLEL_WORK_H_

#include <atomic>
#include <cstdint>

namespace harness::detail {

// The first `next` iterations have been handed out, in batches of `batch`,
// of `n` in all.
struct ParallelWork {
  std::atomic<std::int64_t> next{0};
  std::int64_t n = 0;
  std::int64_t batch = 1;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_PARALLEL_WORK_H_
