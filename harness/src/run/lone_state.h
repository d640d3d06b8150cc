// Test and benchmark states for unit tests that call a routine's code
// directly, without a runner. Such a routine runs no subtests, sections or
// sub-benchmarks, nor in parallel: asking for any fails the unit test.
#ifndef HARNESS_SRC_LONE_STATE_H_
#define HARNESS_SRC_LONE_STATE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bench_state.h"
#include "test_state.h"

namespace harness::detail {

class LoneTestState final : private SubtestRunner, public TestState {
 public:
  // `live_log` and `keep_log` as for RunState; the state is bound to the
  // calling thread.
  explicit LoneTestState(std::string name, LogSink* live_log = nullptr,
                         bool keep_log = true)
      : TestState(std::move(name), live_log, keep_log, /*procs=*/1,
                  /*parent=*/nullptr, *this) {
    BindToCurrentThread();
  }

 private:
  bool RunSubtest(TestState&, std::string_view,
                  std::unique_ptr<ChildRoutine<TestContext>>) override {
    ADD_FAILURE() << "a lone test state runs no subtests";
    return false;
  }
  void Parallel(TestState&) override {
    ADD_FAILURE() << "a lone test state runs nothing in parallel";
  }
  bool Selects(const TestState&, std::string_view) override {
    ADD_FAILURE() << "a lone test state runs no sections";
    return false;
  }
  bool Stopping() override { return false; }
  void SectionFailed() override {}
  void JoinSubtests(TestState&) override {}
};

class LoneBenchState final : private SubBenchmarkRunner, public BenchState {
 public:
  // As LoneTestState; not bound to a thread.
  explicit LoneBenchState(std::string name, LogSink* live_log = nullptr,
                          bool keep_log = true)
      : BenchState(std::move(name), live_log, keep_log, /*procs=*/1,
                   /*parent=*/nullptr, *this) {}

 private:
  bool RunSubBenchmark(BenchState&, std::string_view,
                       std::unique_ptr<ChildRoutine<BenchContext>>) override {
    ADD_FAILURE() << "a lone benchmark state runs no sub-benchmarks";
    return false;
  }
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_LONE_STATE_H_
