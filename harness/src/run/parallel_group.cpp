/*
 * Limits how many parallel tests run at once and holds a level's paused routines until JoinAll
 * releases them to their pools and waits for the running count to reach zero.
 */
#include "parallel_group.h"

#include <utility>

namespace harness::detail {

void ParallelSlots::SetLimit(std::int64_t limit) {
  std::lock_guard lock(mutex_);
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

void ParallelGroup::Adopt(std::unique_ptr<PausedRoutine> routine,
                          ThreadPool& pool) {
  std::lock_guard lock(mutex_);
  if (released_) {
    ContinueOnPool(routine.release(), pool);
  } else {
    paused_.emplace_back(std::move(routine), &pool);
  }
}

void ParallelGroup::JoinAll() {
  std::unique_lock lock(mutex_);
  released_ = true;
  for (auto& [routine, pool] : paused_)
    ContinueOnPool(routine.release(), *pool);
  paused_.clear();
  // The wait gives up the lock, so routines can end, and more be adopted, meanwhile.
  ended_.wait(lock, [this] { return running_ == 0; });
}

void ParallelGroup::Hold() {
  std::lock_guard lock(mutex_);
  released_ = false;
}

void ParallelGroup::ContinueOnPool(PausedRoutine* routine, ThreadPool& pool) {
  // Counted before the pool gets it, so the joiner cannot see zero while a routine is still
  // queued.
  ++running_;
  pool.Run([this, routine] {
    routine->Continue();
    delete routine;
    // Notified under the lock: once the joiner sees none running, the group
    // may be gone.
    std::lock_guard lock(mutex_);
    --running_;
    ended_.notify_all();
  });
}

}  // namespace harness::detail
