// A suite declared as one list, with a fuzz target among its tests.
#include <string>
#include <string_view>

#include "harness/fuzz.h"
#include "harness/harness.h"

namespace {

void TestFirst(harness::TestContext& t) { t.Log("the list's first test"); }

void FuzzListed(harness::FuzzContext& f) {
  f.Add(std::string("listed"), 7u);
  f.Fuzz([](harness::TestContext& t, std::string_view word, unsigned n) {
    t.Log(word, n);
  });
}

}  // namespace

const harness::Suite kSuite{
    "orvane/tests/fuzzing/listed",
    {HARNESS_TEST(TestFirst),
     HARNESS_FUZZ(FuzzListed, harness::Labels{"fuzz"})}};
