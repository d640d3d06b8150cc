// Fuzzes the name patterns: splitting, compiling and selecting.
//
// The input is a pattern, then, after a NUL byte, names to match it against,
// separated by NUL bytes. Properties: the split loses and adds nothing (its
// elements, joined again by '/' and its alternatives by '|', give back the
// pattern with white space read as underscores); a pattern is refused only
// with the documented message; and an accepted pattern selects a name exactly
// when the first element of one of its alternatives, compiled on its own,
// matches part of it. For a pattern of one level (no '/') that RE2 reads
// whole, RE2 itself is the judge of where its top-level '|' are: the filter
// must then accept the pattern and select exactly the names the whole
// pattern matches.
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "harness/fuzz.h"
#include "pattern.h"

namespace {

using fuzz::Check;
using harness::detail::NameFilter;
using harness::detail::SplitPattern;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::string Joined(const std::vector<std::vector<std::string>>& alternatives) {
  std::string out;
  for (std::size_t a = 0; a < alternatives.size(); ++a) {
    if (a > 0) out += '|';
    for (std::size_t e = 0; e < alternatives[a].size(); ++e) {
      if (e > 0) out += '/';
      out += alternatives[a][e];
    }
  }
  return out;
}

// The first element of each alternative compiled on its own, or nothing
// when one of them needs more memory than RE2 gives by default (the filter
// may give a heavy element more).
std::optional<std::vector<std::unique_ptr<RE2>>> FirstElements(
    const std::vector<std::vector<std::string>>& alternatives) {
  std::vector<std::unique_ptr<RE2>> elements;
  for (const std::vector<std::string>& alternative : alternatives) {
    RE2::Options options;
    options.set_log_errors(false);
    elements.push_back(std::make_unique<RE2>(alternative.front(), options));
    if (!elements.back()->ok()) return std::nullopt;
  }
  return elements;
}

void CheckPattern(harness::TestContext& t, std::string_view input) {
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);

  const auto alternatives = SplitPattern(pattern);
  Check(t, !alternatives.empty(), "a pattern has an alternative");
  for (const auto& alternative : alternatives) {
    Check(t, !alternative.empty(), "an alternative has an element");
  }
  std::string expected(pattern);
  for (char& c : expected) {
    if (IsSpace(c)) c = '_';
  }
  Check(t, Joined(alternatives) == expected,
        "the split loses and adds nothing");

  RE2::Options options;
  options.set_log_errors(false);
  const RE2 whole(expected, options);
  // \Q...\E quotes a '|' for RE2 but not for the split, which by design
  // knows only brackets, parentheses and single escapes.
  const bool whole_judges = whole.ok() &&
                            pattern.find('/') == std::string_view::npos &&
                            pattern.find("\\Q") == std::string_view::npos;

  std::string error;
  const std::optional<NameFilter> filter =
      NameFilter::Compile(pattern, "-test.run", error);
  if (!filter) {
    // All the elements share one memory budget, which RE2 alone does not.
    Check(
        t,
        !whole_judges || error.ends_with("pattern too large - compile failed"),
        "a one-level pattern that RE2 reads whole is accepted");
    const std::string_view want =
        alternatives.size() > 1 ? "alternation " : "element ";
    Check(t, std::string_view(error).starts_with(want),
          "a refusal names the alternation and element");
    Check(t, error.find(" of -test.run (\"") != std::string::npos,
          "a refusal names the flag and quotes the element");
    return;
  }
  if (nul == std::string_view::npos) return;

  const auto elements = FirstElements(alternatives);
  if (!elements) return;
  std::string_view names = input.substr(nul + 1);
  while (true) {
    const std::size_t end = names.find('\0');
    const std::string_view name = names.substr(0, end);
    bool by_hand = false;
    for (const std::unique_ptr<RE2>& re : *elements) {
      if (RE2::PartialMatch(name, *re)) by_hand = true;
    }
    const bool selected = filter->Selects(name);
    Check(t, selected == by_hand,
          "a name is selected when a first element matches it");
    if (whole_judges) {
      Check(t, selected == RE2::PartialMatch(name, whole),
            "a one-level pattern selects what RE2 matches with it whole");
    }
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
}

}  // namespace

using namespace std::string_literals;

HARNESS_FUZZ_CASE(FuzzPattern) {
  f.Add("Test(A|B)/sub\0TestA\0TestC"s);
  f.Fuzz(CheckPattern);
}
