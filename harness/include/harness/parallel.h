// ParallelIterator: how the threads of BenchContext::RunParallel share out a
// call's N iterations.
//
// Each thread calls Next() until it returns false; every call that returns
// true stands for one iteration. The threads take iterations in batches from
// one shared counter, so that a thread that runs faster takes more, and the
// true results of all threads together number exactly N:
//
//   void BenchmarkCounterIncrement(harness::BenchContext& b) {
//     std::atomic<std::int64_t> counter{0};
//     b.RunParallel([&](harness::ParallelIterator& it) {
//       while (it.Next()) counter.fetch_add(1, std::memory_order_relaxed);
//     });
//   }
#ifndef HARNESS_PARALLEL_H_
#define HARNESS_PARALLEL_H_

#include <cstdint>

namespace harness {

namespace detail {
// The iterations of one RunParallel call, shared by its threads.
struct ParallelWork;
}  // namespace detail

class ParallelIterator {
 public:
  // Made by RunParallel, one for each of its threads; a suite never makes one.
  explicit ParallelIterator(detail::ParallelWork& work) : work_(work) {}
  ParallelIterator(const ParallelIterator&) = delete;
  ParallelIterator& operator=(const ParallelIterator&) = delete;

  // Whether there is an iteration left for this thread; takes it if so. Once
  // false, false for good.
  bool Next() {
    if (left_ > 0) {
      --left_;
      return true;
    }
    return NextBatch();
  }

 private:
  // Takes the next batch from the shared counter, if there is one left, and
  // one iteration of it.
  bool NextBatch();

  detail::ParallelWork& work_;
  std::int64_t left_ = 0;
};

}  // namespace harness

#endif  // HARNESS_PARALLEL_H_
