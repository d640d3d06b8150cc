// How long a thread has waited for a processor: the time it was ready to run
// but others ran instead, from the scheduler's per-thread statistics
// (/proc/thread-self/schedstat). Unlike wall time minus CPU time it leaves
// out the time a thread chose to wait (sleeping, blocked on I/O or a lock),
// so it tells a benchmark that shared its processor from one that waits by
// design.
#ifndef HARNESS_SRC_PLATFORM_RUN_DELAY_H_
#define HARNESS_SRC_PLATFORM_RUN_DELAY_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace harness::detail {

// The run delay of a schedstat text: its second number ("<time on a
// processor> <time waiting on a run queue> <time slices>", nanoseconds).
// nullopt when the text does not start with three numbers.
std::optional<std::chrono::nanoseconds> ParseRunDelay(std::string_view text);

// The calling thread's run delay so far; nullopt where the kernel keeps no
// such statistics or they cannot be read. The reading opens a file, a few
// microseconds: it belongs outside timed spans.
std::optional<std::chrono::nanoseconds> ThreadRunDelay();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_RUN_DELAY_H_
