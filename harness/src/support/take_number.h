// The next whole number of a line of space-separated figures, as the
// kernel's statistics files write them.
#ifndef HARNESS_SRC_SUPPORT_TAKE_NUMBER_H_
#define HARNESS_SRC_SUPPORT_TAKE_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace harness::detail {

// The decimal number at the start of `text`, after any spaces, which it
// removes from `text` with the number; nothing, and `text` without the
// spaces, when no number that fits 64 bits is there.
std::optional<std::uint64_t> TakeNumber(std::string_view& text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_TAKE_NUMBER_H_
