/*
 * Pairs matchers with elements one to one, tests text against RE2 patterns and words the
 * descriptions of the affix and regex matchers. PerfectMatching runs one Augment search per
 * matcher, and the searches share the table of owners. A pattern that does not compile matches
 * nothing; AppendRegex compiles it again to put the reason into the description.
 */
#include "harness/matchers.h"

#include <re2/re2.h>

#include <string>
#include <string_view>
#include <vector>

namespace harness {
namespace detail {
namespace {

// Kuhn's augmenting path from matcher `i`: whether it can be given an
// element, moving the elements already given along if need be.
bool Augment(const bool* fits, std::size_t n, std::size_t i,
             std::vector<bool>& visited, std::vector<std::size_t>& owner) {
  for (std::size_t j = 0; j < n; ++j) {
    // Row i of the n by n table belongs to matcher i. In owner, the value n marks an element that
    // is still free.
    if (!fits[i * n + j] || visited[j]) continue;
    // Marked before the recursion, so that one search tries an element at most once and cannot go
    // round in circles.
    visited[j] = true;
    if (owner[j] == n || Augment(fits, n, owner[j], visited, owner)) {
      owner[j] = i;
      return true;
    }
  }
  return false;
}

}  // namespace

bool PerfectMatching(const bool* fits, std::size_t n) {
  std::vector<std::size_t> owner(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    // Each search starts with nothing visited but keeps the pairs made so far. With fits {1, 1, 1,
    // 0}, matcher 0 takes element 0; matcher 1 fits only that one, so matcher 0 moves to element
    // 1.
    std::vector<bool> visited(n, false);
    if (!Augment(fits, n, i, visited, owner)) return false;
  }
  return true;
}

bool TextMatchesRegex(Text text_in, Text pattern_in, bool whole) {
  const std::string_view text = text_in;
  const std::string_view pattern = pattern_in;
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 regex(pattern, options);
  if (!regex.ok()) return false;
  return whole ? RE2::FullMatch(text, regex) : RE2::PartialMatch(text, regex);
}

namespace {

void AppendRegex(std::string& out, const std::string& pattern, bool whole,
                 bool negated) {
  out.append(negated
                 ? (whole ? "does not match regex " : "does not contain regex ")
                 : (whole ? "matches regex " : "contains regex "));
  AppendCheckValue(out, std::string_view(pattern));
  RE2::Options options;
  options.set_log_errors(false);
  if (const RE2 regex(pattern, options); !regex.ok()) {
    out.append(" (which does not compile: ").append(regex.error()).append(")");
  }
}

}  // namespace
}  // namespace detail

void AffixMatcher::DescribeTo(std::string& out) const {
  out.append(at_start_ ? "starts with " : "ends with ");
  detail::AppendCheckValue(out, std::string_view(affix_));
}

void AffixMatcher::DescribeNegationTo(std::string& out) const {
  out.append(at_start_ ? "does not start with " : "does not end with ");
  detail::AppendCheckValue(out, std::string_view(affix_));
}

void RegexMatcher::DescribeTo(std::string& out) const {
  detail::AppendRegex(out, std::string(pattern_), whole_, false);
}

void RegexMatcher::DescribeNegationTo(std::string& out) const {
  detail::AppendRegex(out, std::string(pattern_), whole_, true);
}

}  // namespace harness
