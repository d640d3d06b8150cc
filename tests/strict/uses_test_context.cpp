// Every operation of test_context.h, under the strict warnings of
// strict_headers.sh.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "harness/test_context.h"

namespace {

struct Row {
  std::string_view name;
  int input;
};

constexpr Row kRows[] = {{"one", 1}, {"two", 2}};

template <typename T>
void Typed(harness::TestContext& st) {
  const T value{};
  st.Log("typed", value);
}

void Plain(harness::TestContext& st) { st.Log("plain"); }

// A routine with state and a const call operator, as a function object.
class Counter {
 public:
  explicit Counter(int start) : start_(start) {}
  // Const, so that the routine can be called through a const object such as the named counter in
  // UsesTestContext.
  void operator()(harness::TestContext& st) const { st.Log("from", start_); }

 private:
  int start_;
};

}  // namespace

void UsesTestContext(harness::TestContext& t) {
  t.Parallel();
  const std::string dir = t.TempDir();
  t.Setenv("STRICT_HEADERS", dir);
  std::FILE* file = std::fopen("/dev/null", "r");
  t.Cleanup([file] {
    // The open may have failed, and fclose must not be given a null pointer.
    if (file != nullptr) std::fclose(file);
  });
  // The unique_ptr makes this closure move-only, and it returns an int: Cleanup has to take a
  // callable that cannot be copied and whose result nobody wants.
  t.Cleanup([owned = std::make_unique<int>(3)] { return *owned; });
  t.Cleanup(nullptr);
  for (const Row& row : kRows) {
    // Capturing by reference is sound here because kRows has static storage and outlasts every
    // subtest. Both inputs are positive, so the error branch is compiled but not taken.
    t.Run(row.name, [&row](harness::TestContext& st) {
      if (row.input < 0) st.Error("negative", row.input);
    });
  }
  for (std::size_t size : {std::size_t{1}, std::size_t{64}}) {
    t.Run("size=" + std::to_string(size),
          [size](harness::TestContext& st) { st.Log("size", size); });
  }
  const bool passed = t.Run("plain", Plain);
  // A pointer to a member function is called with the subtest's context as its object.
  t.Run("member", &harness::TestContext::Fail);
  t.Run("typed", Typed<int>);
  t.Run("function object", Counter(passed ? 1 : 2));
  const Counter counter(3);
  t.Run("named function object", counter);
  t.Run(std::string("moved"),
        [owned = std::make_unique<int>(4)](harness::TestContext& st) {
          st.Log(*owned);
        });
  HARNESS_SECTION(t, "outer") {
    // Declared inside the outer section, so each entry into that section starts again from 0.
    int state = 0;
    HARNESS_SECTION(t, "inner") { ++state; }
    HARNESS_SECTION(t, std::string("as a string")) {
      HARNESS_SECTION(t, "nested again") { state += 2; }
    }
    t.Log(state);
  }
  for (const Row& row : kRows) {
    HARNESS_SECTION(t, row.name) { t.Log(row.input); }
  }
}
