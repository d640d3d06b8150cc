// The state of one running test, subtest or section, behind its
// TestContext: the log and outcome shared with benchmarks, plus what the
// test holds until it ends (test_resources.h), what subtests need, the
// runner that runs them and the count of those still running, and the
// sections of its body (sections.h).
#ifndef HARNESS_SRC_TEST_STATE_H_
#define HARNESS_SRC_TEST_STATE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "event_sink.h"
#include "harness/test_context.h"
#include "parallel_group.h"
#include "run_state.h"
#include "running_routines.h"
#include "test_resources.h"

namespace harness::detail {

class SectionTree;
class TestState;

// Runs the subtests that a test asks for; the test runner is one.
class SubtestRunner {
 public:
  // Runs `routine` as the child `name` of `parent` (see TestContext::Run)
  // and returns whether it passed.
  virtual bool RunSubtest(
      TestState& parent, std::string_view name,
      std::unique_ptr<ChildRoutine<TestContext>> routine) = 0;

  // Pauses `test` until it may run in parallel (see TestContext::Parallel).
  virtual void Parallel(TestState& test) = 0;

  // Whether -test.run and -test.skip take the child of `parent` whose full
  // name NextChildName gave.
  virtual bool Selects(const TestState& parent,
                       std::string_view child_name) = 0;
  // Whether -test.failfast keeps what has not started yet from starting.
  virtual bool Stopping() = 0;
  // A section failed, which -test.failfast stops at.
  virtual void SectionFailed() = 0;
  // Waits for the subtests of `test` to end: releases those that wait to
  // run in parallel, and waits for those started from other threads too.
  // A parallel test that `test` belongs to lends them its slot meanwhile.
  virtual void JoinSubtests(TestState& test) = 0;

 protected:
  ~SubtestRunner() = default;
};

class TestState : public RunState {
 public:
  // `procs` is the processor count the test runs under, which its subtests
  // share.
  TestState(std::string name, LogSink* live_log, bool keep_log,
            std::int64_t procs, const TestState* parent, SubtestRunner& runner);
  ~TestState();

  SubtestRunner& Runner() const { return runner_; }
  // A section's are those of the test whose body runs it.
  TestResources& Resources() {
    return owner_ != nullptr ? owner_->resources_ : resources_;
  }

  // Makes this the state of the section `id` of the body of `owner`, which
  // counts its ends (RunState::CountEndsIn) and holds its resources.
  void MakeSection(TestState& owner, int id) {
    owner_ = &owner;
    section_id_ = id;
    CountEndsIn(owner);
  }
  // For a section, the test or subtest whose body runs it and its id there;
  // null and 0 otherwise.
  TestState* Owner() const { return owner_; }
  int SectionId() const { return section_id_; }
  // The sections of this test's body, null until it reached one. On the
  // test's own thread.
  SectionTree* Sections() const { return sections_.get(); }
  SectionTree& MakeSections();

  // When the test's own time began: its start, or for a parallel test the
  // moment it continued.
  void StartClock() { start_ = std::chrono::steady_clock::now(); }
  std::chrono::steady_clock::time_point StartTime() const { return start_; }

  // Whether this test called Parallel, and whether it or a test it belongs
  // to did; the environment is then shared with other running tests.
  bool Parallel() const { return parallel_.load(); }
  bool InParallel() const { return in_parallel_.load(); }
  void MarkParallel() {
    parallel_.store(true);
    in_parallel_.store(true);
  }
  void InheritParallel(bool in_parallel) { in_parallel_.store(in_parallel); }
  // Whether Setenv was used, which rules Parallel out.
  void MarkEnvironmentChanged() { environment_changed_.store(true); }
  bool EnvironmentChanged() const { return environment_changed_.load(); }

  // Where this test's events go, and the level it belongs to; set by the
  // runner before the test starts, and changed only on its own thread.
  EventSink& Sink() const { return *sink_; }
  void SetSink(EventSink& sink) {
    sink_ = &sink;
    SetLiveLog(sink.LiveLog());
  }
  ParallelGroup& Level() const { return *level_; }
  void SetLevel(ParallelGroup& level) { level_ = &level; }
  // The parallel subtests of this test.
  ParallelGroup& Children() { return children_; }
  // The recording of a parallel test, made when it continues.
  RecordingSink& StartRecording() {
    recording_ = std::make_unique<RecordingSink>(*sink_);
    SetSink(*recording_);
    return *recording_;
  }
  RecordingSink* Recording() const { return recording_.get(); }

  // Whether the test runs now, for the report of a run that ends while it
  // does (running_routines.h): from its start to its end, but not while it
  // is paused. On the test's own thread.
  void MarkRunning(bool running);
  // For a test whose end waits in a recording: it has ended as `outcome`
  // (RunningRoutine::Ended) after `elapsed_ns`, and stays named so, with the
  // log it kept, while the caller holds what this returns (nothing when it
  // was not running, or may not stay named). On the test's own thread.
  std::optional<RunningRoutine> EndRunning(const char* outcome,
                                           std::int64_t elapsed_ns);

  // How many times the test passed the death check at `file`:`line` before
  // this time (harness/death.h); any thread.
  int PassDeathCheck(const char* file, int line);

  // A subtest of this test starts or ends; any thread.
  void ChildStarted();
  void ChildEnded();
  // Waits until every subtest started so far has ended.
  void WaitForChildren();

 private:
  SubtestRunner& runner_;
  TestResources resources_;
  TestState* owner_ = nullptr;
  int section_id_ = 0;
  std::unique_ptr<SectionTree> sections_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> parallel_{false};
  std::atomic<bool> in_parallel_{false};
  std::atomic<bool> environment_changed_{false};
  EventSink* sink_ = nullptr;
  ParallelGroup* level_ = nullptr;
  ParallelGroup children_;
  std::unique_ptr<RecordingSink> recording_;
  std::mutex death_checks_mutex_;
  std::map<std::pair<std::string, int>, int> death_checks_passed_;
  std::optional<RunningRoutine> in_flight_;
  std::mutex children_mutex_;
  std::condition_variable child_ended_;
  int running_children_ = 0;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEST_STATE_H_
