// Matchers: small predicates that describe themselves, for
// HARNESS_EXPECT_THAT (check.h), the message of HARNESS_EXPECT_THROWS_WITH
// and the standard error of the death checks.
//
//   HARNESS_EXPECT_THAT(t, greeting, harness::Contains("world"));
//   HARNESS_EXPECT_THAT(t, ids, harness::ElementsAre(1, 2, harness::Not(3)));
//   HARNESS_EXPECT_THAT(t, line, harness::AllOf(harness::StartsWith("id="),
//                                               harness::SizeIs(8)));
//
// A failure reads as the value and what it does not do:
//
//   HARNESS_EXPECT_THAT(greeting, harness::Contains("word")):
//       "hello world" does not contain "word"
//
// The set:
//   Equals(x)                  value == x
//   Contains(x)                a string holding the text x; a range with an
//                              element equal to x, or matching x if a matcher
//   StartsWith(s), EndsWith(s) strings
//   MatchesRegex(p)            the whole string matches the RE2 pattern p
//   ContainsRegex(p)           some part of the string matches it
//   ElementsAre(m...)          a range of exactly these elements, in order
//   UnorderedElementsAre(m...) the same in any order, each element used once
//   SizeIs(n)                  a range or string whose size() is n, or
//                              matches n if a matcher
//   IsEmpty()                  a range or string with no elements
//   AllOf(m...), AnyOf(m...), Not(m)
// Wherever a matcher is expected a plain value may stand, meaning Equals of
// it, and the approximate comparisons of approx.h are matchers too. Matchers
// keep copies of their arguments (a string literal as a pointer to it).
//
// A user matcher is any class with
//   bool Matches(const T& value) const;             // for the T it accepts
//   void DescribeTo(std::string& out) const;        // "is even"
//   void DescribeNegationTo(std::string& out) const;  // "is not even"
#ifndef HARNESS_MATCHERS_H_
#define HARNESS_MATCHERS_H_

#include <cstddef>
#include <iosfwd>
#include <type_traits>

#include "harness/light_utility.h"
#include "harness/print.h"
#include "harness/text.h"

namespace harness {

namespace detail {

template <typename M>
concept MatcherLike = requires(const M& m, std::string& out) {
  m.DescribeTo(out);
  m.DescribeNegationTo(out);
};

template <typename T>
concept TextLike =
    std::is_convertible_v<const T&, Text> && !std::is_null_pointer_v<T>;

template <typename T>
concept RangeLike = requires(const T& range) {
  range.begin() != range.end();
};

template <typename T>
concept Sized = requires(const T& value) {
  value.size();
};

// Whether `value` (text, a C string or a standard string) is text; a null C
// string is no text at all.
template <typename T>
bool AsText(const T& value, Text& text) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return false;
  }
  text = Text(value);
  return true;
}

// The first argument of the constructors of matchers that hold others, so
// that they are never taken for copy constructors.
struct FromMatchers {};

// The text parts of the matchers, out of line.
bool TextMatchesRegex(Text text, Text pattern, bool whole);

}  // namespace detail

// value == expected.
template <typename T>
class EqualsMatcher {
 public:
  explicit EqualsMatcher(T expected) : expected_(std::move(expected)) {}

  template <typename V>
  bool Matches(const V& value) const {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wfloat-equal"
    return static_cast<bool>(value == expected_);
#pragma GCC diagnostic pop
  }
  void DescribeTo(std::string& out) const {
    detail::AppendText(out, "equals ");
    AppendExpected(out);
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, "does not equal ");
    AppendExpected(out);
  }
  // How the value reads inside a list of elements: alone.
  void AppendExpected(std::string& out) const {
    detail::AppendCheckValue(out, expected_);
  }

 private:
  T expected_;
};

template <typename T>
EqualsMatcher<std::decay_t<T>> Equals(T&& expected) {
  return EqualsMatcher<std::decay_t<T>>(std::forward<T>(expected));
}

namespace detail {

// A matcher as given, or Equals of a plain value.
template <typename T>
auto AsMatcher(T&& value) {
  if constexpr (MatcherLike<std::decay_t<T>>) {
    return std::decay_t<T>(std::forward<T>(value));
  } else {
    return Equals(std::forward<T>(value));
  }
}
template <typename T>
using MatcherOf = decltype(AsMatcher(std::declval<T>()));

template <typename M>
inline constexpr bool kIsEquals = false;
template <typename T>
inline constexpr bool kIsEquals<EqualsMatcher<T>> = true;

// A matcher inside another's description: a plain value alone, anything else
// as its description in parentheses.
template <typename M>
void AppendInner(std::string& out, const M& matcher) {
  if constexpr (kIsEquals<M>) {
    matcher.AppendExpected(out);
  } else {
    AppendChar(out, '(');
    matcher.DescribeTo(out);
    AppendChar(out, ')');
  }
}

// Matchers of different types, in order; what a variadic matcher holds.
template <typename... Ms>
class MatcherList;
template <>
class MatcherList<> {
 public:
  static constexpr std::size_t kSize = 0;
  explicit MatcherList(FromMatchers) {}
  template <typename V>
  bool MatchesAt(std::size_t, const V&) const {
    return false;
  }
  template <typename F>
  void ForEach(F&&) const {}
};
template <typename M, typename... Rest>
class MatcherList<M, Rest...> {
 public:
  static constexpr std::size_t kSize = 1 + sizeof...(Rest);
  template <typename T, typename... Ts>
  explicit MatcherList(FromMatchers, T&& first, Ts&&... rest)
      : first_(std::forward<T>(first)),
        rest_(FromMatchers{}, std::forward<Ts>(rest)...) {}

  // Whether the matcher at `index` matches `value`.
  template <typename V>
  bool MatchesAt(std::size_t index, const V& value) const {
    return index == 0 ? first_.Matches(value)
                      : rest_.MatchesAt(index - 1, value);
  }
  // Calls `f(matcher)` on each, in order.
  template <typename F>
  void ForEach(F&& f) const {
    f(first_);
    rest_.ForEach(f);
  }

 private:
  M first_;
  MatcherList<Rest...> rest_;
};

// "name m1, m2, m3" for the list matchers.
template <typename... Ms>
void AppendList(std::string& out, const MatcherList<Ms...>& list,
                Text separator) {
  bool first = true;
  list.ForEach([&](const auto& matcher) {
    if (!first) AppendText(out, separator);
    first = false;
    AppendInner(out, matcher);
  });
}

// Whether every element of `elements[0..n)` can be given its own matcher of
// `list`, the i-th matching when `fits[i * n + j]`: augmenting paths, for
// the handful of elements a check lists.
bool PerfectMatching(const bool* fits, std::size_t n);

}  // namespace detail

// A string holding a text, or a range with an element matching a matcher.
template <typename T>
class ContainsMatcher {
 public:
  explicit ContainsMatcher(T needle) : needle_(std::move(needle)) {}

  template <typename V>
  bool Matches(const V& value) const {
    if constexpr (detail::TextLike<V> && detail::TextLike<T>) {
      Text text;
      Text needle;
      return detail::AsText(value, text) && detail::AsText(needle_, needle) &&
             text.find(needle) != Text::npos;
    } else {
      static_assert(detail::RangeLike<V>, "Contains needs a string or a range");
      const auto matcher = detail::AsMatcher(needle_);
      for (const auto& element : value) {
        if (matcher.Matches(element)) return true;
      }
      return false;
    }
  }
  void DescribeTo(std::string& out) const {
    detail::AppendText(out, "contains ");
    detail::AppendInner(out, detail::AsMatcher(needle_));
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, "does not contain ");
    detail::AppendInner(out, detail::AsMatcher(needle_));
  }

 private:
  T needle_;
};

template <typename T>
ContainsMatcher<std::decay_t<T>> Contains(T&& needle) {
  return ContainsMatcher<std::decay_t<T>>(std::forward<T>(needle));
}

// A string that starts or ends with a text.
class AffixMatcher {
 public:
  AffixMatcher(Text affix, bool at_start)
      : affix_(affix), at_start_(at_start) {}

  template <typename V>
  requires detail::TextLike<V>
  bool Matches(const V& value) const {
    Text text;
    return detail::AsText(value, text) &&
           (at_start_ ? text.starts_with(affix_) : text.ends_with(affix_));
  }
  void DescribeTo(std::string& out) const;
  void DescribeNegationTo(std::string& out) const;

 private:
  OwnedText affix_;
  bool at_start_;
};

inline AffixMatcher StartsWith(Text prefix) {
  return AffixMatcher(prefix, true);
}
inline AffixMatcher EndsWith(Text suffix) {
  return AffixMatcher(suffix, false);
}

// A string matched by an RE2 pattern, whole or in part. A pattern that does
// not compile matches nothing, and its description says why.
class RegexMatcher {
 public:
  RegexMatcher(Text pattern, bool whole) : pattern_(pattern), whole_(whole) {}

  template <typename V>
  requires detail::TextLike<V>
  bool Matches(const V& value) const {
    Text text;
    return detail::AsText(value, text) &&
           detail::TextMatchesRegex(text, pattern_, whole_);
  }
  void DescribeTo(std::string& out) const;
  void DescribeNegationTo(std::string& out) const;

 private:
  OwnedText pattern_;
  bool whole_;
};

inline RegexMatcher MatchesRegex(Text pattern) {
  return RegexMatcher(pattern, true);
}
inline RegexMatcher ContainsRegex(Text pattern) {
  return RegexMatcher(pattern, false);
}

// A range whose elements match the matchers one to one, in order or not.
template <bool kOrdered, typename... Ms>
class ElementsMatcher {
 public:
  template <typename... Ts>
  explicit ElementsMatcher(detail::FromMatchers, Ts&&... matchers)
      : matchers_(detail::FromMatchers{}, std::forward<Ts>(matchers)...) {}

  template <typename V>
  requires detail::RangeLike<V>
  bool Matches(const V& value) const {
    constexpr std::size_t n = sizeof...(Ms);
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& element : value) ++count;
    if (count != n) return false;
    if constexpr (n == 0) {
      return true;
    } else if constexpr (kOrdered) {
      std::size_t i = 0;
      for (const auto& element : value) {
        if (!matchers_.MatchesAt(i++, element)) return false;
      }
      return true;
    } else {
      bool fits[n * n];
      std::size_t j = 0;
      for (const auto& element : value) {
        for (std::size_t i = 0; i < n; ++i) {
          fits[i * n + j] = matchers_.MatchesAt(i, element);
        }
        ++j;
      }
      return detail::PerfectMatching(fits, n);
    }
  }
  void DescribeTo(std::string& out) const {
    detail::AppendText(
        out, kOrdered ? "has elements {" : "has elements in any order {");
    detail::AppendList(out, matchers_, ", ");
    detail::AppendChar(out, '}');
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, kOrdered ? "does not have elements {"
                                     : "does not have elements in any order {");
    detail::AppendList(out, matchers_, ", ");
    detail::AppendChar(out, '}');
  }

 private:
  detail::MatcherList<Ms...> matchers_;
};

template <typename... Ts>
ElementsMatcher<true, detail::MatcherOf<Ts>...> ElementsAre(Ts&&... elements) {
  return ElementsMatcher<true, detail::MatcherOf<Ts>...>(
      detail::FromMatchers{}, detail::AsMatcher(std::forward<Ts>(elements))...);
}
template <typename... Ts>
ElementsMatcher<false, detail::MatcherOf<Ts>...> UnorderedElementsAre(
    Ts&&... elements) {
  return ElementsMatcher<false, detail::MatcherOf<Ts>...>(
      detail::FromMatchers{}, detail::AsMatcher(std::forward<Ts>(elements))...);
}

// A range or string whose size() matches.
template <typename M>
class SizeMatcher {
 public:
  explicit SizeMatcher(M size) : size_(std::move(size)) {}

  template <typename V>
  requires detail::Sized<V>
  bool Matches(const V& value) const { return size_.Matches(value.size()); }
  void DescribeTo(std::string& out) const {
    detail::AppendText(out, "has size ");
    detail::AppendInner(out, size_);
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, "does not have size ");
    detail::AppendInner(out, size_);
  }

 private:
  M size_;
};

template <typename T>
SizeMatcher<detail::MatcherOf<T>> SizeIs(T&& size) {
  return SizeMatcher<detail::MatcherOf<T>>(
      detail::AsMatcher(std::forward<T>(size)));
}

// A range or string with no elements.
class EmptyMatcher {
 public:
  template <typename V>
  requires detail::RangeLike<V>
  bool Matches(const V& value) const { return !(value.begin() != value.end()); }
  void DescribeTo(std::string& out) const {
    detail::AppendText(out, "is empty");
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, "is not empty");
  }
};

inline EmptyMatcher IsEmpty() { return EmptyMatcher(); }

// Every matcher matches (kAll), or at least one does.
template <bool kAll, typename... Ms>
class CombinedMatcher {
 public:
  template <typename... Ts>
  explicit CombinedMatcher(detail::FromMatchers, Ts&&... matchers)
      : matchers_(detail::FromMatchers{}, std::forward<Ts>(matchers)...) {}

  template <typename V>
  bool Matches(const V& value) const {
    for (std::size_t i = 0; i < sizeof...(Ms); ++i) {
      if (matchers_.MatchesAt(i, value) != kAll) return !kAll;
    }
    return kAll;
  }
  void DescribeTo(std::string& out) const {
    detail::AppendList(out, matchers_, kAll ? " and " : " or ");
  }
  void DescribeNegationTo(std::string& out) const {
    detail::AppendText(out, kAll ? "is not all of " : "is none of ");
    detail::AppendList(out, matchers_, kAll ? " and " : " or ");
  }

 private:
  detail::MatcherList<Ms...> matchers_;
};

template <typename... Ts>
CombinedMatcher<true, detail::MatcherOf<Ts>...> AllOf(Ts&&... matchers) {
  return CombinedMatcher<true, detail::MatcherOf<Ts>...>(
      detail::FromMatchers{}, detail::AsMatcher(std::forward<Ts>(matchers))...);
}
template <typename... Ts>
CombinedMatcher<false, detail::MatcherOf<Ts>...> AnyOf(Ts&&... matchers) {
  return CombinedMatcher<false, detail::MatcherOf<Ts>...>(
      detail::FromMatchers{}, detail::AsMatcher(std::forward<Ts>(matchers))...);
}

// The opposite of a matcher.
template <typename M>
class NotMatcher {
 public:
  explicit NotMatcher(M matcher) : matcher_(std::move(matcher)) {}

  template <typename V>
  bool Matches(const V& value) const {
    return !matcher_.Matches(value);
  }
  void DescribeTo(std::string& out) const { matcher_.DescribeNegationTo(out); }
  void DescribeNegationTo(std::string& out) const { matcher_.DescribeTo(out); }

 private:
  M matcher_;
};

template <typename T>
NotMatcher<detail::MatcherOf<T>> Not(T&& matcher) {
  return NotMatcher<detail::MatcherOf<T>>(
      detail::AsMatcher(std::forward<T>(matcher)));
}

}  // namespace harness

#endif  // HARNESS_MATCHERS_H_
