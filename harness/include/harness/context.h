// What a test and a benchmark have in common: a log, and a way to fail or
// skip.
//
// Every operation is safe to call from several threads at once. The
// operations that end the routine at once (FailNow, Fatal, SkipNow, Skip)
// unwind the routine's stack, so destructors run; they do so only on the
// routine's own thread. Called from any other thread they cannot stop the
// routine: they mark it failed, say so in its log, and end the calling
// thread by unwinding it (pthread_exit). That thread must let the unwinding
// through: a noexcept function on its stack, or a catch (...) that does not
// rethrow, makes the C++ runtime end the process (reported, status 2). On
// the routine's own thread the unwinding is an object that is not a
// std::exception; a catch (...) in the routine
// catches it and must rethrow it, or the routine fails with a log entry
// saying that the unwinding was caught.
//
// A test's context stays valid after the test ended, for threads that
// outlive it, but a call then belongs to no test: it is reported on standard
// error and fails the run (a call that would end the routine ends the
// calling thread). A benchmark's context must not be used once its call
// returned.
#ifndef HARNESS_CONTEXT_H_
#define HARNESS_CONTEXT_H_

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "harness/light_utility.h"
#include "harness/print.h"
#include "harness/text.h"

namespace harness {

namespace detail {

class ContextLink;

// The first value of a log call, with the file and line of the call. Taking
// the call site through an implicit conversion of the first argument is what
// lets Log be variadic and still know where it was called. It refers to the
// value, which lives until the end of the call's full expression.
class Located {
 public:
  template <typename T>
  Located(const T& value, const char* file = __builtin_FILE(),
          int line = __builtin_LINE())
      : value_(LogValueOf(value)), file_(file), line_(line) {}

  PrintedValue value() const { return value_; }
  const char* file() const { return file_; }
  int line() const { return line_; }

 private:
  PrintedValue value_;
  const char* file_;
  int line_;
};

// Whether a copy of F, as the harness keeps what it is given, can be called
// with Args.
template <typename F, typename... Args>
concept CallableCopy =
    std::invocable<std::add_lvalue_reference_t<std::decay_t<F>>, Args...>;

// Calls `callable` with `argument` as std::invoke does: a function object or
// a function with it, a pointer to a member of the argument's type on it.
// What the call returns is dropped.
template <typename Callable, typename Argument>
void CallWith(Callable& callable, Argument& argument) {
  if constexpr (std::is_member_function_pointer_v<Callable>) {
    static_cast<void>((argument.*callable)());
  } else if constexpr (std::is_member_object_pointer_v<Callable>) {
    static_cast<void>(argument.*callable);
  } else {
    static_cast<void>(callable(argument));
  }
}

// Whether `callable` is a null pointer to a function or member: an empty
// callable, which the harness does not call but throws
// std::bad_function_call for, as an empty std::function does.
template <typename Callable>
bool IsEmptyCallable(const Callable& callable) {
  if constexpr (std::is_pointer_v<Callable> ||
                std::is_member_pointer_v<Callable>) {
    return callable == nullptr;
  } else {
    return false;
  }
}

// The routine of a subtest or sub-benchmark, held by the harness for as long
// as the child runs: any callable that takes the child's context, captures
// and all. MakeChildRoutine makes one on the heap; the harness deletes it.
template <typename ChildContext>
class ChildRoutine {
 public:
  virtual ~ChildRoutine() = default;
  virtual void Call(ChildContext& context) = 0;
};

template <typename ChildContext, typename Routine>
class ChildRoutineOf final : public ChildRoutine<ChildContext> {
 public:
  explicit ChildRoutineOf(Routine routine) : routine_(std::move(routine)) {}
  void Call(ChildContext& context) override { CallWith(routine_, context); }

 private:
  Routine routine_;
};

template <typename ChildContext, typename Routine>
ChildRoutine<ChildContext>* MakeChildRoutine(Routine&& routine) {
  return new ChildRoutineOf<ChildContext, std::decay_t<Routine>>(
      std::forward<Routine>(routine));
}

}  // namespace detail

// The operations TestContext and BenchContext share; a routine gets one of
// those, never a bare Context.
class Context {
 public:
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Adds one entry to the log: the values in their default text form (see
  // print.h), separated by spaces, with the file and line of the call. In a
  // verbose run the entry is printed at once; otherwise it is printed only if
  // the routine fails.
  template <typename... Rest>
  void Log(detail::Located first, const Rest&... rest) {
    const detail::PrintedValue values[] = {first.value(),
                                           detail::LogValueOf(rest)...};
    AddLog(values, 1 + static_cast<int>(sizeof...(Rest)), first.file(),
           first.line());
  }

  // Log, then mark the routine failed; it goes on running. The entry also
  // shows the scopes alive on this thread for this routine (scope.h).
  template <typename... Rest>
  void Error(detail::Located first, const Rest&... rest) {
    const detail::PrintedValue values[] = {first.value(),
                                           detail::LogValueOf(rest)...};
    AddFailureLog(values, 1 + static_cast<int>(sizeof...(Rest)), first.file(),
                  first.line());
    Fail();
  }

  // Error, then end the routine at once.
  template <typename... Rest>
  [[noreturn]] void Fatal(detail::Located first, const Rest&... rest) {
    const detail::PrintedValue values[] = {first.value(),
                                           detail::LogValueOf(rest)...};
    AddFailureLog(values, 1 + static_cast<int>(sizeof...(Rest)), first.file(),
                  first.line());
    FailNow();
  }

  // Log, then end the routine at once as skipped. A routine that has already
  // failed stays failed.
  template <typename... Rest>
  [[noreturn]] void Skip(detail::Located first, const Rest&... rest) {
    Log(first, rest...);
    SkipNow();
  }

  // Marks the routine failed; it goes on running.
  void Fail();
  // Marks the routine failed and ends it at once. From another thread than
  // the routine's, marks it failed, logs why it could not end it, and ends
  // the calling thread instead (see above).
  [[noreturn]] void FailNow();
  // Ends the routine at once as skipped (same thread rule as FailNow).
  [[noreturn]] void SkipNow();

  // Whether the routine has been marked failed so far: by Fail, Error,
  // FailNow, Fatal or a failed check, on any thread.
  bool Failed() const;
  // Whether SkipNow or Skip has ended the routine, as code that still runs
  // afterwards (a destructor, another thread) may ask. A routine that also
  // failed ends as failed.
  bool Skipped() const;
  // The registered name of the test or benchmark, valid as long as the
  // context.
  Text Name() const;

 protected:
  explicit Context(detail::ContextLink& link) : link_(link) {}
  ~Context() = default;

  detail::ContextLink& Link() const { return link_; }

 private:
  // Adds the entry that the `count` values make, as one line.
  void AddLog(const detail::PrintedValue* values, int count, const char* file,
              int line);
  void AddLog(std::string message, const char* file, int line);
  // AddLog for an entry that fails the routine: with the failure scopes.
  void AddFailureLog(const detail::PrintedValue* values, int count,
                     const char* file, int line);
  void AddFailureLog(std::string message, const char* file, int line);

  detail::ContextLink& link_;
};

// The number of processors that the tests and benchmarks currently run on:
// the element of -test.cpu being applied, or the number the process could use
// at start when -test.cpu is empty. A -test.cpu count may be far above the
// processors there are (up to 2^63 - 1), and is reported as given: code that
// starts work per processor should bound it by what it needs.
std::int64_t Procs();

// Whether the run was started with -test.short: a long test may then run a
// shorter version of itself or skip. False before the flags are parsed.
bool Short();

}  // namespace harness

#endif  // HARNESS_CONTEXT_H_
