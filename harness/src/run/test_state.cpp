/*
 * Keeps what a test needs while its routine runs: its sections, made on first use, the entry that
 * names it as running, and a mutex-guarded count of its live children. A request for a subtest
 * enters through the context, which reaches the state by its link and passes the routine to the
 * runner held there. ChildStarted has to come before the wait that should cover that child, or
 * WaitForChildren may return too early.
 */
#include "test_state.h"

#include <memory>
#include <utility>

#include "sections.h"

namespace harness {

namespace detail {

TestState::TestState(std::string name, LogSink* live_log, bool keep_log,
                     std::int64_t procs, const TestState* parent,
                     SubtestRunner& runner)
    : RunState(std::move(name), live_log, keep_log, procs, parent),
      runner_(runner),
      resources_(Name()) {}

// Defined here because deleting the SectionTree needs its complete type, which the header only
// declares.
TestState::~TestState() = default;

SectionTree& TestState::MakeSections() {
  if (sections_ == nullptr) sections_ = std::make_unique<SectionTree>(Name());
  return *sections_;
}

void TestState::MarkRunning(bool running) {
  if (running) {
    in_flight_.emplace(Name(), Name(), "test", Procs(), Depth(), &KeptEntries(),
                       PlaceFile(), PlaceLine(), /*elsewhere=*/false, Serial());
  } else {
    in_flight_.reset();
  }
}

std::optional<RunningRoutine> TestState::EndRunning(const char* outcome,
                                                    std::int64_t elapsed_ns) {
  std::optional<RunningRoutine> ended;
  if (in_flight_ && in_flight_->Ended(outcome, elapsed_ns)) {
    // Moved out before the reset below, so that the entry lives on in the caller's hands.
    ended.emplace(std::move(*in_flight_));
  }
  in_flight_.reset();
  return ended;
}

void TestState::ChildStarted() {
  std::lock_guard lock(children_mutex_);
  ++running_children_;
}

void TestState::ChildEnded() {
  // Notified under the lock: once the waiter sees no child running, the
  // state may be gone.
  std::lock_guard lock(children_mutex_);
  --running_children_;
  child_ended_.notify_all();
}

void TestState::WaitForChildren() {
  std::unique_lock lock(children_mutex_);
  child_ended_.wait(lock, [this] { return running_children_ == 0; });
}

int TestState::PassDeathCheck(const char* file, int line) {
  std::lock_guard lock(death_checks_mutex_);
  // A new place starts at 0, so the first pass returns 0 and the second 1.
  return death_checks_passed_[{file, line}]++;
}

}  // namespace detail

TestContext::TestContext(detail::TestState& state) : Context(state.Link()) {}

bool TestContext::RunSubtest(Text name_text,
                             detail::ChildRoutine<TestContext>* routine) {
  const std::string_view name = name_text;
  // Owned before the link is checked, so that a late call frees the routine too.
  std::unique_ptr<detail::ChildRoutine<TestContext>> owned(routine);
  const detail::ContextLink::Call call(Link());
  if (!call) {
    Link().ReportLate("Run", name);
    return false;
  }
  auto& state = static_cast<detail::TestState&>(*call.get());
  return state.Runner().RunSubtest(state, name, std::move(owned));
}

}  // namespace harness
