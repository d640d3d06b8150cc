// checksum.test: table-driven tests and sub-benchmarks, the way the
// documentation recommends writing parameterised, typed and fixture-style
// cases. The documentation quotes the parts between the "readme" marks, and
// a test checks that the quotes still match.
#include "checksum.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/harness.h"

namespace {

using checksum::Fnv1a;

// readme-begin table-driven
struct Fnv1aCase {
  std::string_view name;
  std::string_view data;
  std::uint64_t want;
};

constexpr Fnv1aCase kFnv1aCases[] = {
    {"empty", "", 0xcbf29ce484222325},
    {"one byte", "a", 0xaf63dc4c8601ec8c},
    {"word", "foobar", 0x85944171f73967e8},
    {"two words", "hello world", 0x779a65e7023cd2e7},
};

// One subtest per row: each reports under its own name, a failing row does
// not hide the others, and -test.run='TestFnv1a$/^word$' runs just that
// one. The subtest's context is `st`, so that it does not hide the test's
// `t` (which -Wshadow would report).
void TestFnv1a(harness::TestContext& t) {
  for (const Fnv1aCase& c : kFnv1aCases) {
    t.Run(c.name, [&c](harness::TestContext& st) {
      if (const std::uint64_t got = Fnv1a(c.data); got != c.want) {
        st.Error("Fnv1a(", c.data, ") =", got, "want", c.want);
      }
    });
  }
}

constexpr std::size_t kSizes[] = {1, 64, 4096};

// Shared set-up, what a fixture would provide: the same buffer of `size`
// bytes for every subtest and sub-benchmark that asks for it.
std::string Buffer(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<char>(i * 31 + 7);
  }
  return data;
}

void TestFnv1aSeesEveryByte(harness::TestContext& t) {
  for (std::size_t size : kSizes) {
    t.Run("size=" + std::to_string(size), [size](harness::TestContext& st) {
      const std::string data = Buffer(size);
      const std::uint64_t sum = Fnv1a(data);
      for (std::size_t i : {std::size_t{0}, size / 2, size - 1}) {
        std::string changed = data;
        changed[i] ^= 1;
        if (Fnv1a(changed) == sum) st.Error("flipping byte", i, "kept", sum);
      }
    });
  }
}

// Typed cases: one routine template, run once per type.
template <typename Text>
void CheckFoobar(harness::TestContext& t) {
  const Text text = "foobar";
  if (Fnv1a(text) != 0x85944171f73967e8) t.Error("wrong sum of", text);
}

void TestFnv1aTakesAnyText(harness::TestContext& t) {
  t.Run("std::string", CheckFoobar<std::string>);
  t.Run("std::string_view", CheckFoobar<std::string_view>);
  t.Run("const char*", CheckFoobar<const char*>);  // runs as const_char*
}
// readme-end table-driven

// readme-begin sub-benchmarks
// One sub-benchmark per size, each measured and reported on its own line:
// BenchmarkFnv1a/size=64-8, and so on.
void BenchmarkFnv1a(harness::BenchContext& b) {
  for (std::size_t size : kSizes) {
    b.Run("size=" + std::to_string(size), [size](harness::BenchContext& sb) {
      const std::string data = Buffer(size);
      for (auto _ : sb) harness::Keep(Fnv1a(data));  // the set-up is not timed
    });
  }
}
// readme-end sub-benchmarks

const harness::Suite kSuite{
    "orvane/examples/checksum",
    {HARNESS_TEST(TestFnv1a), HARNESS_TEST(TestFnv1aSeesEveryByte),
     HARNESS_TEST(TestFnv1aTakesAnyText)},
    {HARNESS_BENCHMARK(BenchmarkFnv1a)}};

}  // namespace
