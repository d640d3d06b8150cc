/*
 * Turns two decimal strings into a Shard, checking the index's form, then the total's form, then
 * the ranges, so the first failed check decides the reason. `shard` is written only after every
 * check has passed.
 */
#include "shard.h"

#include <charconv>

namespace harness::detail {

namespace {

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts no leading plus or space; comparing `stop` with `end` also refuses trailing
  // characters, as in "1 ".
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ParseShard(std::string_view index,
                                      std::string_view total, Shard& shard) {
  const std::optional<std::uint64_t> parsed_index = ParseDecimal(index);
  if (!parsed_index) return "the shard index is not a number";
  const std::optional<std::uint64_t> parsed_total = ParseDecimal(total);
  if (!parsed_total) return "the shard total is not a number";
  if (*parsed_total == 0) return "the shard total must be at least 1";
  if (*parsed_index >= *parsed_total) {
    return "the shard index must be below the total";
  }
  shard = Shard{.index = *parsed_index, .total = *parsed_total};
  return std::nullopt;
}

}  // namespace harness::detail
