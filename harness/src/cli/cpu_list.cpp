/*
 * Parses a comma-separated list in one left-to-right pass that stops at the first bad element, and
 * falls back to the default only if no element yielded a count.
 */
#include "cpu_list.h"

#include <charconv>

#include "trim.h"

namespace harness::detail {

std::optional<std::vector<std::int64_t>> ParseCpuList(
    std::string_view text, std::int64_t default_count,
    std::string& bad_element) {
  std::vector<std::int64_t> counts;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma, npos as the length takes the rest of the text.
    const std::string_view element = Trim(text.substr(0, comma));
    if (!element.empty()) {
      std::int64_t count = 0;
      const auto [end, ec] = std::from_chars(
          element.data(), element.data() + element.size(), count);
      // from_chars stops at the first character it cannot use and still succeeds, so the end check
      // is what rejects 1.5 or 4a.
      if (ec != std::errc() || end != element.data() + element.size() ||
          count <= 0) {
        bad_element = element;
        return std::nullopt;
      }
      counts.push_back(count);
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (counts.empty()) counts.push_back(default_count);
  return counts;
}

}  // namespace harness::detail
