// Fuzz targets: a third kind of routine beside tests and benchmarks, whose
// body takes typed arguments that come from seeds, from files of a corpus
// and, under -test.fuzz, from the fuzzing engine.
//
//   #include "harness/fuzz.h"
//
//   HARNESS_FUZZ_CASE(FuzzParse) {            // `f` is the FuzzContext
//     f.Add(std::string("a=1"), 3);
//     f.Add(std::string(""), 0);
//     f.Fuzz([](harness::TestContext& t, std::string_view text, int width) {
//       if (Format(Parse(text), width).size() < text.size()) t.Error(text);
//     });
//   }
//
// An ordinary run runs FuzzParse as a test whose subtests are its seeds,
// named seed#0, seed#1, ..., then the files of its corpus directory, named by
// file name in byte order; -test.run=FuzzParse/seed#1 selects one of them, and
// listing, -test.v, the reports and -test.isolate treat the target like any
// test. The corpus directory is testdata/fuzz/<Name>/ beside the source file
// that declares the target (its path as the compiler saw it, so a relative
// path is taken from the current directory), or <DIR>/<Name>/ under
// -test.fuzzcorpus=DIR; a directory that is not there holds no files.
//
// A corpus file is text a person can read and edit: a first line naming the
// format, then one line per argument of the body, in order:
//
//   orvane fuzz v1
//   string("a=1\n\x00")
//   int32(3)
//
// The types are string (std::string and std::string_view), bytes
// (std::vector<std::uint8_t> and std::span<const std::uint8_t>), bool, char,
// int8 to int64 and uint8 to uint64 (every integer type, by its width and
// signedness), float and double. Inside the quotes, \\ \" \n \r \t and \xNN
// stand for a byte, every other byte but the controls stands for itself.
//
// The body takes the TestContext and at least one argument, each of those
// types by value or by const reference; the view types (std::string_view,
// std::span) see memory that lasts until the body returns. The body is the
// same as a test's: Error, Fatal, Skip, checks, Log, Cleanup and TempDir all
// work on its `t`, and an escaped exception fails it. A seed whose argument
// types differ from the body's, or a corpus file that cannot be read or
// decoded, fails its subtest with a message naming it.
//
// This header is not part of harness/harness.h: a file that declares fuzz
// targets includes it.
#ifndef HARNESS_FUZZ_H_
#define HARNESS_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/registration.h"
#include "harness/suite.h"
#include "harness/test_context.h"

namespace harness {

class FuzzContext;

// A fuzz target's routine: it gives seeds with f.Add and the body with
// f.Fuzz.
using FuzzFunction = void (*)(FuzzContext&);

namespace detail {

// The kinds of the arguments a body takes; the integer kinds by width.
enum class FuzzKind : unsigned char {
  kString,
  kBytes,
  kBool,
  kChar,
  kInt8,
  kInt16,
  kInt32,
  kInt64,
  kUint8,
  kUint16,
  kUint32,
  kUint64,
  kFloat,
  kDouble,
};

// One argument as the library reads and writes it: its kind and its bytes,
// the characters of a byte string or the object representation of a number
// (a bool's is one byte, 0 or 1).
struct FuzzArgument {
  FuzzKind kind;
  const void* data;
  std::size_t size;
};

template <typename T>
inline constexpr bool kFuzzByteString =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
template <typename T>
inline constexpr bool kFuzzByteVector =
    std::is_same_v<T, std::vector<std::uint8_t>> ||
    std::is_same_v<T, std::span<const std::uint8_t>>;
template <typename T>
inline constexpr bool kFuzzNumber =
    std::is_same_v<T, bool> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_integral_v<T>;

// Whether a body may take an argument of type T (cv and reference removed).
template <typename T>
inline constexpr bool kFuzzType =
    kFuzzByteString<T> || kFuzzByteVector<T> || kFuzzNumber<T>;

template <typename T>
consteval FuzzKind FuzzKindOf() {
  if constexpr (kFuzzByteString<T>) {
    return FuzzKind::kString;
  } else if constexpr (kFuzzByteVector<T>) {
    return FuzzKind::kBytes;
  } else if constexpr (std::is_same_v<T, bool>) {
    return FuzzKind::kBool;
  } else if constexpr (std::is_same_v<T, char>) {
    return FuzzKind::kChar;
  } else if constexpr (std::is_same_v<T, float>) {
    return FuzzKind::kFloat;
  } else if constexpr (std::is_same_v<T, double>) {
    return FuzzKind::kDouble;
  } else if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1   ? FuzzKind::kInt8
           : sizeof(T) == 2 ? FuzzKind::kInt16
           : sizeof(T) == 4 ? FuzzKind::kInt32
                            : FuzzKind::kInt64;
  } else {
    return sizeof(T) == 1   ? FuzzKind::kUint8
           : sizeof(T) == 2 ? FuzzKind::kUint16
           : sizeof(T) == 4 ? FuzzKind::kUint32
                            : FuzzKind::kUint64;
  }
}

// The argument a seed value gives; a string literal or other C string is a
// string.
template <typename T>
FuzzArgument SeedArgument(const T& value) {
  if constexpr (std::is_convertible_v<const T&, const char*>) {
    const char* text = value;
    return {FuzzKind::kString, text, std::strlen(text)};
  } else {
    static_assert(kFuzzType<T>,
                  "a seed argument is a byte string (std::string, "
                  "std::string_view, std::vector<std::uint8_t>, "
                  "std::span<const std::uint8_t>), bool, an integer, float "
                  "or double");
    if constexpr (kFuzzByteString<T> || kFuzzByteVector<T>) {
      return {FuzzKindOf<T>(), value.data(), value.size()};
    } else {
      return {FuzzKindOf<T>(), &value, sizeof(T)};
    }
  }
}

// The body's argument of type T that `argument`, of T's kind, holds.
template <typename T>
T FuzzValueAs(const FuzzArgument& argument) {
  if constexpr (kFuzzByteString<T>) {
    return T(static_cast<const char*>(argument.data), argument.size);
  } else if constexpr (kFuzzByteVector<T>) {
    const auto* bytes = static_cast<const std::uint8_t*>(argument.data);
    return T(bytes, bytes + argument.size);
  } else {
    T value;
    std::memcpy(&value, argument.data, sizeof(T));
    return value;
  }
}

// A body as the library calls it: the kinds of its arguments, and a call
// with exactly that many arguments of those kinds.
class FuzzBody {
 public:
  virtual std::span<const FuzzKind> Kinds() const = 0;
  virtual void Call(TestContext& t, const FuzzArgument* arguments) const = 0;

 protected:
  ~FuzzBody() = default;
};

template <typename Body, typename... Args>
class FuzzBodyOf final : public FuzzBody {
 public:
  static_assert(sizeof...(Args) > 0,
                "the body takes at least one argument after the TestContext");
  static_assert(
      ((kFuzzType<std::remove_cvref_t<Args>> &&
        (!std::is_reference_v<Args> ||
         std::is_const_v<std::remove_reference_t<Args>>)) &&
       ...),
      "each argument of the body after the TestContext is a byte string "
      "(std::string, std::string_view, std::vector<std::uint8_t>, "
      "std::span<const std::uint8_t>), bool, an integer, float or double, "
      "by value or by const reference");

  explicit FuzzBodyOf(Body& body) : body_(body) {}

  std::span<const FuzzKind> Kinds() const override { return kKinds; }
  void Call(TestContext& t, const FuzzArgument* arguments) const override {
    CallWith(t, arguments, std::index_sequence_for<Args...>{});
  }

 private:
  static constexpr FuzzKind kKinds[] = {
      FuzzKindOf<std::remove_cvref_t<Args>>()...};

  template <std::size_t... kIndex>
  void CallWith(TestContext& t, const FuzzArgument* arguments,
                std::index_sequence<kIndex...>) const {
    static_cast<void>(
        body_(t, FuzzValueAs<std::remove_cvref_t<Args>>(arguments[kIndex])...));
  }

  Body& body_;
};

// The argument types of a body: a lambda or other function object with one
// call operator, or a function.
template <typename Signature>
struct FuzzSignature {
  static_assert(sizeof(Signature) == 0,
                "the body of f.Fuzz is a function or a lambda taking "
                "(harness::TestContext&, arguments...), with no auto "
                "parameters");
};
template <typename R, typename... Args>
struct FuzzSignature<R(TestContext&, Args...)> {
  template <typename Body>
  using Holder = FuzzBodyOf<Body, Args...>;
};
template <typename R, typename... Args>
struct FuzzSignature<R(TestContext&, Args...) noexcept>
    : FuzzSignature<R(TestContext&, Args...)> {};

template <typename Member>
struct FuzzMemberSignature;
template <typename C, typename F>
struct FuzzMemberSignature<F C::*> : FuzzSignature<F> {};
template <typename R, typename C, typename... Args>
struct FuzzMemberSignature<R (C::*)(TestContext&, Args...) const>
    : FuzzSignature<R(TestContext&, Args...)> {};
template <typename R, typename C, typename... Args>
struct FuzzMemberSignature<R (C::*)(TestContext&, Args...) const noexcept>
    : FuzzSignature<R(TestContext&, Args...)> {};

template <typename Body>
struct FuzzBodyTraits : FuzzMemberSignature<decltype(&Body::operator())> {};
template <typename R, typename... Args>
struct FuzzBodyTraits<R (*)(TestContext&, Args...)>
    : FuzzSignature<R(TestContext&, Args...)> {};
template <typename R, typename... Args>
struct FuzzBodyTraits<R (*)(TestContext&, Args...) noexcept>
    : FuzzSignature<R(TestContext&, Args...)> {};
template <typename R, typename... Args>
struct FuzzBodyTraits<R(TestContext&, Args...)>
    : FuzzSignature<R(TestContext&, Args...)> {};

// The state of one run of a target's routine, kept by the library.
class FuzzRun;

// Runs the fuzz target whose routine is `routine` on the test context `t`:
// what the test entry of HARNESS_FUZZ calls.
void RunFuzzTarget(TestContext& t, FuzzFunction routine);

template <FuzzFunction kRoutine>
void FuzzTestFunction(TestContext& t) {
  RunFuzzTarget(t, kRoutine);
}

// Records the fuzz target `routine` under the routine's name and returns
// its test entry, whose function is `test`.
Test FuzzTest(RoutineName routine, FuzzFunction function, TestFunction test,
              Labels labels = {});

}  // namespace detail

// What the harness hands a fuzz target's routine.
class FuzzContext {
 public:
  // Made by the harness for each run of the target; a suite never makes one.
  explicit FuzzContext(detail::FuzzRun& run) : run_(run) {}
  FuzzContext(const FuzzContext&) = delete;
  FuzzContext& operator=(const FuzzContext&) = delete;

  // Adds a seed: one input of the body, its arguments in order, of the
  // body's types (by kind: a std::string seeds a std::string_view argument,
  // an int seeds an int, a C string seeds a byte string). A seed whose kinds
  // differ from the body's fails its subtest, naming the seed and both
  // lists. Call it before Fuzz: a seed added after Fuzz fails the target.
  template <typename... Args>
  void Add(const Args&... args) {
    static_assert(sizeof...(Args) > 0, "a seed has at least one argument");
    const detail::FuzzArgument arguments[] = {detail::SeedArgument(args)...};
    AddSeed(arguments, sizeof...(Args));
  }

  // Gives the body and runs it: on each seed and corpus file in an ordinary
  // run, on the engine's inputs under -test.fuzz. Call it once, last; the
  // body is `(harness::TestContext& t, Args... args)` for argument types as
  // the file comment lists, a lambda or a function. A second call fails the
  // target and runs nothing.
  template <typename Body>
  void Fuzz(Body&& body) {
    using Plain = std::remove_cvref_t<Body>;
    using Holder = typename detail::FuzzBodyTraits<std::conditional_t<
        std::is_function_v<Plain>, Plain,
        std::decay_t<Plain>>>::template Holder<std::remove_reference_t<Body>>;
    const Holder holder(body);
    RunBody(holder);
  }

 private:
  void AddSeed(const detail::FuzzArgument* arguments, std::size_t count);
  void RunBody(const detail::FuzzBody& body);

  detail::FuzzRun& run_;
};

}  // namespace harness

// HARNESS_FUZZ(FuzzX): the test entry of the fuzz target FuzzX, a
// `void FuzzX(harness::FuzzContext&)`, for a Suite list (suite.h), labels
// after the routine if any:
//   const harness::Suite kSuite{"example.org/parser",
//                               {HARNESS_TEST(TestParse),
//                                HARNESS_FUZZ(FuzzParse)}};
#define HARNESS_FUZZ(routine, ...)                                            \
  ::harness::detail::FuzzTest(                                                \
      ::harness::detail::RoutineName{#routine, __FILE__, __LINE__}, &routine, \
      &::harness::detail::FuzzTestFunction<&routine> __VA_OPT__(, )           \
          __VA_ARGS__)

// Defines and registers the fuzz target `routine`, as HARNESS_TEST_CASE
// does a test (registration.h); the body follows as a function body with
// `f`, the harness::FuzzContext, in scope. Labels may follow the routine.
#define HARNESS_FUZZ_CASE(routine, ...)                      \
  static void routine(::harness::FuzzContext&);              \
  static const ::harness::detail::CaseRegistration           \
      harness_case_registration_##routine(                   \
          HARNESS_FUZZ(routine __VA_OPT__(, ) __VA_ARGS__)); \
  static void routine([[maybe_unused]] ::harness::FuzzContext& f)

#endif  // HARNESS_FUZZ_H_
