// Tests that run in parallel (TestContext::Parallel).
//
// A test that calls Parallel pauses until the sequential part of its level
// is over: for registered tests, until every registered test has started and
// the sequential ones have ended; for subtests, until their parent's routine
// has returned. Then the paused tests of the level run at once, at most
// -test.parallel of them across the whole run, each holding one of the
// ParallelSlots while its routine runs.
#ifndef HARNESS_SRC_RUN_PARALLEL_GROUP_H_
#define HARNESS_SRC_RUN_PARALLEL_GROUP_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "thread_pool.h"

namespace harness::detail {

// How many parallel tests may run at once, across the run.
class ParallelSlots {
 public:
  // `limit` at least 1; changed only while no parallel test runs.
  void SetLimit(std::int64_t limit);
  void Acquire();
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::int64_t limit_ = 1;
  std::int64_t used_ = 0;
};

// A routine paused on its fiber, which its group continues.
class PausedRoutine {
 public:
  virtual ~PausedRoutine() = default;
  // Continues the routine on the calling thread until it ends.
  virtual void Continue() = 0;
};

// The paused tests of one level.
class ParallelGroup {
 public:
  ParallelGroup() = default;
  ParallelGroup(const ParallelGroup&) = delete;
  ParallelGroup& operator=(const ParallelGroup&) = delete;
  ~ParallelGroup() { JoinAll(); }

  // Takes a routine that paused, which continues on a thread of `pool` once
  // the level is released: at once when it already is.
  void Adopt(std::unique_ptr<PausedRoutine> routine, ThreadPool& pool);
  // Releases the level and waits until every routine adopted, before or
  // meanwhile, has ended.
  void JoinAll();
  // After JoinAll, holds the routines adopted from now on until the next
  // JoinAll, as before the first: for a level that runs again (a section,
  // the next run of a test's body).
  void Hold();

  // A parallel test of the level failed; any thread.
  void MarkFailed() { failed_.store(true); }
  bool Failed() const { return failed_.load(); }

 private:
  // Under the lock.
  void ContinueOnPool(PausedRoutine* routine, ThreadPool& pool);

  std::mutex mutex_;
  std::condition_variable ended_;
  bool released_ = false;
  std::vector<std::pair<std::unique_ptr<PausedRoutine>, ThreadPool*>> paused_;
  int running_ = 0;  // continued and not ended yet
  std::atomic<bool> failed_{false};
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_PARALLEL_GROUP_H_
