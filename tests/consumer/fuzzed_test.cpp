// A fuzz target as a user of the installed harness writes one, in a suite
// built with harness_add_suite's FUZZ option.
#include <string>
#include <string_view>

#include "harness/fuzz.h"
#include "harness/harness.h"

HARNESS_FUZZ_CASE(FuzzReverse) {
  f.Add(std::string("abc"));
  f.Fuzz([](harness::TestContext& t, std::string_view text) {
    const std::string reversed(text.rbegin(), text.rend());
    if (std::string(reversed.rbegin(), reversed.rend()) != text) {
      t.Error("reversing twice changed", text);
    }
  });
}
