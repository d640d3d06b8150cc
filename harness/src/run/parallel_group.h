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
#include <mutex>
#include <thread>
#include <vector>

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

// The paused tests of one level, and the threads they run on.
class ParallelGroup {
 public:
  ParallelGroup() = default;
  ParallelGroup(const ParallelGroup&) = delete;
  ParallelGroup& operator=(const ParallelGroup&) = delete;
  ~ParallelGroup() { JoinAll(); }

  // A paused test waits here until the level releases it.
  void WaitForRelease();
  // Releases the tests paused so far and any that pause later.
  void Release();

  // Takes over the thread of a test that paused; JoinAll waits for it.
  void Adopt(std::thread thread);
  // Releases the level and waits for every adopted thread to end.
  void JoinAll();

  // A parallel test of the level failed; any thread.
  void MarkFailed() { failed_.store(true); }
  bool Failed() const { return failed_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::vector<std::thread> threads_;
  std::atomic<bool> failed_{false};
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_PARALLEL_GROUP_H_
