// ParsePair and FormatPair: one "key=value" setting, as a configuration
// line holds it. A key is one or more characters other than '=' and
// white space; the value is the rest of the line.
#ifndef ORVANE_EXAMPLES_KEYVALUE_KEYVALUE_H_
#define ORVANE_EXAMPLES_KEYVALUE_KEYVALUE_H_

#include <optional>
#include <string>
#include <string_view>

struct Pair {
  std::string_view key;
  std::string_view value;
};

// The pair `line` holds, or none when it holds no key before its first '='.
inline std::optional<Pair> ParsePair(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == 0 || equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = line.substr(0, equals);
  for (char c : key) {
    if (c == ' ' || c == '\t' || c == '\n') return std::nullopt;
  }
  return Pair{key, line.substr(equals + 1)};
}

// The line that ParsePair reads back as `pair`.
inline std::string FormatPair(const Pair& pair) {
  return std::string(pair.key) + "=" + std::string(pair.value);
}

#endif  // ORVANE_EXAMPLES_KEYVALUE_KEYVALUE_H_
