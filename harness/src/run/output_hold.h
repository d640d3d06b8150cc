// How much of a child's output the parent of an isolated run holds while the
// child waits for its turn in the report, and the child's clock, which
// stands still while the parent holds it back.
//
// Children run at once but are reported one after another. The child the
// report waits on (the streamed one) is read as fast as it writes and its
// output passed on at once; the others' output waits in the parent. So that a
// later test that prints a gigabyte while an earlier one runs for minutes
// does not wait in the parent's memory entire, a waiting child is read only
// until the parent holds `cap` bytes of it. Then the parent stops reading
// it, its pipe fills, and the child blocks in its own write until its turn
// comes or what the parent holds of it drains: the pipe is the
// backpressure.
//
// The parent cannot tell a child blocked in its write from one that goes on
// working (the pipe may not be full yet, another thread may run), so the
// child's clock (Now) stops from the moment the parent stops reading it
// until it reads it again; -test.testtimeout and the grace after its
// SIGTERM are counted on that clock, and a test is never stopped for time
// its parent made it wait. A test that
// hangs while held back is stopped all the same, only later: the streamed
// child is never held, so a held one's turn comes, and its clock goes on.
#ifndef HARNESS_SRC_RUN_OUTPUT_HOLD_H_
#define HARNESS_SRC_RUN_OUTPUT_HOLD_H_

#include <chrono>
#include <cstddef>

namespace harness::detail {

class OutputHold {
 public:
  using Clock = std::chrono::steady_clock;

  // A hold of at most `cap` bytes (at least 1) for a child not streamed.
  explicit OutputHold(std::size_t cap);

  // Decides at `now` whether the parent reads the child until the next
  // decision: always when `streamed` (the report waits on it), otherwise
  // while it holds less than the cap of it (`held_bytes`). Stops the child's
  // clock when it is held from now on, and lets it go on when it is read.
  void Decide(bool streamed, std::size_t held_bytes, Clock::time_point now);

  // Whether the parent has stopped reading the child.
  bool held() const { return held_; }

  // How many bytes the parent may read of the child, its two streams
  // together, until the next decision: the cap for the streamed child, so
  // that the report is written between reads; for another, what is left of
  // the cap; none while it is held.
  std::size_t Allowance() const { return allowance_; }

  // The child's clock at `now`: the steady clock less every span during
  // which the child was held, so it stands still while the child is held.
  // Only differences of its readings mean anything.
  Clock::time_point Now(Clock::time_point now) const;

 private:
  const std::size_t cap_;
  bool held_ = false;
  std::size_t allowance_;
  Clock::duration held_for_{0};  // the spans held before `held_since_`
  Clock::time_point held_since_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_OUTPUT_HOLD_H_
