// keyvalue.test: a fuzz target and a test of ParsePair, the example that
// docs/fuzzing.md quotes.
// readme-begin fuzz-target
#include "keyvalue.h"

#include "harness/fuzz.h"
#include "harness/harness.h"

// Any line that parses formats back to itself, and its key holds no '='.
HARNESS_FUZZ_CASE(FuzzRoundTrip) {
  f.Add(std::string("width=3"));
  f.Add(std::string("name=a=b"));
  f.Add(std::string("=empty key"));
  f.Fuzz([](harness::TestContext& t, std::string_view line) {
    const auto pair = ParsePair(line);
    if (!pair) return;
    HARNESS_EXPECT(t, pair->key.find('=') == std::string_view::npos);
    HARNESS_EXPECT(t, FormatPair(*pair) == line);
  });
}
// readme-end fuzz-target

HARNESS_TEST_CASE(TestParsePair) {
  const auto pair = ParsePair("width=3");
  HARNESS_REQUIRE(t, pair.has_value());
  HARNESS_EXPECT(t, pair->key == "width");
  HARNESS_EXPECT(t, pair->value == "3");
  HARNESS_EXPECT_FALSE(t, ParsePair("=3").has_value());
}
