// The standard formatted printing: a value's default text form.
//
// One set of rules serves the test log, the demonstration programs and
// anything a test prints, so that a value reads the same wherever it appears:
//   - bool prints as true or false, char as the character itself;
//   - other integers (signed char and unsigned char included) in decimal;
//   - floating-point values in the shortest form that reads back to the same
//     value, in plain notation when the decimal exponent is in [-4, 21) and
//     as d.ddde±XX otherwise; nan, inf and -inf for the special values;
//   - strings as they are, a null C string as (null);
//   - other pointers in hexadecimal (0x0 for null);
//   - enumerations without an operator<< of their own as their value in
//     decimal, whatever their underlying type (char included), so that a
//     strong integer type written as an enum prints as its value; that an
//     unscoped enumeration converts to an integer or a character, which the
//     stream would print, does not count as an operator<< of its own;
//   - anything else through its operator<<.
#ifndef HARNESS_PRINT_H_
#define HARNESS_PRINT_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace harness {

namespace detail {

// The parts of AppendValue compiled once, in print.cpp: each appends the
// default text form of its kind of value to `out`.
void AppendBool(std::string& out, bool value);
void AppendSigned(std::string& out, long long value);
void AppendUnsigned(std::string& out, unsigned long long value);
void AppendFloat(std::string& out, float value);
void AppendDouble(std::string& out, double value);
void AppendLongDouble(std::string& out, long double value);
void AppendPointer(std::string& out, const void* value);
void AppendCString(std::string& out, const char* value);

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

// Whether AppendValue accepts U: one of the kinds above, or a type with an
// operator<<.
template <typename U>
inline constexpr bool kHasTextForm =
    std::is_arithmetic_v<U> || std::is_null_pointer_v<U> ||
    std::is_pointer_v<U> ||
    std::is_convertible_v<std::add_lvalue_reference_t<const U>,
                          std::string_view> ||
    std::is_enum_v<U> || Streamable<U>;

template <typename T>
concept HasTextForm = kHasTextForm<std::remove_cvref_t<T>>;

}  // namespace detail

// Appends the default text form of `value` to `out`.
template <typename T>
void AppendValue(std::string& out, const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    detail::AppendBool(out, value);
  } else if constexpr (std::is_same_v<U, char>) {
    out.push_back(value);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    detail::AppendSigned(out, value);
  } else if constexpr (std::is_integral_v<U>) {
    detail::AppendUnsigned(out, value);
  } else if constexpr (std::is_same_v<U, float>) {
    detail::AppendFloat(out, value);
  } else if constexpr (std::is_same_v<U, double>) {
    detail::AppendDouble(out, value);
  } else if constexpr (std::is_same_v<U, long double>) {
    detail::AppendLongDouble(out, value);
  } else if constexpr (std::is_null_pointer_v<U>) {
    detail::AppendPointer(out, nullptr);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    if constexpr (std::is_pointer_v<std::decay_t<U>>) {
      detail::AppendCString(out, value);
    } else {
      out.append(std::string_view(value));
    }
  } else if constexpr (std::is_pointer_v<U>) {
    detail::AppendPointer(out, reinterpret_cast<const void*>(value));
  } else if constexpr (std::is_enum_v<U> &&
                       !detail::enum_print::HasOwnOperator<U>) {
    using Underlying = std::underlying_type_t<U>;
    if constexpr (std::is_signed_v<Underlying>) {
      detail::AppendSigned(out, static_cast<Underlying>(value));
    } else {
      detail::AppendUnsigned(out, static_cast<Underlying>(value));
    }
  } else {
    static_assert(detail::Streamable<U>,
                  "a printed value needs a default text form or operator<<");
    std::ostringstream stream;
    stream << value;
    out.append(std::move(stream).str());
  }
}

// The text of `args` in their default forms, separated by single spaces and
// ended by one line feed.
template <typename... Args>
std::string FormatLine(const Args&... args) {
  std::string line;
  bool first = true;
  ((first ? void(first = false) : line.push_back(' '), AppendValue(line, args)),
   ...);
  line.push_back('\n');
  return line;
}

// Writes `text` to standard output at once, in order with everything else
// written through stdio. A failed write is ignored: printing is never the
// reason a program stops.
void WriteStandardOutput(std::string_view text);

// Prints FormatLine(args...) to standard output.
template <typename... Args>
void PrintLine(const Args&... args) {
  WriteStandardOutput(FormatLine(args...));
}

}  // namespace harness

#endif  // HARNESS_PRINT_H_
