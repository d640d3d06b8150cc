#include "test_state.h"

#include <memory>
#include <utility>

namespace harness {

namespace detail {

void TestState::MarkRunning(bool running) {
  if (running) {
    in_flight_.emplace(Name(), Name(), "test", Procs(), Depth(), &KeptEntries(),
                       PlaceFile(), PlaceLine());
  } else {
    in_flight_.reset();
  }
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
  return death_checks_passed_[{file, line}]++;
}

}  // namespace detail

TestContext::TestContext(detail::TestState& state) : Context(state.Link()) {}

bool TestContext::RunSubtest(Text name_text,
                             detail::ChildRoutine<TestContext>* routine) {
  const std::string_view name = name_text;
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
