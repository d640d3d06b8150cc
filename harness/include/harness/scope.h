// Context for failures: values, and the call site of a helper, that every
// failure entry of a routine shows while they are alive.
//
//   for (const Row& row : kRows) {
//     auto scope = harness::Scope(t, "row", row.name, "input", row.input);
//     HARNESS_EXPECT(t, Parse(row.input) == row.want);
//   }
//
// A failure in the loop then reads
//
//       parse_test.cpp:31: HARNESS_EXPECT(Parse(row.input) == row.want): 3 == 4
//           row plus input 1+2
//
// A helper that checks on behalf of its callers takes a Location defaulted
// to its call site, and points its failures there:
//
//   void ExpectRoundTrip(harness::TestContext& t, std::string_view text,
//                        harness::Location caller = harness::Location::Here())
//                        {
//     auto scope = harness::CalledFrom(t, caller);
//     HARNESS_EXPECT(t, Print(Parse(text)) == text);
//   }
//
// Its failures are located at the caller's line, and a further line gives the
// check's own place, `at round_trip.h:14`. Helpers that call helpers build a
// chain: the outermost caller locates the entry, the rest follow as `at`
// lines, in call order.
//
// A scope belongs to the routine whose context it was made with and to the
// thread that made it: it applies to that routine's failure entries (failed
// checks, Error, Fatal; not Log) made on that thread, from its construction
// to its destruction, nested scopes in the order they were made. Entries of
// subtests and of other threads do not show it. Scopes are local objects:
// each must end on the thread that made it, in reverse order of making,
// which a local variable does by itself.
#ifndef HARNESS_SCOPE_H_
#define HARNESS_SCOPE_H_

#include <iosfwd>

#include "harness/context.h"
#include "harness/print.h"

namespace harness {

// A place in the source: the call site when defaulted.
struct Location {
  static constexpr Location Here(const char* file = __builtin_FILE(),
                                 int line = __builtin_LINE()) {
    return Location{file, line};
  }

  const char* file;
  int line;
};

// While alive, adds its text or its location to the failure entries of one
// routine made on the thread that made it. Made by Scope and CalledFrom.
class [[nodiscard]] FailureScope {
 public:
  // Values, printed as Log prints them, on a line of their own.
  FailureScope(const Context& context, std::string text);
  FailureScope(const Context& context, const detail::PrintedValue* values,
               int count);
  // The call site the routine's failure entries are located at.
  FailureScope(const Context& context, Location caller);
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;
  ~FailureScope();

  // The library reads the scopes of a thread through these.
  const FailureScope* Outer() const { return outer_; }
  const Context* Owner() const { return context_; }
  // The values' line; empty for a caller's location.
  const std::string& Text() const;
  const Location& Caller() const { return caller_; }
  bool IsCaller() const { return caller_.file != nullptr; }

 private:
  const Context* context_;
  const FailureScope* outer_;
  std::string* text_;
  Location caller_;
};

// A scope whose values (at least one) are shown, as Log shows them and
// separated by spaces, in every failure entry of `context`'s routine made on
// this thread while it lives. The values are printed when it is made.
template <typename First, typename... Rest>
FailureScope Scope(const Context& context, const First& first,
                   const Rest&... rest) {
  const detail::PrintedValue values[] = {detail::LogValueOf(first),
                                         detail::LogValueOf(rest)...};
  return FailureScope(context, values, 1 + static_cast<int>(sizeof...(Rest)));
}

// A scope that locates the failure entries of `context`'s routine made on
// this thread at `caller` while it lives; the entry's own place follows it.
inline FailureScope CalledFrom(const Context& context, Location caller) {
  return FailureScope(context, caller);
}

}  // namespace harness

#endif  // HARNESS_SCOPE_H_
