// What every way of counting allocations shares (counting.cpp): the switch
// that a measured call turns on, and the recording of one allocation.
#ifndef HARNESS_SRC_ALLOC_COUNTING_H_
#define HARNESS_SRC_ALLOC_COUNTING_H_

#include <atomic>
#include <cstddef>

namespace harness::detail {

// Whether a measured call is running: the one relaxed load that an
// allocation outside a measured call costs.
extern constinit std::atomic<bool> counting;

// Records one allocation of `bytes`; called only while `counting` is on, on
// any thread.
void RecordAllocation(std::size_t bytes);

// Whether the way of counting built in is in place; each way defines it.
bool CountingInstalled();

}  // namespace harness::detail

#endif  // HARNESS_SRC_ALLOC_COUNTING_H_
