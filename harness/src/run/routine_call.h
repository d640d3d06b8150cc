// Calling a test or benchmark routine on a thread of its own.
//
// The call ends when the routine returns, ends itself (FailNow, SkipNow) or
// lets an exception escape; an escaped exception fails the routine with a
// log entry naming it, and the run goes on. FailNow and SkipNow end the
// routine by throwing EndRoutine, which a `catch (...)` in the routine can
// catch; a routine that swallowed it and went on is failed with a log entry
// that says so, since it did not end when it said it would.
#ifndef HARNESS_SRC_ROUTINE_CALL_H_
#define HARNESS_SRC_ROUTINE_CALL_H_

#include <cxxabi.h>

#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "alt_signal_stack.h"
#include "run_state.h"

namespace harness::detail {

// The log text for an exception that escaped a routine.
std::string DescribeEscapedException(std::exception_ptr exception);

// The log text for an EndRoutine that the routine caught and did not throw
// on, `skip` telling which call threw it.
std::string DescribeSwallowedEnd(bool skip);

// Calls `call()` on the calling thread, bound to `state`, and turns the ways
// a routine can end abnormally into its outcome. `kind` ("test",
// "benchmark") names the routine in the log entries. A routine that ends
// its own thread (pthread_exit, or a cancellation) did not finish: it fails,
// and its thread goes on ending.
template <typename Call>
void InvokeRoutine(RunState& state, std::string_view kind, Call&& call) {
  state.BindToCurrentThread();
  const int thrown_before = state.EndRoutinesThrown();
  int reached_here = 0;
  try {
    call();
  } catch (const EndRoutine&) {
    reached_here = 1;
  } catch (abi::__forced_unwind&) {
    state.MarkFailed();
    state.AddHarnessLog("the " + std::string(kind) +
                        " ended its own thread (pthread_exit or cancellation) "
                        "instead of returning\n");
    throw;  // the unwinding must go on, or the thread cannot end
  } catch (...) {
    state.MarkFailed();
    state.AddHarnessLog(DescribeEscapedException(std::current_exception()));
  }
  if (state.EndRoutinesThrown() - thrown_before > reached_here) {
    state.MarkFailed();
    state.AddHarnessLog(DescribeSwallowedEnd(state.LastEndWasSkip()));
  }
}

// Runs `body()` on a new thread of its own, and waits for it to end.
template <typename Body>
void RunOnOwnThread(Body&& body) {
  std::thread thread([&body] {
    AltSignalStack alt_stack;
    body();
  });
  thread.join();
}

}  // namespace harness::detail

#endif  // HARNESS_SRC_ROUTINE_CALL_H_
