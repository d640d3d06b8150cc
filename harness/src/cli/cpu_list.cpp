#include "cpu_list.h"

#include <charconv>

namespace harness::detail {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::vector<int>> ParseCpuList(std::string_view text,
                                             int default_count,
                                             std::string& bad_element) {
  std::vector<int> counts;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view element = Trim(text.substr(0, comma));
    if (!element.empty()) {
      int count = 0;
      const auto [end, ec] = std::from_chars(
          element.data(), element.data() + element.size(), count);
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
