/*
 * Checks both functions against tables of cases, each pairing an input with the exact result
 * expected. The parser's table mixes status lines with near misses that each break one rule, and
 * the formatter's table fixes how the time and the rate are rounded.
 */
#include "fuzz_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace harness::detail {
namespace {

using namespace std::chrono_literals;

// An empty `status` means that the line must be refused.
struct StatusCase {
  std::string_view line;
  std::optional<EngineStatus> status;
};

TEST(ParseEngineStatus, ReadsStatusLinesAndNothingElse) {
  // The refused lines break the rules one at a time: no labels, no '#', no digits before the tab,
  // a letter among them, a space for the tab, and a label without a number after it. The long DONE
  // line shows that counts of several digits are read whole.
  const StatusCase cases[] = {
      {"#4096\tpulse  cov: 45 ft: 61 corp: 12/204b lim: 43 exec/s: 2048 "
       "rss: 31Mb",
       EngineStatus{.coverage = 45, .corpus = 12}},
      {"#121\tNEW    cov: 3 ft: 3 corp: 2/5b lim: 4 exec/s: 0 rss: 27Mb L: "
       "4/4 MS: 4 CrossOver-ShuffleBytes-",
       EngineStatus{.coverage = 3, .corpus = 2}},
      {"#2000000\tDONE   cov: 1234567 ft: 3 corp: 98765/5Mb lim: 4096",
       EngineStatus{.coverage = 1234567, .corpus = 98765}},
      {"#2\tINITED cov: 19 ft: 20 corp: 4/26b exec/s: 0 rss: 28Mb",
       EngineStatus{.coverage = 19, .corpus = 4}},
      // The engine's other lines, and lines that only look alike.
      {"#2\tINITED exec/s: 0 rss: 27Mb", std::nullopt},
      {"INFO: Seed: 1234", std::nullopt},
      {"INFO: Loaded 1 modules   (19 inline 8-bit counters): 19 [0x1, 0x2)",
       std::nullopt},
      {"Done 100 runs in 0 second(s)", std::nullopt},
      {"#\tNEW cov: 3 corp: 2/5b", std::nullopt},
      {"#12x\tNEW cov: 3 corp: 2/5b", std::nullopt},
      {"#12 NEW cov: 3 corp: 2/5b", std::nullopt},
      {"#12\tNEW cov: x corp: 2/5b", std::nullopt},
      {"#12\tNEW cov: 3 corp: /5b", std::nullopt},
      {"testing: fatal signal SIGABRT (aborted) in FuzzCrash/input#5915",
       std::nullopt},
      {"", std::nullopt},
  };
  for (const StatusCase& c : cases) {
    const std::optional<EngineStatus> status = ParseEngineStatus(c.line);
    // ASSERT_EQ leaves the test on a mismatch, so past it both optionals are set or both are
    // empty, and one check of `status` covers the dereferences of both.
    ASSERT_EQ(status.has_value(), c.status.has_value()) << c.line;
    if (!status) continue;
    EXPECT_EQ(status->coverage, c.status->coverage) << c.line;
    EXPECT_EQ(status->corpus, c.status->corpus) << c.line;
  }
}

TEST(FormatProgress, OneLineWithTheRateOverTheWholeTime) {
  // A local type, since its fields are the three arguments of FormatProgress and the text they
  // must give.
  struct Case {
    std::chrono::nanoseconds elapsed;
    std::uint64_t inputs;
    EngineStatus status;
    std::string_view line;
  };
  // The first case divides evenly, 12345 / 3 = 4115. The last one shows 0s although its rate is 7
  // / 0.25 = 28, so the rate cannot come from the seconds shown.
  const Case cases[] = {
      {3s,
       12345,
       {.coverage = 45, .corpus = 12},
       "fuzz: elapsed: 3s, inputs: 12345 (4115/s), corpus: 12, coverage: 45\n"},
      // Whole seconds shown, the rate from the exact time.
      {1500ms,
       3000,
       {.coverage = 1, .corpus = 1},
       "fuzz: elapsed: 1s, inputs: 3000 (2000/s), corpus: 1, coverage: 1\n"},
      // Before the engine's first status line, and before any time passed.
      {0ns,
       0,
       {},
       "fuzz: elapsed: 0s, inputs: 0 (0/s), corpus: 0, coverage: 0\n"},
      {250ms,
       7,
       {},
       "fuzz: elapsed: 0s, inputs: 7 (28/s), corpus: 0, coverage: 0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProgress(c.elapsed, c.inputs, c.status), c.line);
  }
}

}  // namespace
}  // namespace harness::detail
