/*
 * Carries a routine's logging, failing and early ending from its Context to the RunState behind
 * it. A Context call first asks its ContextLink for the state: given one, it acts on it, otherwise
 * the call is reported as late. EndNow throws only on the thread and fiber recorded by
 * BindToCurrentThread, so binding has to come before the routine runs. One mutex guards changes to
 * the kept log and another the child names, while the failed and skipped flags are atomics.
 */
#include "run_state.h"

#include <pthread.h>

#include "crash_report.h"
#include "fiber.h"
#include "harness/context.h"
#include "result_line.h"

namespace harness {

namespace detail {

namespace {

constexpr char kFailNowCannotUnwind[] =
    "FailNow was called on a thread that cannot be unwound (a noexcept "
    "function, or a catch (...) that does not rethrow)";
// Relaxed increments suffice, since serials only have to differ and order no other memory.
std::atomic<std::uint64_t> next_serial{1};

constexpr char kSkipNowCannotUnwind[] =
    "SkipNow was called on a thread that cannot be unwound (a noexcept "
    "function, or a catch (...) that does not rethrow)";

}  // namespace

// The parameter is moved from first, so the later members take name_, which is declared before
// them and thus already initialised.
RunState::RunState(std::string name, LogSink* live_log, bool keep_log,
                   std::int64_t procs, const RunState* parent)
    : name_(std::move(name)),
      procs_(procs),
      serial_(next_serial.fetch_add(1, std::memory_order_relaxed)),
      live_log_(live_log),
      keep_log_(keep_log),
      child_names_(name_),
      own_link_(name_) {
  own_link_.Open(*this);
  if (parent != nullptr) level_starts_ = parent->level_starts_;
  level_starts_.push_back(parent == nullptr ? 0 : parent->name_.size() + 1);
}

void RunState::BindToCurrentThread() {
  thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  fiber_.store(Fiber::Current(), std::memory_order_relaxed);
}

bool RunState::OnOwnThread() const {
  return thread_.load(std::memory_order_relaxed) ==
             std::this_thread::get_id() &&
         fiber_.load(std::memory_order_relaxed) == Fiber::Current();
}

std::vector<std::string_view> RunState::Levels() const {
  std::vector<std::string_view> levels;
  const std::string_view name = name_;
  for (std::size_t i = 0; i < level_starts_.size(); ++i) {
    // A level ends one before the next start, dropping the '/'. For child "a/b/c" of registered
    // "a/b", the starts are 0 and 4, giving "a/b" and "c".
    const std::size_t end =
        i + 1 < level_starts_.size() ? level_starts_[i + 1] - 1 : name.size();
    levels.push_back(name.substr(level_starts_[i], end - level_starts_[i]));
  }
  return levels;
}

// The views point into name_ and child_name, so both must outlive the result. child_name must
// begin with name_ and a '/'.
std::vector<std::string_view> RunState::ChildLevels(
    std::string_view child_name) const {
  std::vector<std::string_view> levels = Levels();
  levels.push_back(child_name.substr(name_.size() + 1));
  return levels;
}

void RunState::AddLog(std::string_view message, const char* file, int line) {
  // Loaded once, so that the null check and the call use the same sink even if SetLiveLog swaps it
  // meanwhile.
  if (LogSink* live_log = live_log_.load(); live_log != nullptr) {
    live_log->Add({.routine = name_,
                   .procs = procs_,
                   .depth = Depth(),
                   .file = file,
                   .line = line,
                   .message = message,
                   .serial = serial_});
  }
  if (!keep_log_) return;
  std::string entry = FormatLogEntry(file, line, message);
  std::lock_guard lock(mutex_);
  log_->Append(entry);
}

std::string RunState::NextChildName(std::string_view requested) {
  std::lock_guard lock(child_names_mutex_);
  return child_names_.Next(requested);
}

void RunState::ReleaseChildName(std::string_view requested) {
  std::lock_guard lock(child_names_mutex_);
  child_names_.Release(requested);
}

void RunState::EndNow(bool skip) {
  if (OnOwnThread()) {
    if (skip)
      skipped_.store(true, std::memory_order_relaxed);
    else
      MarkFailed();
    // Counted before the throw, so InvokeRoutine can compare throws with arrivals: a routine that
    // swallows one end and lets a second escape has 2 against 1, and fails.
    ++ends_counted_in_->end_routines_thrown_;
    ends_counted_in_->last_end_was_skip_ = skip;
    throw EndRoutine{};
  }
  // Throwing here would terminate the process from a thread the harness
  // does not own; ending just that thread keeps the run going, and the
  // failure makes the mistake visible.
  MarkFailed();
  AddHarnessLog(std::string(skip ? "SkipNow" : "FailNow") +
                " must be called from the routine's own thread; the calling "
                "thread was ended and the routine marked failed\n");
  // The unwinding fails where the thread's function is noexcept or catches
  // it with catch (...) without rethrowing; the report then says why.
  SetUnwindReason(skip ? kSkipNowCannotUnwind : kFailNowCannotUnwind);
  pthread_exit(nullptr);
}

std::string RunState::TakeLog() {
  // The lock spans both copy and clear, so no entry added between them is lost.
  std::lock_guard lock(mutex_);
  std::string log(log_->View());
  log_->Clear();
  return log;
}

std::unique_ptr<PreparedText> RunState::TakeLogText() {
  std::lock_guard lock(mutex_);
  // A fresh text takes the old one's place, so log_ is never null for AddLog or KeptEntries.
  return std::exchange(log_, std::make_unique<PreparedText>());
}

}  // namespace detail

void Context::AddLog(const detail::PrintedValue* values, int count,
                     const char* file, int line) {
  std::string message;
  detail::AppendLine(message, values, count);
  AddLog(std::move(message), file, line);
}

void Context::AddLog(std::string message, const char* file, int line) {
  if (const detail::ContextLink::Call call(link_); call) {
    call->AddLog(message, file, line);
    return;
  }
  const std::string entry = detail::FormatLogEntry(file, line, message);
  link_.ReportLate("Log", entry.substr(entry.find_first_not_of(' ')));
}

void Context::Fail() {
  if (const detail::ContextLink::Call call(link_); call) {
    call->MarkFailed();
    return;
  }
  link_.ReportLate("Fail", "");
}

void Context::FailNow() {
  if (const detail::ContextLink::Call call(link_); call) {
    // EndNow does not return, so the lines below run only when the link gave no state.
    call->EndNow(/*skip=*/false);
  }
  // The routine's thread is gone, and its id may have been given to this
  // very thread since: only ending this thread is left.
  link_.ReportLate("FailNow", "the calling thread was ended");
  pthread_exit(nullptr);
}

void Context::SkipNow() {
  if (const detail::ContextLink::Call call(link_); call) {
    call->EndNow(/*skip=*/true);
  }
  link_.ReportLate("SkipNow", "the calling thread was ended");
  pthread_exit(nullptr);
}

bool Context::Failed() const { return link_.Failed(); }
bool Context::Skipped() const { return link_.Skipped(); }
Text Context::Name() const { return link_.Name(); }

}  // namespace harness
