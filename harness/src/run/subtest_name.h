// The names of subtests and sub-benchmarks.
//
// A routine names its children with any text it likes, often taken from a
// table of cases. The harness turns that text into a name that shows on one
// line, that a pattern can select, and that no sibling in the same run of the
// parent shares, so that every result line and every JSON event names
// exactly one child.
#ifndef HARNESS_SRC_SUBTEST_NAME_H_
#define HARNESS_SRC_SUBTEST_NAME_H_

#include <string>
#include <string_view>
#include <unordered_map>

namespace harness::detail {

// `name` as it is shown and matched: each ASCII white space character (the
// characters a pattern reads as '_', see IsNameSpace) becomes '_', and each
// character that would not show is written as Quote writes it (\x01, \u200b,
// \u00a0 for a no-break space, \xff for a byte that is not UTF-8); the rest,
// quote and backslash included, is kept. A '/' is kept too: it stays part of
// this one level, which a pattern matches with an escaped "\/".
std::string SafeName(std::string_view name);

// The full names of the children of one run of a parent.
class ChildNames {
 public:
  explicit ChildNames(std::string_view parent) : parent_(parent) {}

  // "<parent>/<SafeName(requested)>", unless that was handed out before: an
  // empty name becomes "#00", and a name handed out before gets "#01",
  // "#02", ... in the order of the requests, each suffix skipping forms
  // already taken (a child named "x#01" in its own right included).
  std::string Next(std::string_view requested);

  // Makes the name that `requested` was first given free again, for a
  // parent that runs one child after another under the same name and
  // reports each on its own; the forms with suffixes stay taken.
  void Release(std::string_view requested);

 private:
  const std::string parent_;
  // Each full name handed out or asked for, with the suffix that its next
  // repetition gets.
  std::unordered_map<std::string, int> next_suffix_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUBTEST_NAME_H_
