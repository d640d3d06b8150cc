// The -test.cpu list: the processor counts a run applies in turn
// (affinity.h applies them).
#ifndef HARNESS_SRC_CLI_CPU_LIST_H_
#define HARNESS_SRC_CLI_CPU_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {

// The counts of `text`: split at commas, each element trimmed of white space,
// empty elements skipped; {default_count} when nothing is left. On an element
// that is not a decimal integer from 1 to 2^63 - 1, returns nullopt with the
// trimmed element in `bad_element`.
std::optional<std::vector<std::int64_t>> ParseCpuList(
    std::string_view text, std::int64_t default_count,
    std::string& bad_element);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_CPU_LIST_H_
