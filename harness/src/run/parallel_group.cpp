/*
 * Blocks paused tests on two conditions, a free slot across the run and the release of their
 * level, each guarded by its own mutex, and joins the threads of a level at its end.
 */
#include "parallel_group.h"

#include <utility>

namespace harness::detail {

void ParallelSlots::SetLimit(std::int64_t limit) {
  std::lock_guard lock(mutex_);
  // A limit below 1 would leave Acquire waiting forever.
  limit_ = limit < 1 ? 1 : limit;
}

void ParallelSlots::Acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return used_ < limit_; });
  ++used_;
}

void ParallelSlots::Release() {
  std::lock_guard lock(mutex_);
  --used_;
  freed_.notify_one();
}

void ParallelGroup::WaitForRelease() {
  std::unique_lock lock(mutex_);
  released_cv_.wait(lock, [this] { return released_; });
}

void ParallelGroup::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  released_cv_.notify_all();
}

void ParallelGroup::Adopt(std::thread thread) {
  std::lock_guard lock(mutex_);
  threads_.push_back(std::move(thread));
}

void ParallelGroup::JoinAll() {
  Release();
  // A thread that ends may have started and adopted another meanwhile.
  for (;;) {
    // Joined without the lock, because a thread still running may need it to call Adopt; the next
    // round then finds what it added.
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) thread.join();
  }
}

}  // namespace harness::detail
