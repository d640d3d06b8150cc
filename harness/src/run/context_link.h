// What a Context reaches its routine's state through.
//
// A thread that a routine started may outlive the routine and call its
// Context long after the routine ended, when the routine's state is gone
// and its thread's stack belongs to another routine. So a test's Context and
// its link are kept until the process ends (kept_test_context.h) and used again
// only by a later run of the same test, and the link is closed when the
// routine ends: a call after that reaches no state. It is reported on
// standard error, naming the routine it came too late for, and it fails the
// run, whose verdict comes later (LateCallSeen). A late call can land in a
// later run of the same test, never in another test, and never in freed
// memory. Close waits for the calls in progress, so a call that began in
// time finishes with the state still there.
#ifndef HARNESS_SRC_RUN_CONTEXT_LINK_H_
#define HARNESS_SRC_RUN_CONTEXT_LINK_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace harness::detail {

class RunState;

class ContextLink {
 public:
  // `name` is the routine's full name, which Name gives once the link has
  // closed.
  explicit ContextLink(std::string name) : name_(std::move(name)) {}
  ContextLink(const ContextLink&) = delete;
  ContextLink& operator=(const ContextLink&) = delete;

  // Binds the link to the state of a routine that starts.
  void Open(RunState& state);
  // Waits for the calls in progress to return, then unbinds the link,
  // keeping the state's outcome for Failed and Skipped.
  void Close();

  // One call through the Context, while in scope: the routine's state, or
  // null once the link has closed.
  class Call {
   public:
    explicit Call(ContextLink& link);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();
    RunState* operator->() const { return state_; }
    RunState* get() const { return state_; }
    explicit operator bool() const { return state_ != nullptr; }

   private:
    ContextLink& link_;
    RunState* const state_;
  };

  // Says on standard error that `call` came after the routine ended, with
  // `detail` when not empty, and fails the run.
  void ReportLate(std::string_view call, std::string_view detail) const;
  // Whether a late call was made since the process started.
  static bool LateCallSeen();

  std::string_view Name() const { return name_; }
  // The outcome so far, or the last one once the link has closed.
  bool Failed();
  bool Skipped();

 private:
  const std::string name_;
  std::mutex mutex_;
  std::condition_variable calls_ended_;
  RunState* state_ = nullptr;  // null while closed
  int calls_ = 0;              // calls in progress
  bool failed_ = false;        // the outcome when it closed
  bool skipped_ = false;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_CONTEXT_LINK_H_
