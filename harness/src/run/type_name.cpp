/*
 * Picks one name out of a comma-separated list, skipping commas inside brackets and trimming
 * blanks.
 */
#include <cstddef>
#include <string>
#include <string_view>

#include "harness/registration.h"

namespace harness::detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

Text TypeName(Text names, std::size_t index) {
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    // A comma supplied past the end closes the last name, even with a bracket still open.
    const char c = i < names.size() ? names[i] : ',';
    if (c == '<' || c == '(' || c == '[') ++depth;
    if ((c == '>' || c == ')' || c == ']') && depth > 0) --depth;
    if (c != ',' || (depth > 0 && i < names.size())) continue;
    // For index 1 of "int, long", the first comma counts down to 0 and the end yields "long".
    if (index-- == 0) {
      std::size_t end = i;
      while (start < end && IsBlank(names[start])) ++start;
      while (end > start && IsBlank(names[end - 1])) --end;
      return names.substr(start, end - start);
    }
    start = i + 1;
  }
  return "";
}

}  // namespace harness::detail
