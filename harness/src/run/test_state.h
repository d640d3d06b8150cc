// The state of one running test or subtest, behind its TestContext: the log
// and outcome shared with benchmarks, plus what the test holds until it ends
// (test_resources.h) and what subtests need, the runner that runs them and
// the count of those still running.
#ifndef HARNESS_SRC_TEST_STATE_H_
#define HARNESS_SRC_TEST_STATE_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "harness/test_context.h"
#include "run_state.h"
#include "test_resources.h"

namespace harness::detail {

class TestState;

// Runs the subtests that a test asks for; the test runner is one.
class SubtestRunner {
 public:
  // Runs `routine` as the child `name` of `parent` (see TestContext::Run)
  // and returns whether it passed.
  virtual bool RunSubtest(
      TestState& parent, std::string_view name,
      std::unique_ptr<ChildRoutine<TestContext>> routine) = 0;

 protected:
  ~SubtestRunner() = default;
};

class TestState : public RunState {
 public:
  // `procs` is the processor count the test runs under, which its subtests
  // share.
  TestState(std::string name, LogSink* live_log, bool keep_log,
            std::int64_t procs, const TestState* parent, SubtestRunner& runner)
      : RunState(std::move(name), live_log, keep_log, procs, parent),
        runner_(runner),
        resources_(Name()) {}

  SubtestRunner& Runner() const { return runner_; }
  TestResources& Resources() { return resources_; }

  // A subtest of this test starts or ends; any thread.
  void ChildStarted();
  void ChildEnded();
  // Waits until every subtest started so far has ended.
  void WaitForChildren();

 private:
  SubtestRunner& runner_;
  TestResources resources_;
  std::mutex children_mutex_;
  std::condition_variable child_ended_;
  int running_children_ = 0;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEST_STATE_H_
