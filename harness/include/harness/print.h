// The standard formatted printing: a value's text form.
//
// One set of rules serves the test log, the check failures, the
// demonstration programs and anything a test prints, so that a value reads
// the same wherever it appears:
//   - bool prints as true or false, char as the character itself;
//   - other integers (signed char and unsigned char included) in decimal;
//   - floating-point values in the shortest form that reads back to the same
//     value, in plain notation when the decimal exponent is in [-4, 21) and
//     as d.ddde±XX otherwise; nan, inf and -inf for the special values;
//   - strings as they are, a null C string as (null);
//   - other pointers in hexadecimal (0x0 for null);
//   - std::byte as two hexadecimal digits, 0x2a;
//   - enumerations without an operator<< of their own as their value in
//     decimal, whatever their underlying type (char included), so that a
//     strong integer type written as an enum prints as its value; that an
//     unscoped enumeration converts to an integer or a character, which the
//     stream would print, does not count as an operator<< of its own;
//   - a smart pointer (a type with element_type and a get() that gives a
//     pointer) as the address it holds, 0x0 for null;
//   - a std::chrono::duration (a type with rep, period and count()) as its
//     count and unit: 250ms, 1.5s, 3min, 2h, 10us; a period without a unit
//     of its own as [num/den]s, 3[1/30]s;
//   - anything else with an operator<< through it;
//   - then by shape, for the types that have no operator<<:
//       a std::optional (has_value() and operator*): its value, or nullopt;
//       a std::variant (index() and a visit found by argument-dependent
//         lookup): the alternative it holds, or (valueless);
//       a map (a range with key_type and mapped_type): {"a": 1, "b": 2};
//       any other range (begin and end, arrays included): {1, 2, 3}, {};
//       a pair, tuple or other tuple-like type (std::tuple_size): (1, "a");
//   - a type with none of these forms as {?}.
// Inside a range, map, tuple, optional or variant, strings print quoted and
// characters as 'x' (see AppendCheckValue), so that {"a", "b"} and {"a, b"}
// read apart.
//
// A long value is cut: a range shows at most its first kMaxElements (100)
// elements, and no element starts once the value's text has passed
// kMaxValueText (4 KiB); what is left out is counted, as in
// {0, 1, ..., 99, ... (9,900 more elements)}. A quoted string shows at most
// kMaxQuotedText (4 KiB) of its bytes, then "..." (N more bytes). A string
// printed as it is, and text from an operator<<, are never cut.
//
// The shapes are recognised without the standard headers that define them,
// so printing costs a file only the headers it includes for its own types.
//
// A type of one's own gets a text form in one of two ways, both found by
// argument-dependent lookup (declared in the type's namespace, or as a
// friend):
//   - the harness's own form, which wins over everything else:
//       void HarnessPrint(std::string& out, const Point& p);
//     appends the text to `out` (harness::AppendValue can print the parts);
//   - an operator<< on std::ostream, as for any stream. The operator counts
//     where it is declared when the value is printed; the stream's own
//     operators for built-in types are declared by <ostream>, which this
//     header does not include, so a class that prints only through a
//     conversion to a built-in type needs <ostream> included to print.
#ifndef HARNESS_PRINT_H_
#define HARNESS_PRINT_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "harness/light_utility.h"
#include "harness/text.h"

namespace harness {

namespace detail {

// How long a value's text may grow; see the top of this file.
inline constexpr std::size_t kMaxElements = 100;
inline constexpr std::size_t kMaxValueText = 4096;
inline constexpr std::size_t kMaxQuotedText = 4096;

// The parts of the printing compiled once, in the library: each appends the
// text form of its kind of value to `out`.
void AppendBool(std::string& out, bool value);
void AppendSigned(std::string& out, long long value);
void AppendUnsigned(std::string& out, unsigned long long value);
void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);
void AppendLongDouble(std::string& out, long double value);
void AppendPointer(std::string& out, const void* value);
void AppendCString(std::string& out, const char* value);
void AppendByte(std::string& out, unsigned char value);
// `count` in decimal, with commas between groups of three digits: 9,900.
void AppendCount(std::string& out, std::size_t count);
// `text` between double quotes, with C-style escapes, cut past
// kMaxQuotedText bytes; `c` between single quotes, escaped likewise.
void AppendQuoted(std::string& out, Text text);
void AppendQuotedChar(std::string& out, char c);
// The unit of a duration whose period is num/den seconds.
void AppendDurationUnit(std::string& out, std::intmax_t num, std::intmax_t den);
// ", ... (N more elements)" after the elements shown (without the comma when
// none was), "at least N" when `exact` is false.
void AppendElided(std::string& out, std::size_t shown, std::size_t left_out,
                  bool exact);

// A type's operator<<, called through a stream the library owns, so that a
// file that prints needs std::ostream declared only.
using StreamWriter = void (*)(std::ostream& stream, const void* value);
void AppendStreamed(std::string& out, StreamWriter write, const void* value);

template <typename T>
void WriteToStream(std::ostream& stream, const void* value) {
  stream << *static_cast<const T*>(value);
}

// Appends the lines of `lhs` and `rhs` (split at '\n') that differ, as a
// unified diff: a hunk header "@@ -3,4 +3,5 @@" (first line, from 1, and
// number of lines on each side), then the lines of the hunk, "-" before a
// line of `lhs` only, "+" before one of `rhs` only, " " before up to two
// lines of context on each side. Control characters and invalid UTF-8 in a
// line show as escapes (\t, \r, \x1b), trailing spaces as \x20, and a line
// is cut past kMaxQuotedText bytes. At most 100 lines of changes and context
// are shown, then "... (N more differing lines)". Lines are separated by
// '\n', with none after the last; equal texts append nothing.
void AppendLineDiff(std::string& out, Text lhs, Text rhs);

template <typename T>
concept Streamable = requires(std::ostream& os, const T& v) {
  os << v;
};

namespace enum_print {

// Takes part in overload resolution only: an exact match for any enumeration,
// it is chosen over the stream's own operators, which take an unscoped
// enumeration through an integral promotion, and loses to an operator<<
// declared for the enumeration itself, which is an equally good match that is
// not a template.
struct NotOwnOperator {};
template <typename E>
requires std::is_enum_v<E> NotOwnOperator operator<<(std::ostream&, const E&);

template <typename E>
concept HasOwnOperator = requires(std::ostream& os, const E& v) {
  { os << v } -> std::same_as<std::ostream&>;
};

}  // namespace enum_print

namespace own_print {

// Hides any HarnessPrint of an enclosing namespace, so that only the one
// found by argument-dependent lookup counts.
void HarnessPrint() = delete;

template <typename T>
concept HasOwnPrint = (std::is_class_v<T> || std::is_enum_v<T> ||
                       std::is_union_v<T>)&&requires(std::string& out,
                                                     const T& v) {
  HarnessPrint(out, v);
};

template <typename T>
void CallOwnPrint(std::string& out, const T& value) {
  HarnessPrint(out, value);
}

}  // namespace own_print

namespace range_access {

// What std::begin, std::end and std::size give, without <iterator>: the
// member functions, else those found by argument-dependent lookup, and the
// bounds of an array.
template <typename T, std::size_t kN>
constexpr const T* Begin(const T (&v)[kN]) {
  return v;
}
template <typename T>
requires requires(const T& v) { v.begin(); }
constexpr auto Begin(const T& v) -> decltype(v.begin()) { return v.begin(); }
template <typename T>
requires(!requires(const T& v) { v.begin(); }) && requires(const T& v) {
  begin(v);
}
constexpr auto Begin(const T& v) -> decltype(begin(v)) { return begin(v); }

template <typename T, std::size_t kN>
constexpr const T* End(const T (&v)[kN]) {
  return v + kN;
}
template <typename T>
requires requires(const T& v) { v.end(); }
constexpr auto End(const T& v) -> decltype(v.end()) { return v.end(); }
template <typename T>
requires(!requires(const T& v) { v.end(); }) && requires(const T& v) { end(v); }
constexpr auto End(const T& v) -> decltype(end(v)) { return end(v); }

template <typename T, std::size_t kN>
constexpr std::size_t Size(const T (&)[kN]) {
  return kN;
}
template <typename T>
requires requires(const T& v) { v.size(); }
constexpr auto Size(const T& v) -> decltype(v.size()) { return v.size(); }

template <typename T>
concept Range = requires(const T& v) {
  Begin(v) != End(v);
  *Begin(v);
}
&&!std::is_same_v<
    std::remove_cvref_t<decltype(*Begin(std::declval<const T&>()))>, T>;

template <typename T>
concept Sized = requires(const T& v) {
  { Size(v) } -> std::convertible_to<std::size_t>;
};

}  // namespace range_access

// How strings and characters read: as they are (Log's form of a whole
// value), or quoted with escapes (check failures, and any nested value).
enum class Quoting : bool { kAsIs, kQuoted };

template <typename T>
void Print(std::string& out, const T& value, Quoting quoting,
           std::size_t start);

// Prints whatever a variant holds, as a nested value.
struct NestedPrinter {
  std::string& out;
  std::size_t start;

  template <typename V>
  void operator()(const V& value) const {
    Print(out, value, Quoting::kQuoted, start);
  }
};

template <typename T>
concept SmartPointer = requires(const T& v) {
  typename T::element_type;
  { v.get() } -> std::same_as<typename T::element_type*>;
};

template <typename T>
concept Duration = requires(const T& v) {
  typename T::rep;
  typename T::period;
  { T::period::num } -> std::convertible_to<std::intmax_t>;
  { T::period::den } -> std::convertible_to<std::intmax_t>;
  { v.count() } -> std::same_as<typename T::rep>;
};

template <typename T>
concept OptionalLike = requires(const T& v) {
  typename T::value_type;
  { v.has_value() } -> std::convertible_to<bool>;
  *v;
  v.value();
}
&&!requires(const T& v) { v.error(); };

template <typename T>
concept VariantLike = requires(const T& v, const NestedPrinter& printer) {
  { v.index() } -> std::convertible_to<std::size_t>;
  { v.valueless_by_exception() } -> std::convertible_to<bool>;
  visit(printer, v);
};

template <typename T>
concept TupleLike = requires {
  { std::tuple_size<T>::value } -> std::convertible_to<std::size_t>;
};

template <typename T>
concept MapLike = range_access::Range<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
} && TupleLike<typename T::value_type> &&
    std::tuple_size<typename T::value_type>::value == 2;

// The element `I` of a tuple-like value, through its member get or the get
// found by argument-dependent lookup.
template <std::size_t I, typename T>
decltype(auto) TupleElement(const T& value) {
  if constexpr (requires { value.template get<I>(); }) {
    return value.template get<I>();
  } else {
    return get<I>(value);
  }
}

// The rules of the top of this file, in the order they are tried.
enum class Kind {
  kBool,
  kChar,
  kSigned,
  kUnsigned,
  kFloat,
  kDouble,
  kLongDouble,
  kNull,
  kOwnPrint,
  kString,
  kPointer,
  kByte,
  kEnum,
  kSmartPointer,
  kDuration,
  kArray,
  kStreamed,
  kOptional,
  kVariant,
  kMap,
  kRange,
  kTuple,
  kNone,
};

template <typename U>
constexpr Kind KindOf() {
  if constexpr (std::is_same_v<U, bool>) {
    return Kind::kBool;
  } else if constexpr (std::is_same_v<U, char>) {
    return Kind::kChar;
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return Kind::kSigned;
  } else if constexpr (std::is_integral_v<U>) {
    return Kind::kUnsigned;
  } else if constexpr (std::is_same_v<U, float>) {
    return Kind::kFloat;
  } else if constexpr (std::is_same_v<U, double>) {
    return Kind::kDouble;
  } else if constexpr (std::is_same_v<U, long double>) {
    return Kind::kLongDouble;
  } else if constexpr (std::is_null_pointer_v<U>) {
    return Kind::kNull;
  } else if constexpr (own_print::HasOwnPrint<U>) {
    return Kind::kOwnPrint;
  } else if constexpr (std::is_convertible_v<const U&, Text>) {
    return Kind::kString;
  } else if constexpr (std::is_pointer_v<U>) {
    return Kind::kPointer;
  } else if constexpr (std::is_same_v<U, std::byte>) {
    return Kind::kByte;
  } else if constexpr (std::is_enum_v<U> && !enum_print::HasOwnOperator<U>) {
    return Kind::kEnum;
  } else if constexpr (SmartPointer<U>) {
    return Kind::kSmartPointer;
  } else if constexpr (Duration<U>) {
    return Kind::kDuration;
  } else if constexpr (std::is_array_v<U>) {
    // Before operator<<, which would take the array as a pointer.
    return Kind::kArray;
  } else if constexpr (Streamable<U>) {
    return Kind::kStreamed;
  } else if constexpr (OptionalLike<U>) {
    return Kind::kOptional;
  } else if constexpr (VariantLike<U>) {
    return Kind::kVariant;
  } else if constexpr (MapLike<U>) {
    return Kind::kMap;
  } else if constexpr (range_access::Range<U>) {
    return Kind::kRange;
  } else if constexpr (TupleLike<U>) {
    return Kind::kTuple;
  } else {
    return Kind::kNone;
  }
}

// Whether a value of type T prints as something other than {?}.
template <typename T>
concept HasTextForm = KindOf<std::remove_cvref_t<T>>()
!= Kind::kNone;

template <typename Entry>
void PrintMapEntry(std::string& out, const Entry& entry, std::size_t start) {
  Print(out, TupleElement<0>(entry), Quoting::kQuoted, start);
  AppendText(out, ": ");
  Print(out, TupleElement<1>(entry), Quoting::kQuoted, start);
}

template <bool kIsMap, typename R>
void PrintRange(std::string& out, const R& range, std::size_t start) {
  AppendChar(out, '{');
  std::size_t shown = 0;
  auto it = range_access::Begin(range);
  const auto last = range_access::End(range);
  for (; it != last; ++it) {
    if (shown == kMaxElements || TextSize(out) - start > kMaxValueText) break;
    if (shown != 0) AppendText(out, ", ");
    if constexpr (kIsMap) {
      PrintMapEntry(out, *it, start);
    } else {
      Print(out, *it, Quoting::kQuoted, start);
    }
    ++shown;
  }
  if (it != last) {
    if constexpr (range_access::Sized<R>) {
      AppendElided(out, shown,
                   static_cast<std::size_t>(range_access::Size(range)) - shown,
                   true);
    } else {
      // A range without a size may have no end: count only so far.
      constexpr std::size_t kMaxCounted = 1000000;
      std::size_t left_out = 0;
      for (; it != last && left_out < kMaxCounted; ++it) ++left_out;
      AppendElided(out, shown, left_out, it == last);
    }
  }
  AppendChar(out, '}');
}

template <typename T, std::size_t... kIndex>
void PrintTuple(std::string& out, [[maybe_unused]] const T& value,
                [[maybe_unused]] std::size_t start,
                std::index_sequence<kIndex...>) {
  AppendChar(out, '(');
  ((AppendText(out, kIndex == 0 ? "" : ", "),
    Print(out, TupleElement<kIndex>(value), Quoting::kQuoted, start)),
   ...);
  AppendChar(out, ')');
}

// Appends the text form of `value`, with strings and characters read as
// `quoting` says; `start` is where the text of the whole value began in
// `out`, which the cut of long ranges measures from.
template <typename T>
void Print(std::string& out, const T& value, Quoting quoting,
           std::size_t start) {
  using U = std::remove_cvref_t<T>;
  constexpr Kind kKind = KindOf<U>();
  if constexpr (kKind == Kind::kBool) {
    AppendBool(out, value);
  } else if constexpr (kKind == Kind::kChar) {
    if (quoting == Quoting::kQuoted) {
      AppendQuotedChar(out, value);
    } else {
      AppendChar(out, value);
    }
  } else if constexpr (kKind == Kind::kSigned) {
    AppendSigned(out, value);
  } else if constexpr (kKind == Kind::kUnsigned) {
    AppendUnsigned(out, value);
  } else if constexpr (kKind == Kind::kFloat) {
    AppendFloat(out, value);
  } else if constexpr (kKind == Kind::kDouble) {
    AppendDouble(out, value);
  } else if constexpr (kKind == Kind::kLongDouble) {
    AppendLongDouble(out, value);
  } else if constexpr (kKind == Kind::kNull) {
    AppendPointer(out, nullptr);
  } else if constexpr (kKind == Kind::kOwnPrint) {
    own_print::CallOwnPrint(out, value);
  } else if constexpr (kKind == Kind::kString) {
    if constexpr (std::is_pointer_v<U>) {
      if (value == nullptr) {
        AppendCString(out, nullptr);
        return;
      }
    }
    if (quoting == Quoting::kQuoted) {
      AppendQuoted(out, Text(value));
    } else {
      AppendText(out, Text(value));
    }
  } else if constexpr (kKind == Kind::kPointer) {
    AppendPointer(out, reinterpret_cast<const void*>(value));
  } else if constexpr (kKind == Kind::kByte) {
    AppendByte(out, static_cast<unsigned char>(value));
  } else if constexpr (kKind == Kind::kEnum) {
    using Underlying = std::underlying_type_t<U>;
    if constexpr (std::is_signed_v<Underlying>) {
      AppendSigned(out, static_cast<Underlying>(value));
    } else {
      AppendUnsigned(out, static_cast<Underlying>(value));
    }
  } else if constexpr (kKind == Kind::kSmartPointer) {
    AppendPointer(out, static_cast<const void*>(value.get()));
  } else if constexpr (kKind == Kind::kDuration) {
    Print(out, value.count(), Quoting::kQuoted, start);
    AppendDurationUnit(out, U::period::num, U::period::den);
  } else if constexpr (kKind == Kind::kStreamed) {
    AppendStreamed(out, &WriteToStream<U>, &value);
  } else if constexpr (kKind == Kind::kOptional) {
    if (value.has_value()) {
      Print(out, *value, Quoting::kQuoted, start);
    } else {
      AppendText(out, "nullopt");
    }
  } else if constexpr (kKind == Kind::kVariant) {
    if (value.valueless_by_exception()) {
      AppendText(out, "(valueless)");
    } else {
      visit(NestedPrinter{out, start}, value);
    }
  } else if constexpr (kKind == Kind::kMap) {
    PrintRange<true>(out, value, start);
  } else if constexpr (kKind == Kind::kArray || kKind == Kind::kRange) {
    PrintRange<false>(out, value, start);
  } else if constexpr (kKind == Kind::kTuple) {
    PrintTuple(out, value, start,
               std::make_index_sequence<std::tuple_size<U>::value>());
  } else {
    AppendText(out, "{?}");
  }
}

// Appends the form check failures show: AppendValue's, except that strings
// and string views print between double quotes and characters between
// single quotes, so that "" and " " read apart. Inside the quotes the quote
// and backslash are escaped with a backslash, \a \b \f \n \r \t \v stand
// for those controls, other controls and each byte outside well-formed UTF-8
// are written \xNN, and code points that would not show (zero-width, bidi
// marks, non-ASCII spaces) \uNNNN; other text, non-ASCII included, is kept.
// A null C string still prints as (null).
template <typename T>
void AppendCheckValue(std::string& out, const T& value) {
  Print(out, value, Quoting::kQuoted, TextSize(out));
}

}  // namespace detail

// Appends the text form of `value` (see the top of this file) to `out`.
// Compiles for any type: one without a text form appends {?}.
template <typename T>
void AppendValue(std::string& out, const T& value) {
  detail::Print(out, value, detail::Quoting::kAsIs, detail::TextSize(out));
}

namespace detail {

// A value handed to the library for printing, with the function that prints
// it; instantiated once per type, not per call.
struct PrintedValue {
  using Print = void (*)(std::string& out, const void* value);
  const void* value;
  Print print;
};

template <typename T>
void PrintCheckValue(std::string& out, const void* value) {
  AppendCheckValue(out, *static_cast<const T*>(value));
}

template <typename T>
void PrintLogValue(std::string& out, const void* value) {
  AppendValue(out, *static_cast<const T*>(value));
}

template <typename T>
PrintedValue CheckValueOf(const T& value) noexcept {
  return {&value, &PrintCheckValue<T>};
}

template <typename T>
PrintedValue LogValueOf(const T& value) noexcept {
  return {&value, &PrintLogValue<T>};
}

// Appends the `count` values in their default forms, separated by single
// spaces and ended by one line feed.
void AppendLine(std::string& out, const PrintedValue* values, int count);

// std::string, named so that the templates below take its definition only
// where they are used, from the file that uses them.
template <typename... Args>
struct StringFor {
  using Type = std::string;
};

}  // namespace detail

// The text of `args` in their default forms, separated by single spaces and
// ended by one line feed. Returns a std::string: <string> must be included
// where it is called.
template <typename... Args>
typename detail::StringFor<Args...>::Type FormatLine(const Args&... args) {
  typename detail::StringFor<Args...>::Type line;
  const detail::PrintedValue values[] = {detail::LogValueOf(args)...,
                                         {nullptr, nullptr}};
  detail::AppendLine(line, values, static_cast<int>(sizeof...(Args)));
  return line;
}

// Writes `text` to standard output at once, in order with everything else
// written through stdio. A failed write is ignored: printing is never the
// reason a program stops.
void WriteStandardOutput(Text text);

namespace detail {
// Writes AppendLine's text of the values to standard output.
void PrintValuesLine(const PrintedValue* values, int count);
}  // namespace detail

// Prints FormatLine(args...) to standard output.
template <typename... Args>
void PrintLine(const Args&... args) {
  const detail::PrintedValue values[] = {detail::LogValueOf(args)...,
                                         {nullptr, nullptr}};
  detail::PrintValuesLine(values, static_cast<int>(sizeof...(Args)));
}

}  // namespace harness

#endif  // HARNESS_PRINT_H_
