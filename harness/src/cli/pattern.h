// Name patterns: the -test.run, -test.skip and -test.bench filters.
//
// A pattern is split at each '|' outside brackets and parentheses into
// alternatives, and each alternative at each '/' outside brackets and
// parentheses into elements, one per level of naming; a backslash protects the
// character after it. White space in an element reads as an underscore. Each
// element is an unanchored RE2 regular expression, so matching takes linear
// time whatever the pattern. A name of one level is selected when the first
// element of some alternative matches it.
#ifndef HARNESS_SRC_PATTERN_H_
#define HARNESS_SRC_PATTERN_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace harness::detail {

class NameFilter {
 public:
  NameFilter(NameFilter&&) noexcept;
  NameFilter& operator=(NameFilter&&) noexcept;
  ~NameFilter();

  // Compiles `pattern`, the value of flag `flag` (e.g. "-test.run"). On an
  // invalid element, returns nullopt and sets `error` to
  //   [alternation A of ]element E of FLAG (QUOTED-ELEMENT): REASON
  // with indexes from 0; the "alternation" part appears only when the pattern
  // has more than one alternative. REASON is RE2's; besides syntax errors it
  // may be "pattern too large - compile failed", since all the elements of a
  // pattern share one memory budget. Nothing is written to standard error.
  static std::optional<NameFilter> Compile(std::string_view pattern,
                                           std::string_view flag,
                                           std::string& error);

  // Whether the first element of some alternative matches `name`.
  bool Selects(std::string_view name) const;

 private:
  NameFilter();
  std::vector<std::unique_ptr<re2::RE2>> first_elements_;
};

// The alternatives of `pattern`, each split into its elements, before any
// regular expression is compiled. Exposed for testing.
std::vector<std::vector<std::string>> SplitPattern(std::string_view pattern);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PATTERN_H_
