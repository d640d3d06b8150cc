/*
 * Feeds complete report texts to ParseReport and compares the Report and the list of line errors
 * that come back. The tests share no state: each builds its own text and parses it afresh, so they
 * can run in any order. Most are tables whose rows go through one loop, with the row's text or
 * label streamed into the assertions so that a failure names its row. Sizes are mostly checked
 * with ASSERT before elements are indexed, since an EXPECT would carry on into the missing
 * element. Plain text reports come first, then JSON events, then line counting, empty reports and
 * the order of names.
 */
#include "report_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace benchreport {
namespace {

using Samples = std::vector<double>;

// Scans for an exact match, so "BenchmarkP" does not find "BenchmarkP-2". The pointer leads into
// the report's own vector and is good only while that report lives unchanged, so keep the
// ParsedReport in a variable if the pointer is stored. A null result is also an expected outcome:
// tests use it to show that a benchmark was left out.
const Benchmark* Find(const Report& report, const std::string& name) {
  for (const Benchmark& benchmark : report.benchmarks) {
    if (benchmark.name == name) return &benchmark;
  }
  return nullptr;
}

TEST(ParseReportTest, ReadsAWholeRunAndPassesOverTheRest) {
  // Several lines here are near misses: an indented log that quotes a result, a bare name as a
  // verbose run prints it, and "Benchmarking", where a lower-case letter follows the prefix. One
  // result ends in "\r\n" and the last has no line feed, so both endings are covered along with
  // the usual one.
  const std::string text =
      "=== RUN   Test1\n"
      "    example5_test.cpp:12: Ok!\n"
      "--- FAIL: Test1 (0.00s)\n"
      "    example5_test.cpp:13: BenchmarkLogged 100 1.0 ns/op\n"
      "os: linux\n"
      "arch: amd64\n"
      "pkg: orvane/examples/dispatch-cost\n"
      "cpu: AMD EPYC 7B13 64-Core Processor\n"
      "BenchmarkInterface\n"
      "Benchmarking, a word and not a name\n"
      "BenchmarkInterface         \t     100\t        13.31 ns/op\t       1 "
      "B/op\t"
      "       0 allocs/op\n"
      "BenchmarkInterface-2       \t     100\t         5.910 ns/op\t       2 "
      "B/op\t"
      "       1 allocs/op\n"
      "BenchmarkInterface         \t     100\t         3.410 ns/op\t       1 "
      "B/op\t"
      "       0 allocs/op\n"
      "BenchmarkGeneric   \t1000000000\t         0.2500 ns/op\n"
      "BenchmarkGeneric   \t1000000000\r\n"
      "BenchmarkGeneric   \t1000000000\t         1.000 ns/op\t 7.5 MB/s\t"
      " 3 hits/op\t 12.5 instructions/op\t 6 cycles/op\t 0.01 "
      "branch-misses/op\n"
      "\n"
      "FAIL\n"
      "BenchmarkLast 10 2.5 ns/op";
  const ParsedReport parsed = ParseReport(text, "run.txt");
  EXPECT_TRUE(parsed.errors.empty());
  const Report& report = parsed.report;
  EXPECT_EQ(report.source, "run.txt");
  const std::vector<HeaderLine> header = {
      {"os", "linux"},
      {"arch", "amd64"},
      {"pkg", "orvane/examples/dispatch-cost"},
      {"cpu", "AMD EPYC 7B13 64-Core Processor"}};
  EXPECT_EQ(report.header, header);

  ASSERT_EQ(report.benchmarks.size(), 4u);
  EXPECT_EQ(report.benchmarks[0].name, "BenchmarkInterface");
  EXPECT_EQ(report.benchmarks[1].name, "BenchmarkInterface-2");
  EXPECT_EQ(report.benchmarks[2].name, "BenchmarkGeneric");
  EXPECT_EQ(report.benchmarks[3].name, "BenchmarkLast");

  const Benchmark& interface = report.benchmarks[0];
  // The first and third result lines share a name and are gathered into one benchmark although the
  // "-2" line stands between them. The doubles are compared exactly, which works because "3.410"
  // and the literal 3.41 round to the same value.
  EXPECT_EQ(interface.Samples(Metric::kNsPerOp), (Samples{13.31, 3.41}));
  EXPECT_EQ(interface.Samples(Metric::kBytesPerOp), (Samples{1, 1}));
  EXPECT_EQ(interface.Samples(Metric::kAllocsPerOp), (Samples{0, 0}));
  EXPECT_EQ(report.benchmarks[1].Samples(Metric::kAllocsPerOp), (Samples{1}));
  // Without ns/op the time was 0; a unit of the benchmark's own is kept
  // under its name, the throughput and the counts are read.
  const Benchmark& generic = report.benchmarks[2];
  // Three lines give three times: 0.2500, none (counted as 0) and 1.000. That default belongs to
  // ns/op alone: the missing B/op below leaves its list empty, and MB/s has one sample for the
  // three lines. So equal indexes in two metrics' lists need not mean the same line.
  EXPECT_EQ(generic.Samples(Metric::kNsPerOp), (Samples{0.25, 0, 1}));
  EXPECT_TRUE(generic.Samples(Metric::kBytesPerOp).empty());
  EXPECT_EQ(generic.Samples(Metric::kMbPerS), (Samples{7.5}));
  EXPECT_EQ(generic.Samples(Metric::kInstructionsPerOp), (Samples{12.5}));
  EXPECT_EQ(generic.Samples(Metric::kCyclesPerOp), (Samples{6}));
  EXPECT_EQ(generic.Samples(Metric::kBranchMissesPerOp), (Samples{0.01}));
  // Of the five units that follow ns/op on the last BenchmarkGeneric line, hits/op is the one
  // without a Metric of its own. The other four must not turn up here as well.
  EXPECT_EQ(report.custom_units, (std::vector<std::string>{"hits/op"}));
  EXPECT_EQ(generic.CustomSamples(0), (Samples{3}));
  EXPECT_TRUE(interface.CustomSamples(0).empty());
  EXPECT_EQ(report.benchmarks[3].Samples(Metric::kNsPerOp), (Samples{2.5}));
}

TEST(ParseReportTest, HeaderLines) {
  // Each row is parsed as a report of its own, without a line feed. The rejected rows each break
  // one part of the header form: "file.cpp:12:" has a digit right after its first colon, "two
  // words" has a blank in the key, and "cpu: " has nothing left as a value.
  const struct {
    const char* line;
    bool is_header;
  } cases[] = {
      {"cpu: Intel(R) Xeon(R) CPU @ 2.20GHz", true},
      {"os: linux", true},
      {"key-with.dots_1: value", true},
      {"pkg: a  \t", true},  // value "a", trailing blanks dropped
      {"Cpu: upper-case key", false},
      {"--- FAIL: Test1 (0.00s)", false},
      {"file.cpp:12: a log line written unindented", false},
      {"two words: no", false},
      {"cpu:no space", false},
      {"cpu:", false},
      {"cpu: ", false},
      {"    cpu: indented", false},
      {": empty key", false},
  };
  for (const auto& c : cases) {
    const ParsedReport parsed = ParseReport(c.line, "x");
    EXPECT_EQ(parsed.report.header.size(), c.is_header ? 1u : 0u) << c.line;
    // A line that fails as a header is passed over silently, because none of these rows starts
    // like a result.
    EXPECT_TRUE(parsed.errors.empty()) << c.line;
  }
  // The table compares counts, so the trimmed value needs its own check. The temporary report
  // lives until the end of the full expression, which is long enough for the reference that
  // front() returns.
  EXPECT_EQ(ParseReport("pkg: a  \t", "x").report.header.front().value, "a");
}

TEST(ParseReportTest, RepeatedHeadersKeepEachDistinctValueOnce) {
  // Repeats are recognised by key and value together, and against the whole header rather than the
  // previous line: the final "cpu: A" is dropped even though "cpu: B" came in between. Header
  // lines after a result still count, as in a file of concatenated runs.
  const ParsedReport parsed = ParseReport(
      "os: linux\ncpu: A\nBenchmarkX 1 1 ns/op\nos: linux\ncpu: B\ncpu: A\n",
      "x");
  const std::vector<HeaderLine> header = {
      {"os", "linux"}, {"cpu", "A"}, {"cpu", "B"}};
  EXPECT_EQ(parsed.report.header, header);
}

TEST(ParseReportTest, MalformedResultLinesAreReportedAndLeftOut) {
  // The messages are compared in full, so rewording one in the parser means changing its row. The
  // twenty-digit count is beyond the range of a 64-bit integer and has to fail rather than wrap.
  // "nan" and "inf" are spellings that the standard number conversions accept, so they need a
  // check of their own. The last row has 36 fields: the name, the count and 17 pairs.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"BenchmarkX abc 1 ns/op",
       "iteration count \"abc\" is not a positive integer"},
      {"BenchmarkX 0 1 ns/op",
       "iteration count \"0\" is not a positive integer"},
      {"BenchmarkX -5 1 ns/op",
       "iteration count \"-5\" is not a positive integer"},
      {"BenchmarkX 1.5 1 ns/op",
       "iteration count \"1.5\" is not a positive integer"},
      {"BenchmarkX 99999999999999999999 1 ns/op",
       "iteration count \"99999999999999999999\" is not a positive integer"},
      {"BenchmarkX 100 2.5", "value \"2.5\" has no unit"},
      {"BenchmarkX 100 2.5 ns/op 3", "value \"3\" has no unit"},
      {"BenchmarkX 100 fast ns/op", "value \"fast\" for ns/op is not a number"},
      {"BenchmarkX 100 1.5x ns/op", "value \"1.5x\" for ns/op is not a number"},
      {"BenchmarkX 100 nan ns/op", "value \"nan\" for ns/op is not a number"},
      {"BenchmarkX 100 inf B/op", "value \"inf\" for B/op is not a number"},
      {"BenchmarkX 100 -1 ns/op", "value \"-1\" for ns/op is negative"},
      {"BenchmarkX 100 1 ns/op 2 ns/op", "ns/op given twice"},
      {"BenchmarkX 100 1 B/op 2 B/op", "B/op given twice"},
      {"BenchmarkX 100 1 ns/op 2 hits/op 3 hits/op", "hits/op given twice"},
      {"BenchmarkX 100 1 ns/op -2 hits/op",
       "value \"-2\" for hits/op is negative"},
      {"BenchmarkX 1 1 a 1 b 1 c 1 d 1 e 1 f 1 g 1 h 1 i 1 j 1 k 1 l 1 m 1 n 1 "
       "o 1 p 1 q",
       "too many fields"},
  };
  for (const auto& c : cases) {
    // The broken line goes second, between two good lines of the same benchmark. The line after it
    // is a result, which ends the wait for figures that might still have completed the broken one.
    const std::string text = std::string("BenchmarkX 7 1 ns/op\n") + c.line +
                             "\nBenchmarkX 7 2 ns/op\n";
    const ParsedReport parsed = ParseReport(text, "x");
    ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
    EXPECT_EQ(parsed.errors[0].line, 2) << c.line;
    EXPECT_EQ(parsed.errors[0].message, c.message) << c.line;
    ASSERT_EQ(parsed.report.benchmarks.size(), 1u) << c.line;
    // A line is taken whole or not at all. In "BenchmarkX 100 1 ns/op 2 ns/op" the first pair is
    // valid, and storing it before the repeat is noticed would give {1, 1, 2} here.
    EXPECT_EQ(parsed.report.benchmarks[0].Samples(Metric::kNsPerOp),
              (Samples{1, 2}))
        << c.line;
  }
}

// A benchmark's own units: numbered by the report in the order first seen,
// whichever benchmark or line shows them first, each benchmark holding
// samples only for the lines that carried the unit.
TEST(ParseReportTest, BenchmarksOwnUnitsKeepTheirNamesInFirstSeenOrder) {
  // In the row with two benchmarks, hits/op is unit 0 and keys/op is unit 1. BenchmarkB has only
  // keys/op, so its 7 must sit at index 1 behind an empty list; closing the gap would file it
  // under hits/op.
  const struct {
    const char* what;
    const char* text;
    std::vector<std::string> units;
    std::vector<Samples> a;  // BenchmarkA's samples per unit, in `units` order
    std::vector<Samples> b;
  } cases[] = {
      {"none", "BenchmarkA 1 2 ns/op 3 B/op\n", {}, {}, {}},
      {"after the built-in columns",
       "BenchmarkA 1 2 ns/op 3 B/op 4.5 hits/op 6 items/s\n",
       {"hits/op", "items/s"},
       {{4.5}, {6}},
       {}},
      {"between built-in ones, which stay built-in",
       "BenchmarkA 1 2 ns/op 4 hits/op 3 MB/s\n",
       {"hits/op"},
       {{4}},
       {}},
      {"a second benchmark adds a unit and lacks the first",
       "BenchmarkA 1 2 ns/op 4 hits/op\n"
       "BenchmarkB 1 2 ns/op 7 keys/op\n"
       "BenchmarkA 1 2 ns/op 5 hits/op 8 keys/op\n",
       {"hits/op", "keys/op"},
       {{4, 5}, {8}},
       {{}, {7}}},
      {"a line without the unit adds no sample",
       "BenchmarkA 1 2 ns/op 4 hits/op\nBenchmarkA 1 2 ns/op\n",
       {"hits/op"},
       {{4}},
       {}},
      {"units differing in case are different units",
       "BenchmarkA 1 2 ns/op 1 Hits/op 2 hits/op\n",
       {"Hits/op", "hits/op"},
       {{1}, {2}},
       {}},
  };
  for (const auto& c : cases) {
    const ParsedReport parsed = ParseReport(c.text, "x");
    EXPECT_TRUE(parsed.errors.empty()) << c.what;
    const Report& report = parsed.report;
    EXPECT_EQ(report.custom_units, c.units) << c.what;
    const Benchmark* a = Find(report, "BenchmarkA");
    const Benchmark* b = Find(report, "BenchmarkB");
    ASSERT_NE(a, nullptr) << c.what;
    // A row may list fewer sample sets than units; the rest are expected to be empty.
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(a->CustomSamples(i), i < c.a.size() ? c.a[i] : Samples{})
          << c.what << " " << c.units[i];
      // BenchmarkB is absent from the rows whose text does not mention it, and its expectations
      // are then not looked at.
      if (b != nullptr) {
        EXPECT_EQ(b->CustomSamples(i), i < c.b.size() ? c.b[i] : Samples{})
            << c.what << " " << c.units[i];
      }
    }
    // One past the last unit is a valid question, answered with an empty list, so callers can loop
    // over the report's units without asking how many a benchmark has.
    EXPECT_TRUE(a->CustomSamples(c.units.size()).empty()) << c.what;
  }
}

// A plain run prints the name field before it measures, so what the
// benchmark prints while it runs comes between the name and the figures.
TEST(ParseReportTest, ResultsSplitByPrintedTextAreJoined) {
  // "42 apples" and "42 items" begin like figures, with a usable count, but the word after it has
  // no unit, so the name field goes on waiting. In the row with PASS, the verdict ends the wait
  // and the later "3 9 ns/op" belongs to nobody. An error carries the number of the line with the
  // name, not of the line that ended the wait. BenchmarkF gives no error, since its name field
  // stood alone when it failed.
  const struct {
    const char* what;
    const char* text;
    Samples ns_per_op;  // of BenchmarkP
    std::vector<LineError> errors;
  } cases[] = {
      {"one printed line",
       "BenchmarkP     \tcalled with N = 3\n"
       "       3\t      2050 ns/op\n",
       {2050},
       {}},
      {"each processor count",
       "called with N = 1\n"
       "BenchmarkP     \tcalled with N = 3\n"
       "       3\t      2050 ns/op\n"
       "called with N = 1\n"
       "BenchmarkP-2   \tcalled with N = 3\n"
       "       3\t      2949 ns/op\n"
       "PASS\n",
       {2050},
       {}},
      {"several lines, blank and figure-like ones among them",
       "BenchmarkP \tfirst\n\n  42 apples\n    x.cpp:3: log\n"
       "1000000000\t 0.5 ns/op\t 8 B/op\n",
       {0.5},
       {}},
      {"printed text that starts with a number",
       "BenchmarkP \t42 items\n       3\t 7 ns/op\n",
       {7},
       {}},
      {"a benchmark that failed after printing its name field",
       "BenchmarkF \t\n--- FAIL: BenchmarkF (0.00s)\n    x.cpp:1: 3 2 ns/op\n"
       "BenchmarkP \t 3\t 1 ns/op\n",
       {1},
       {}},
      {"figures that never came, after a malformed line",
       "BenchmarkP \t 3\t 1 ns/op\nBenchmarkX \t 100 \t 2.5\nPASS\n"
       "       3\t 9 ns/op\n",
       {1},
       {{2, "value \"2.5\" has no unit"}}},
      {"figures that never came, before the next result",
       "BenchmarkX \tprinted\nBenchmarkP \t 3\t 1 ns/op\n",
       {1},
       {{1, "iteration count \"printed\" is not a positive integer"}}},
  };
  for (const auto& c : cases) {
    const ParsedReport parsed = ParseReport(c.text, "x");
    // The loop below indexes both lists by the same counter, so a difference in length has to stop
    // the test.
    ASSERT_EQ(parsed.errors.size(), c.errors.size()) << c.what;
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(parsed.errors[i].line, c.errors[i].line) << c.what;
      EXPECT_EQ(parsed.errors[i].message, c.errors[i].message) << c.what;
    }
    const Benchmark* p = Find(parsed.report, "BenchmarkP");
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(p->Samples(Metric::kNsPerOp), c.ns_per_op) << c.what;
    // These two names stand for benchmarks whose figures never arrived; an entry without samples
    // would be wrong too.
    EXPECT_EQ(Find(parsed.report, "BenchmarkF"), nullptr) << c.what;
    EXPECT_EQ(Find(parsed.report, "BenchmarkX"), nullptr) << c.what;
  }
  // The loop looks at the ns/op of BenchmarkP, so the second processor count and the B/op figure
  // are checked here. The rows are picked by position: a row inserted before them shifts the
  // indexes 1 and 2.
  const ParsedReport both = ParseReport(cases[1].text, "x");
  const Benchmark* p2 = Find(both.report, "BenchmarkP-2");
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->Samples(Metric::kNsPerOp), (Samples{2949}));
  const ParsedReport memory = ParseReport(cases[2].text, "x");
  EXPECT_EQ(Find(memory.report, "BenchmarkP")->Samples(Metric::kBytesPerOp),
            (Samples{8}));
}

TEST(ParseReportTest, NamesMayHoldSpaces) {
  // Each row yields the same two benchmarks, the first at 12.5 ns/op, because the checks after the
  // loop's error comparison are shared; a new row must do so too. Without a tab,
  // "BenchmarkFill<int, 7>" splits at the blank and "7>" is read as the count. That error is
  // dropped when a result or verdict naming the full line follows, as for 8 and 9, and kept when
  // another benchmark's result comes next.
  const struct {
    const char* what;
    const char* text;
    std::vector<LineError> errors;
  } cases[] = {
      {"plain run",
       "BenchmarkFill<int, 8>   \t     100\t        12.5 ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t         4.5 ns/op\n",
       {}},
      {"plain run, the benchmark printing",
       "BenchmarkFill<int, 8>   \tfilled 1\n     100\t 12.5 ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t 4.5 ns/op\n",
       {}},
      {"verbose run",
       "BenchmarkFill<int, 8>\n    x.cpp:3: a log\n"
       "BenchmarkFill<int, 8>   \t     100\t 12.5 ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t 4.5 ns/op\n",
       {}},
      {"verbose run, the last one failing",
       "BenchmarkFill<int, 8>   \t     100\t 12.5 ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t 4.5 ns/op\n"
       "BenchmarkFill<int, 9>\n--- FAIL: BenchmarkFill<int, 9> (0.00s)\n",
       {}},
      {"a broken line without a tab is still reported",
       "BenchmarkFill<int, 8>   \t     100\t 12.5 ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t 4.5 ns/op\n"
       "BenchmarkX 12 apples\n",
       {{3, "value \"apples\" has no unit"}}},
      {"and so is a bare line another result follows",
       "BenchmarkFill<int, 7>\nBenchmarkFill<int, 8>   \t 100\t 12.5 ns/op\n"
       "BenchmarkQ 1 x ns/op\n"
       "BenchmarkFill<int, 8>-4 \t     200\t 4.5 ns/op\n",
       {{1, "iteration count \"7>\" is not a positive integer"},
        {3, "value \"x\" for ns/op is not a number"}}},
  };
  for (const auto& c : cases) {
    const ParsedReport parsed = ParseReport(c.text, "x");
    ASSERT_EQ(parsed.errors.size(), c.errors.size()) << c.what;
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(parsed.errors[i].line, c.errors[i].line) << c.what;
      EXPECT_EQ(parsed.errors[i].message, c.errors[i].message) << c.what;
    }
    ASSERT_EQ(parsed.report.benchmarks.size(), 2u) << c.what;
    EXPECT_EQ(parsed.report.benchmarks[0].name, "BenchmarkFill<int, 8>");
    EXPECT_EQ(parsed.report.benchmarks[0].Samples(Metric::kNsPerOp),
              (Samples{12.5}));
    EXPECT_EQ(parsed.report.benchmarks[1].name, "BenchmarkFill<int, 8>-4");
  }
}

TEST(ParseReportTest, ReadsTheJsonReport) {
  // The output event quotes a result line, which must stay mere text: BenchmarkZ would make a
  // third benchmark. In the raw strings "\n" is a JSON escape of two characters, so the event
  // remains on one line. The last event has blanks after its colons and ends in "\r\n", and must
  // read like the compact ones.
  const ParsedReport parsed = ParseReport(
      R"({"action":"start"})"
      "\n"
      R"({"action":"header","os":"linux","arch":"amd64","pkg":"p","cpu":"A"})"
      "\n"
      R"({"action":"benchmark","benchmark":"BenchmarkA b","procs":1})"
      "\n"
      R"({"action":"output","benchmark":"BenchmarkA b","procs":1,)"
      R"("output":"BenchmarkZ 1 1 ns/op\n"})"
      "\n"
      R"({"action":"result","benchmark":"BenchmarkA b","procs":1,"n":100,)"
      R"("ns_per_op":12.5,"cpu_ns_per_op":12,"mb_per_s":80,"bytes_per_op":16,)"
      R"("allocs_per_op":1,"instructions_per_op":40,"cycles_per_op":30,)"
      R"("branch_misses_per_op":0.5,"metrics":{"hits/op":3,"MB/s":81}})"
      "\n"
      R"({"action":"result","benchmark":"BenchmarkA b","procs":4,"n":9,)"
      R"("ns_per_op":0})"
      "\n"
      "not json {\n"
      "{\"action\": \"result\", \"benchmark\": \"BenchmarkA b\", "
      "\"procs\": 1, \"n\": 200, \"ns_per_op\": 11}\r\n",
      "x");
  EXPECT_TRUE(parsed.errors.empty());
  const std::vector<HeaderLine> header = {
      {"os", "linux"}, {"arch", "amd64"}, {"pkg", "p"}, {"cpu", "A"}};
  EXPECT_EQ(parsed.report.header, header);
  ASSERT_EQ(parsed.report.benchmarks.size(), 2u);
  const Benchmark& a = parsed.report.benchmarks[0];
  EXPECT_EQ(a.name, "BenchmarkA b");
  EXPECT_EQ(a.Samples(Metric::kNsPerOp), (Samples{12.5, 11}));
  EXPECT_EQ(a.Samples(Metric::kCpuNsPerOp), (Samples{12}));
  // The event gives the throughput twice, 80 as mb_per_s and 81 under "MB/s" in metrics. The one
  // in metrics replaces the other, leaving one sample and no custom unit.
  EXPECT_EQ(a.Samples(Metric::kMbPerS), (Samples{81}));
  EXPECT_EQ(a.Samples(Metric::kBytesPerOp), (Samples{16}));
  EXPECT_EQ(a.Samples(Metric::kAllocsPerOp), (Samples{1}));
  EXPECT_EQ(a.Samples(Metric::kInstructionsPerOp), (Samples{40}));
  EXPECT_EQ(a.Samples(Metric::kCyclesPerOp), (Samples{30}));
  EXPECT_EQ(a.Samples(Metric::kBranchMissesPerOp), (Samples{0.5}));
  ASSERT_EQ(parsed.report.custom_units, std::vector<std::string>{"hits/op"});
  EXPECT_EQ(a.CustomSamples(0), (Samples{3}));
  // The processor count is added to the name when it is 4 but not when it is 1, which keeps the
  // two results apart.
  EXPECT_EQ(parsed.report.benchmarks[1].name, "BenchmarkA b-4");
  EXPECT_EQ(parsed.report.benchmarks[1].Samples(Metric::kNsPerOp),
            (Samples{0}));
}

TEST(ParseReportTest, BrokenResultEventsAreReportedAndLeftOut) {
  // Unlike a text line, an event without ns_per_op is an error and does not count as 0. A number
  // in quotes is no number either. The messages name the unit, not the JSON key: bytes_per_op is
  // reported as B/op.
  const struct {
    const char* event;
    const char* message;
  } cases[] = {
      {R"({"action":"result","procs":1,"n":1,"ns_per_op":1})",
       "result event without a benchmark name"},
      {R"({"action":"result","benchmark":"BenchmarkX","ns_per_op":1})",
       "result event without a positive iteration count"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":0,"ns_per_op":1})",
       "result event without a positive iteration count"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":1.5,"ns_per_op":1})",
       "result event without a positive iteration count"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":1})",
       "result event without ns_per_op"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":1,"ns_per_op":"1"})",
       "value for ns/op is not a number"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":1,"ns_per_op":1,)"
       R"("bytes_per_op":-1})",
       "value for B/op is negative"},
      {R"({"action":"result","benchmark":"BenchmarkX","n":1,"ns_per_op":1,)"
       R"("metrics":{"hits/op":null}})",
       "value for hits/op is not a number"},
  };
  for (const auto& c : cases) {
    // The event stands between text results, so this also shows that both forms can be mixed in
    // one report and share its line numbers.
    const std::string text = std::string("BenchmarkY 7 1 ns/op\n") + c.event +
                             "\nBenchmarkY 7 2 ns/op\n";
    const ParsedReport parsed = ParseReport(text, "x");
    ASSERT_EQ(parsed.errors.size(), 1u) << c.event;
    EXPECT_EQ(parsed.errors[0].line, 2) << c.event;
    EXPECT_EQ(parsed.errors[0].message, c.message) << c.event;
    // In the later rows ns_per_op is valid and a following figure is broken; BenchmarkX must still
    // leave no entry behind.
    EXPECT_EQ(parsed.report.benchmarks.size(), 1u) << c.event;
  }
}

TEST(ParseReportTest, CountsLinesFromOneAcrossLineEndings) {
  const ParsedReport parsed =
      ParseReport("PASS\r\n\r\nBenchmarkX x\r\n\nBenchmarkY 1 q ns/op", "x");
  ASSERT_EQ(parsed.errors.size(), 2u);
  EXPECT_EQ(parsed.errors[0].line, 3);
  EXPECT_EQ(parsed.errors[1].line, 5);
  EXPECT_TRUE(parsed.report.benchmarks.empty());
}

TEST(ParseReportTest, EmptyAndResultlessReports) {
  // A bare name at the end of the text is no error even though no result follows, unlike a name
  // with a broken count.
  for (const char* text : {"", "\n\n", "PASS\n", "BenchmarkOnlyAName\n",
                           "ok  \torvane/examples/x\t0.01s\n"}) {
    const ParsedReport parsed = ParseReport(text, "x");
    EXPECT_TRUE(parsed.report.benchmarks.empty()) << text;
    EXPECT_TRUE(parsed.errors.empty()) << text;
  }
}

TEST(ParseReportTest, NamesKeepTheirProcessorSuffixAndOrder) {
  // Names are told apart with their suffix, so BenchmarkB-4 and BenchmarkB are two entries, listed
  // as first seen and not sorted. An underscore after "Benchmark" is not a lower-case letter, so
  // "Benchmark_x/y=1" is a name.
  const ParsedReport parsed = ParseReport(
      "BenchmarkB-4 1 1 ns/op\nBenchmarkA 1 2 ns/op\nBenchmarkB 1 3 ns/op\n"
      "BenchmarkA 1 4 ns/op\nBenchmarkB-4 1 5 ns/op\nBenchmark_x/y=1 1 6 "
      "ns/op\n",
      "x");
  ASSERT_EQ(parsed.report.benchmarks.size(), 4u);
  EXPECT_EQ(Find(parsed.report, "BenchmarkB-4")->Samples(Metric::kNsPerOp),
            (Samples{1, 5}));
  EXPECT_EQ(Find(parsed.report, "BenchmarkA")->Samples(Metric::kNsPerOp),
            (Samples{2, 4}));
  EXPECT_EQ(parsed.report.benchmarks[2].name, "BenchmarkB");
  EXPECT_EQ(parsed.report.benchmarks[3].name, "Benchmark_x/y=1");
}

}  // namespace
}  // namespace benchreport
