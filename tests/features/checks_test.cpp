// HARNESS_EXPECT and HARNESS_REQUIRE as a suite writes them: every
// comparison failing once, operands with side effects, a type without a text
// form, extra values, and a REQUIRE that ends the test.
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

struct Opaque {
  int id;
  bool operator==(const Opaque&) const = default;
};

int Next(int& counter) { return ++counter; }

}  // namespace

HARNESS_TEST_CASE(TestExpectTable) {
  const int n = 2;
  const std::string word = "abc";
  HARNESS_EXPECT(t, n == 3);
  HARNESS_EXPECT(t, n != 2);
  HARNESS_EXPECT(t, n < 2);
  HARNESS_EXPECT(t, n <= 1);
  HARNESS_EXPECT(t, n > 2);
  HARNESS_EXPECT(t, n >= 3);
  HARNESS_EXPECT(t, word == "abd", "in", word.size(), "letters");
  HARNESS_EXPECT(t, Opaque{1} == Opaque{2});
  HARNESS_EXPECT(t, std::vector<int>{}.size() > 0u);
  HARNESS_EXPECT(t, word.empty());
  HARNESS_EXPECT(t, n == 2);  // passes: no entry
  int calls = 0;
  HARNESS_EXPECT(t, Next(calls) == 5);
  t.Log("Next was called", calls, "time(s)");
}

HARNESS_TEST_CASE(TestRequireStops) {
  const std::vector<int> lines;
  HARNESS_REQUIRE(t, lines.size() == 1u, "lines read");
  t.Log("never logged");
}
