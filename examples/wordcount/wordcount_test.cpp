// wordcount.test: the suite that the README and docs/writing-suites.md
// quote, in the macro form.
// readme-begin wordcount
#include "wordcount.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "harness/harness.h"

HARNESS_TEST_CASE(TestCountWords) {
  HARNESS_EXPECT(t, CountWords("") == 0u);
  HARNESS_EXPECT(t, CountWords("  one two\tthree\n") == 3u);
}

HARNESS_TEST_CASE(TestCountWordsInFile) {
  const std::string path = t.TempDir() + "/words.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before fopen reads it.
  std::ofstream(path) << "alpha beta\ngamma\n";
  std::FILE* file = std::fopen(path.c_str(), "r");
  // CountWords and fclose both need a non-null stream, so this check precedes them.
  HARNESS_REQUIRE(t, file != nullptr, "cannot open", path);
  t.Cleanup([file] { std::fclose(file); });
  HARNESS_EXPECT(t, CountWords(file) == 3u, "in", path);
}

HARNESS_TEST_CASE(TestCountWordsLongText) {
  if (harness::Short()) t.Skip("long; skipped under -test.short");
  std::string text;
  // The trailing space keeps the words apart; without it the text would count as one word.
  for (int i = 0; i < 1'000'000; ++i) text += "word ";
  HARNESS_EXPECT(t, CountWords(text) == 1'000'000u);
}

HARNESS_BENCHMARK_CASE(BenchmarkCountWords) {
  // With no separator, the 4096 bytes form a single word.
  const std::string text(4096, 'x');
  b.SetBytes(static_cast<std::int64_t>(text.size()));
  for (auto _ : b) harness::Keep(CountWords(text));
}
// readme-end wordcount
