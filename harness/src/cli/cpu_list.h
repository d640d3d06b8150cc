// The -test.cpu list: the processor counts a run applies in turn
// (affinity.h applies them).
#ifndef HARNESS_SRC_CLI_CPU_LIST_H_
#define HARNESS_SRC_CLI_CPU_LIST_H_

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

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_CPU_LIST_H_
