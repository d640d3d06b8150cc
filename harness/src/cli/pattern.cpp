// Name patterns: splitting a flag value into alternatives and elements, then
// compiling each element as an RE2 regular expression.
//
// The split is a single left-to-right scan that tracks just enough of the
// regular-expression syntax to tell a separating '|' or '/' from one that
// belongs to an element: a backslash and the character after it, a bracketed
// class (read by the same rules as RE2, so that "[]|]" and "[[:alpha:]/]" stay
// whole), and the depth of parentheses. Everything else is copied as written
// and left for RE2 to judge, so an unbalanced bracket or parenthesis simply
// keeps the rest of the pattern in one element and RE2 reports the fault.
//
// Every element is compiled, even those that only a deeper level of naming
// would use, so that an invalid pattern is rejected whole. The elements share
// one memory budget: RE2 bounds each compiled program by its max_mem, but a
// pattern of thousands of huge elements would otherwise take minutes to
// compile and gigabytes to hold.
#include "pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "quote.h"

namespace harness::detail {
namespace {

// Memory shared by all the elements of one pattern, in RE2 max_mem terms.
// One element as heavy as "\pL{1000}" (about 1.2 million instructions once
// its Unicode class is spelled out in UTF-8) fits, and compiles in under a
// second; a command-line pattern of plain names uses a small fraction.
constexpr int64_t kPatternMemory = int64_t{32} << 20;

// The max_mem an element needs per compiled instruction: measured with RE2
// at 13 to 19 bytes for classes, repetitions and literals alike.
constexpr int64_t kBytesPerInstruction = 16;

// What an element still gets once the budget is spent: room for a plain name
// or a small expression (about two hundred instructions), not for a Unicode
// class. It also keeps max_mem well above the tiny values RE2 reads as "no
// limit given".
constexpr int64_t kMinElementMemory = int64_t{4} << 10;

// Appends `c` to `element`, reading white space as an underscore: what the
// user may have typed for one, since a name never contains white space.
void Append(std::string& element, char c) {
  element += IsNameSpace(c) ? '_' : c;
}

// Copies the bracketed class that opens at pattern[i] into `element` and
// returns the index just past it, or pattern.size() when it is not closed.
std::size_t CopyClass(std::string_view pattern, std::size_t i,
                      std::string& element) {
  Append(element, pattern[i++]);
  if (i < pattern.size() && pattern[i] == '^') Append(element, pattern[i++]);
  // A ']' before any member is itself a member, as RE2 reads it.
  if (i < pattern.size() && pattern[i] == ']') Append(element, pattern[i++]);
  while (i < pattern.size()) {
    char c = pattern[i];
    std::size_t end = i + 1;
    if (c == '\\') {
      end = std::min(i + 2, pattern.size());
    } else if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // RE2 takes "[:" up to the next ":]", wherever that is, as a named
      // class; without a ":]" the '[' is an ordinary member.
      std::size_t close = pattern.find(":]", i + 2);
      if (close != std::string_view::npos) end = close + 2;
    }
    for (; i < end; ++i) Append(element, pattern[i]);
    if (c == ']') break;
  }
  return i;
}

}  // namespace

bool IsNameSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

std::vector<std::vector<std::string>> SplitPattern(std::string_view pattern) {
  std::vector<std::vector<std::string>> alternatives(1);
  std::string element;
  int depth = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '[') {
      i = CopyClass(pattern, i, element);
      continue;
    }
    if (c == '\\') {
      Append(element, c);
      if (++i < pattern.size()) Append(element, pattern[i++]);
      continue;
    }
    ++i;
    if (depth == 0 && (c == '|' || c == '/')) {
      alternatives.back().push_back(std::move(element));
      element.clear();
      if (c == '|') alternatives.emplace_back();
      continue;
    }
    if (c == '(') ++depth;
    // A stray ')' is RE2's to report; it must not stop later separators from
    // counting.
    if (c == ')' && depth > 0) --depth;
    Append(element, c);
  }
  alternatives.back().push_back(std::move(element));
  return alternatives;
}

std::string ExactNamePattern(std::string_view name) {
  std::string pattern = "^";
  for (char c : RE2::QuoteMeta(name)) {
    // QuoteMeta puts a backslash before white space, which the split still
    // reads as '_'; after that backslash, "x20" and the like.
    if (IsNameSpace(c)) {
      static constexpr char kHex[] = "0123456789abcdef";
      pattern += 'x';
      pattern += kHex[(c >> 4) & 0xf];
      pattern += kHex[c & 0xf];
    } else {
      pattern += c;
    }
  }
  return pattern + "$";
}

std::string NarrowPattern(std::string_view pattern, std::string_view name) {
  const std::string exact = ExactNamePattern(name);
  if (pattern.empty()) return exact;
  std::string narrowed;
  for (const std::vector<std::string>& elements : SplitPattern(pattern)) {
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 first(elements.front(), options);
    if (!first.ok() || !RE2::PartialMatch(name, first)) continue;
    if (!narrowed.empty()) narrowed += '|';
    narrowed += exact;
    for (std::size_t e = 1; e < elements.size(); ++e) {
      narrowed += '/';
      narrowed += elements[e];
    }
  }
  // The name must have been selected; should it not be, nothing is.
  return narrowed.empty() ? "^$" : narrowed;
}

NameFilter::NameFilter() = default;
NameFilter::NameFilter(NameFilter&&) noexcept = default;
NameFilter& NameFilter::operator=(NameFilter&&) noexcept = default;
NameFilter::~NameFilter() = default;

std::optional<NameFilter> NameFilter::Compile(std::string_view pattern,
                                              std::string_view flag,
                                              std::string& error) {
  std::vector<std::vector<std::string>> alternatives = SplitPattern(pattern);
  NameFilter filter;
  filter.alternatives_.resize(alternatives.size());
  int64_t budget = kPatternMemory;
  for (std::size_t a = 0; a < alternatives.size(); ++a) {
    for (std::size_t e = 0; e < alternatives[a].size(); ++e) {
      const std::string& element = alternatives[a][e];
      RE2::Options options;
      options.set_log_errors(false);
      options.set_max_mem(std::max(budget, kMinElementMemory));
      auto re = std::make_unique<RE2>(element, options);
      if (!re->ok()) {
        char prefix[48] = "";
        if (alternatives.size() > 1) {
          std::snprintf(prefix, sizeof prefix, "alternation %zu of ", a);
        }
        char index[40];
        std::snprintf(index, sizeof index, "element %zu of ", e);
        error = std::string(prefix) + index + std::string(flag) + " (" +
                Quote(element) + "): " + re->error();
        return std::nullopt;
      }
      budget -= int64_t{re->ProgramSize()} * kBytesPerInstruction;
      filter.alternatives_[a].push_back(std::move(re));
    }
  }
  return filter;
}

NameMatch NameFilter::Match(std::span<const std::string_view> levels) const {
  NameMatch best = NameMatch::kNone;
  for (const auto& elements : alternatives_) {
    const std::size_t compared = std::min(elements.size(), levels.size());
    bool matched = true;
    for (std::size_t k = 0; k < compared && matched; ++k) {
      matched = RE2::PartialMatch(levels[k], *elements[k]);
    }
    if (!matched) continue;
    if (elements.size() <= levels.size()) return NameMatch::kWhole;
    best = NameMatch::kPartial;
  }
  return best;
}

bool NameFilter::Selects(std::string_view name) const {
  return Match({&name, 1}) != NameMatch::kNone;
}

}  // namespace harness::detail
