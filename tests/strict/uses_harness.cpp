// harness.h, the header a test file includes, with one test and one
// benchmark, under the strict warnings of strict_headers.sh. The file
// includes none of the standard strings: the text the harness gives back
// reads, compares, prints and grows without them.
#include <cstdint>
#include <cstdio>

#include "harness/harness.h"

HARNESS_PACKAGE("orvane/tests/strict");

HARNESS_TEST_CASE(TestEverything) { HARNESS_EXPECT(t, t.Name().size() > 0u); }

HARNESS_TEST_CASE(TestText) {
  const harness::Text name = t.Name();
  HARNESS_EXPECT(t, name == "TestText");
  HARNESS_EXPECT(t, name.substr(4) == "Text", "in", name);
  const auto file = t.TempDir() + "/file";
  std::FILE* const opened = std::fopen(file.c_str(), "w");
  HARNESS_REQUIRE(t, opened != nullptr, "for", file);
  std::fclose(opened);
  t.Run(name, [](harness::TestContext& st) { st.Log(st.Name()); });
  harness::PrintLine("name", name, file);
}

HARNESS_BENCHMARK_CASE(BenchmarkEverything) {
  for (std::int64_t i = 0; i < b.N; ++i) harness::Keep(i);
}
