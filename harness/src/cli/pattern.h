// Name patterns: the -test.run, -test.skip and -test.bench filters.
//
// A pattern is split at each '|' outside brackets and parentheses into
// alternatives, and each alternative at each '/' outside brackets and
// parentheses into elements, one per level of naming; a backslash protects the
// character after it. White space in an element reads as an underscore. Each
// element is an unanchored RE2 regular expression, so matching takes linear
// time whatever the pattern. A name has one level per level of naming: level
// 0 is the registered test or benchmark's name, level 1 the name of its
// subtest, and so on; element k of an alternative is matched against level k
// only, so a '/' within a level is matched by an escaped "\/".
#ifndef HARNESS_SRC_PATTERN_H_
#define HARNESS_SRC_PATTERN_H_

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace harness::detail {

// Whether `c` is white space, which no name holds: a pattern reads it as an
// underscore, and a subtest's name has an underscore in its place.
bool IsNameSpace(char c);

// How a pattern matches a name.
enum class NameMatch {
  kNone,
  // Some alternative matches every level of the name but has elements for
  // deeper levels: the name is a parent of names it may select.
  kPartial,
  // Some alternative matches and has no more elements than the name has
  // levels; levels beyond its elements are not constrained.
  kWhole,
};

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

  // The best match of any alternative against the name whose levels are
  // `levels` (at least one), each element k against level k for as many
  // levels as both have. A registered name, of one level, is thus matched by
  // the first element of each alternative.
  NameMatch Match(std::span<const std::string_view> levels) const;

  // Whether Match of the one-level name `name` is not kNone.
  bool Selects(std::string_view name) const;

 private:
  NameFilter();
  // Per alternative, its compiled elements in order.
  std::vector<std::vector<std::unique_ptr<re2::RE2>>> alternatives_;
};

// A pattern that selects the name `name` of the first level and no other:
// "^" and "$" around the name with every character that means something to
// the split or to RE2 protected by a backslash, and white space, which the
// split would read as '_', written as \x20 and the like.
std::string ExactNamePattern(std::string_view name);

// The pattern that selects, of the names `pattern` selects, exactly those
// whose first level is `name`: each alternative whose first element matches
// `name` with that element replaced by ExactNamePattern(name), the others
// left out, so that the deeper levels still select as before. An empty
// pattern gives ExactNamePattern(name); a pattern that does not select
// `name` gives "^$". `pattern` is one that NameFilter::Compile accepted.
std::string NarrowPattern(std::string_view pattern, std::string_view name);

// The alternatives of `pattern`, each split into its elements, before any
// regular expression is compiled. Exposed for testing.
std::vector<std::vector<std::string>> SplitPattern(std::string_view pattern);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PATTERN_H_
