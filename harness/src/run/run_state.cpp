#include "run_state.h"

#include <pthread.h>

#include "harness/context.h"
#include "result_line.h"

namespace harness {

namespace detail {

void RunState::AddLog(std::string_view message, const char* file, int line) {
  if (live_log_ != nullptr) live_log_->Add(file, line, message);
  if (!keep_log_) return;
  std::string entry = FormatLogEntry(file, line, message);
  std::lock_guard lock(mutex_);
  log_changing_.store(true);
  log_.append(entry);
  log_changing_.store(false);
}

void RunState::EndNow(bool skip) {
  if (std::this_thread::get_id() == thread_) {
    if (skip)
      skipped_.store(true, std::memory_order_relaxed);
    else
      MarkFailed();
    ++end_routines_thrown_;
    last_end_was_skip_ = skip;
    throw EndRoutine{};
  }
  // Throwing here would terminate the process from a thread the harness
  // does not own; ending just that thread keeps the run going, and the
  // failure makes the mistake visible.
  MarkFailed();
  AddLog(std::string(skip ? "SkipNow" : "FailNow") +
             " must be called from the routine's own thread; the calling "
             "thread was ended and the routine marked failed\n",
         nullptr, 0);
  pthread_exit(nullptr);
}

std::string RunState::TakeLog() {
  std::lock_guard lock(mutex_);
  log_changing_.store(true);
  std::string log = std::move(log_);
  log_.clear();
  log_changing_.store(false);
  return log;
}

}  // namespace detail

void Context::AddLog(std::string message, const char* file, int line) {
  state_.AddLog(message, file, line);
}

void Context::Fail() { state_.MarkFailed(); }
void Context::FailNow() { state_.EndNow(/*skip=*/false); }
void Context::SkipNow() { state_.EndNow(/*skip=*/true); }
bool Context::Failed() const { return state_.Failed(); }
bool Context::Skipped() const { return state_.Skipped(); }
std::string_view Context::Name() const { return state_.Name(); }

}  // namespace harness
