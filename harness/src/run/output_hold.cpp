/*
 * Turns each reading decision into a byte allowance and a clock correction; a held span joins the
 * running total only once the hold ends.
 */
#include "output_hold.h"

#include <algorithm>

namespace harness::detail {

OutputHold::OutputHold(std::size_t cap) : cap_(cap), allowance_(cap) {}

void OutputHold::Decide(bool streamed, std::size_t held_bytes,
                        Clock::time_point now) {
  const bool held = !streamed && held_bytes >= cap_;
  if (held && !held_) held_since_ = now;
  if (!held && held_) held_for_ += now - held_since_;
  held_ = held;
  // The subtraction cannot wrap, since a waiting child reaches it only with held_bytes below cap_.
  allowance_ = streamed ? cap_ : held ? 0 : cap_ - held_bytes;
}

OutputHold::Clock::time_point OutputHold::Now(Clock::time_point now) const {
  return (held_ ? std::min(now, held_since_) : now) - held_for_;
}

}  // namespace harness::detail
