// Parallel tests: they pause until their sequential siblings are done, then
// really run at the same time, never more at once than -test.parallel
// allows, and may not change the environment. The cases run with
// -test.parallel 2, whatever the machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "harness/harness.h"

namespace {

using namespace std::chrono_literals;

// Returns once `count` callers have arrived, or false after `bound`: a
// barrier that only passes when the callers run at the same time.
class Meeting {
 public:
  explicit Meeting(int count) : count_(count) {}

  bool Arrive(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    all_here_.notify_all();
    return all_here_.wait_for(lock, bound,
                              [this] { return arrived_ >= count_; });
  }

 private:
  const int count_;
  std::mutex mutex_;
  std::condition_variable all_here_;
  int arrived_ = 0;
};

Meeting pair(2);

// How many subtests of TestParallelLimit run at once, and the most seen.
std::atomic<int> running{0};
std::atomic<int> most{0};
std::mutex most_mutex;
std::condition_variable most_grew;

}  // namespace

HARNESS_TEST_CASE(TestParallelMeetsA) {
  t.Parallel();
  if (!pair.Arrive(30s)) t.Error("TestParallelMeetsB never ran alongside");
}

HARNESS_TEST_CASE(TestParallelMeetsB) {
  t.Parallel();
  if (!pair.Arrive(30s)) t.Error("TestParallelMeetsA never ran alongside");
}

// Six parallel subtests under -test.parallel 2. Each waits until two have
// run at once (or a generous bound passed), then gives a third a moment to
// join it, which only a broken limit allows.
HARNESS_TEST_CASE(TestParallelLimit) {
  for (int i = 0; i < 6; ++i) {
    t.Run("child", [](harness::TestContext& child) {
      child.Parallel();
      std::unique_lock lock(most_mutex);
      const int now = ++running;
      most = std::max(most.load(), now);
      most_grew.notify_all();
      most_grew.wait_for(lock, 30s, [] { return most.load() >= 2; });
      most_grew.wait_for(lock, 200ms, [] { return most.load() >= 3; });
      --running;
    });
  }
  t.Cleanup([&t] {
    HARNESS_EXPECT(t, most.load() == 2, "subtests at once at the most");
  });
}

HARNESS_TEST_CASE(TestParallelTop) {
  t.Parallel();
  t.Log("runs after TestSequentialAfter");
}

HARNESS_TEST_CASE(TestSequentialAfter) { t.Log("runs before TestParallelTop"); }

HARNESS_TEST_CASE(TestParallelSubtests) {
  t.Run("parallel", [](harness::TestContext& child) {
    child.Parallel();
    child.Log("after the parent's routine returned");
  });
  t.Run("sequential", [](harness::TestContext& child) {
    child.Log("while its parallel sibling waits");
  });
  t.Log("the parent's routine returns");
}

HARNESS_TEST_CASE(TestSetenvInParallel) {
  t.Parallel();
  t.Setenv("ORVANE_FEATURE_PARALLEL", "refused");
}

HARNESS_TEST_CASE(TestParallelAfterSetenv) {
  t.Setenv("ORVANE_FEATURE_PARALLEL", "set first");
  t.Parallel();
  t.Log("never logged");
}
