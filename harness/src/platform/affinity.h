// Holding the process to a processor count.
//
// A count is applied as CPU affinity: the first `count` processors of those
// the process could use at start (all of them when the count exceeds them).
// The affinity is set on the harness's thread before each test or benchmark
// thread starts, and threads inherit it, so everything the routine runs is
// held to the count. harness::Procs() (harness/context.h) reports it.
//
// A count may be far larger than any machine (up to 2^63 - 1); applying it
// costs the same as applying the number of processors there are, since only
// those are looked at.
#ifndef HARNESS_SRC_PLATFORM_AFFINITY_H_
#define HARNESS_SRC_PLATFORM_AFFINITY_H_

#include <cstdint>

namespace harness::detail {

// The number of processors the process may use, as it was at the first call.
int StartupProcs();

// Holds the calling thread, and threads it starts afterwards, to `count`
// processors, and makes `count` what harness::Procs() reports.
void LimitProcs(std::int64_t count);

// How many times LimitProcs was called so far, and the calling thread held
// to the count of the last call, for a thread started before it.
std::uint64_t ProcsChanges();
void FollowProcs();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_AFFINITY_H_
