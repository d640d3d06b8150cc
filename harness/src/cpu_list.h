// Processor counts: the -test.cpu list and limiting the process to a count.
//
// A count is applied as CPU affinity: the first `count` processors of those
// the process could use at start (all of them when the count exceeds them).
// The affinity is set on the harness's thread before each test or benchmark
// thread starts, and threads inherit it, so everything the routine runs is
// held to the count.
#ifndef HARNESS_SRC_CPU_LIST_H_
#define HARNESS_SRC_CPU_LIST_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {

// The counts of `text`: split at commas, each element trimmed of white space,
// empty elements skipped; {default_count} when nothing is left. On an element
// that is not a positive decimal integer, returns nullopt with the trimmed
// element in `bad_element`.
std::optional<std::vector<int>> ParseCpuList(std::string_view text,
                                             int default_count,
                                             std::string& bad_element);

// The number of processors the process may use, as it was at the first call.
int StartupProcs();

// Holds the calling thread, and threads it starts afterwards, to `count`
// processors, and makes `count` what harness::Procs() reports.
void LimitProcs(int count);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CPU_LIST_H_
