/*
 * Guards a routine's state with a mutex and a count of calls in progress. Open binds the state, a
 * Call takes the pointer and is counted, and Close waits for the count to reach zero before it
 * saves the outcome and unbinds. Calls made after that get null.
 */
#include "context_link.h"

#include <atomic>

#include "run_state.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

std::atomic<bool> late_call_seen{false};

}  // namespace

void ContextLink::Open(RunState& state) {
  std::lock_guard lock(mutex_);
  state_ = &state;
}

void ContextLink::Close() {
  std::unique_lock lock(mutex_);
  calls_ended_.wait(lock, [this] { return calls_ == 0; });
  // Closing again keeps the outcome saved the first time.
  if (state_ == nullptr) return;
  failed_ = state_->Failed();
  skipped_ = state_->Skipped();
  state_ = nullptr;
}

ContextLink::Call::Call(ContextLink& link)
    : link_(link), state_([&link] {
        // Counting and reading share one lock; otherwise Close could see zero and unbind in
        // between.
        std::lock_guard lock(link.mutex_);
        if (link.state_ != nullptr) ++link.calls_;
        return link.state_;
      }()) {}

ContextLink::Call::~Call() {
  if (state_ == nullptr) return;
  std::lock_guard lock(link_.mutex_);
  if (--link_.calls_ == 0) link_.calls_ended_.notify_all();
}

void ContextLink::ReportLate(std::string_view call,
                             std::string_view detail) const {
  late_call_seen.store(true);
  std::string text = "testing: ";
  text.append(call).append(" called after ").append(name_).append(" ended");
  if (!detail.empty()) text.append(": ").append(detail);
  if (!text.ends_with('\n')) text.push_back('\n');
  WriteError(text);
}

bool ContextLink::LateCallSeen() { return late_call_seen.load(); }

bool ContextLink::Failed() {
  if (const Call call(*this); call) return call->Failed();
  std::lock_guard lock(mutex_);
  return failed_;
}

bool ContextLink::Skipped() {
  if (const Call call(*this); call) return call->Skipped();
  std::lock_guard lock(mutex_);
  return skipped_;
}

}  // namespace harness::detail
