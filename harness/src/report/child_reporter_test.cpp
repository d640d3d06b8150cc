/*
 * Checks that what a child writes is what its parent reads. The first two tests drive a
 * ChildReporter while standard output is diverted to a temporary file, split the captured text
 * with a ChildStreamReader and decode each item. The last two build records by hand with
 * ChildRecord, one for the record of a routine ending the child and one for records that Decode
 * must refuse. Writer and reader derive their marker from the same token, without which the reader
 * could not tell the records from ordinary output.
 */
#include "child_reporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "child_stream.h"

namespace harness::detail {
namespace {

using Kind = ChildEvent::Kind;

constexpr std::string_view kToken = "77.0123456789abcdef";

// Runs `report` with standard output sent to a file, and returns what it
// wrote.
template <typename Report>
std::string WrittenBy(Report&& report) {
  // Sends out what was buffered earlier, so it reaches the real standard output and does not end
  // up in the captured text.
  std::fflush(stdout);
  FILE* file = std::tmpfile();
  // Keeps the original output open while its descriptor points to the file; without the copy there
  // would be nothing to restore.
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  report();
  // Must come before the descriptor is restored, or text still in the stdio buffer would miss the
  // file.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // The duplicated descriptor shares its position with `file`, so after the writes it stands at
  // the end and reading has to go back to the start.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  // fread returns 0 at the end, which ends the loop. Appending by count matters because the buffer
  // has no terminator.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file));) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return text;
}

// Feeds the whole stream in one piece and then finishes the reader, so records that arrive split
// over several reads are not covered here.
std::vector<ChildStreamReader::Item> Items(const std::string& stream) {
  ChildStreamReader reader(ChildStreamMarker(kToken));
  std::vector<ChildStreamReader::Item> items;
  reader.Feed(stream, items);
  reader.Finish(items);
  return items;
}

// Sends fifteen events through one reporter and checks them by position, so an event added in the
// middle shifts the indexes of the checks below and the expected total.
TEST(ChildReporterTest, EveryEventReadsBackAsWritten) {
  ChildReporter reporter(kToken);
  const double awkward_ns = 0.1 + 0.2;  // no short decimal form
  const std::string stream = WrittenBy([&] {
    reporter.TestStarted({.name = "TestA", .procs = 4, .serial = 7});
    reporter.LiveLog()->Add({.routine = "TestA",
                             .procs = 4,
                             .file = "/src/a_test.cpp",
                             .line = 12,
                             .message = "two\nlines\n",
                             .serial = 7});
    // The serial is the largest 64-bit unsigned value, which would fail to read back if either
    // side went through a signed type.
    reporter.TestStarted({.name = "TestA/sub",
                          .procs = 4,
                          .parent = "TestA",
                          .depth = 1,
                          .serial = 18446744073709551615u});
    reporter.TestPaused(
        {.name = "TestA/sub", .procs = 4, .depth = 1, .serial = 9});
    reporter.TestContinued(
        {.name = "TestA/sub", .procs = 4, .depth = 1, .serial = 10});
    // This entry names no file or line; they must read back as an empty string and 0.
    reporter.LiveLog()->Add({.routine = "TestA/sub",
                             .procs = 4,
                             .depth = 1,
                             .message = "from the harness\n",
                             .serial = 11});
    reporter.TestEnded({.name = "TestA/sub",
                        .procs = 4,
                        .outcome = Outcome::kSkip,
                        .elapsed = std::chrono::nanoseconds(1234567),
                        .log = "",
                        .depth = 1,
                        .serial = 12});
    // Gives no serial, so 0 is expected for it below.
    reporter.TestEnded({.name = "TestA",
                        .procs = 4,
                        .outcome = Outcome::kPass,
                        .elapsed = {},
                        .log = ""});
    reporter.BenchmarkStarted({.name = "BenchmarkB/x", .depth = 1});
    reporter.MeasurementStarted({.name = "BenchmarkB/x",
                                 .procs = 2,
                                 .parent = "BenchmarkB",
                                 .depth = 1});
    reporter.ProbePassed({.name = "BenchmarkB/x", .procs = 2, .depth = 1});
    const CustomMetric metrics[] = {{.unit = "hits/op", .value = 0.25},
                                    {.unit = "B/s", .value = 1e12}};
    // Carries every optional figure, so all the pairs of a result are written at least once. The
    // two custom metrics also show that their order is kept and that a unit may contain a slash.
    reporter.Measured({.name = "BenchmarkB/x",
                       .procs = 2,
                       .n = 1000000,
                       .ns_per_op = awkward_ns,
                       .cpu_ns_per_op = 0.1,
                       .mb_per_s = 1234.5,
                       .memory = MemoryFigures{48, 3},
                       .counters = CounterFigures{10.5, 4.25, 0.125},
                       .metrics = metrics,
                       .unoptimised_with_assertions = true});
    // The counterpart without optional figures: each must come back as absent, not as zero. 5e-324
    // is the smallest positive double, the hardest case for a text form that has to be exact.
    reporter.Measured({.name = "BenchmarkB/x",
                       .procs = 2,
                       .n = 1,
                       .ns_per_op = 5e-324,
                       .cpu_ns_per_op = std::nullopt,
                       .mb_per_s = std::nullopt,
                       .memory = std::nullopt,
                       .counters = std::nullopt,
                       .metrics = {}});
    reporter.MeasurementEnded({.name = "BenchmarkB/x",
                               .procs = 2,
                               .outcome = Outcome::kFail,
                               .elapsed = {},
                               .log = "",
                               .depth = 1});
    reporter.RunEnded({.passed = false});
  });

  std::vector<ChildEvent> events;
  for (const ChildStreamReader::Item& item : Items(stream)) {
    // The assertions here stop the test at the first bad item, since the checks by index below
    // would otherwise read the wrong event or run past the end.
    ASSERT_TRUE(item.is_record) << item.text;
    std::optional<ChildEvent> event = ChildEvent::Decode(item);
    ASSERT_TRUE(event.has_value()) << item.action;
    events.push_back(*event);
  }
  ASSERT_EQ(events.size(), 15u);
  EXPECT_EQ(events[0].kind, Kind::kStart);
  EXPECT_FALSE(events[0].benchmark);
  EXPECT_EQ(events[0].name, "TestA");
  EXPECT_EQ(events[0].procs, 4);
  EXPECT_EQ(events[0].depth, 0);
  EXPECT_EQ(events[0].parent, "");
  EXPECT_EQ(events[1].kind, Kind::kLog);
  EXPECT_EQ(events[1].name, "TestA");
  EXPECT_EQ(events[1].file, "/src/a_test.cpp");
  EXPECT_EQ(events[1].line, 12);
  // The message was logged as "two\nlines\n": the final line feed is dropped, while the inner one
  // survives the record format.
  EXPECT_EQ(events[1].message, "two\nlines");
  EXPECT_EQ(events[2].kind, Kind::kStart);
  EXPECT_EQ(events[2].name, "TestA/sub");
  EXPECT_EQ(events[2].parent, "TestA");
  EXPECT_EQ(events[2].depth, 1);
  EXPECT_EQ(events[3].kind, Kind::kPause);
  EXPECT_EQ(events[3].name, "TestA/sub");
  EXPECT_EQ(events[3].depth, 1);
  EXPECT_EQ(events[4].kind, Kind::kContinue);
  EXPECT_EQ(events[4].procs, 4);
  EXPECT_EQ(events[5].kind, Kind::kLog);
  EXPECT_EQ(events[5].name, "TestA/sub");
  EXPECT_EQ(events[5].depth, 1);
  EXPECT_EQ(events[5].file, "");
  EXPECT_EQ(events[5].line, 0);
  EXPECT_EQ(events[6].kind, Kind::kEnd);
  EXPECT_EQ(events[6].name, "TestA/sub");
  EXPECT_EQ(events[6].depth, 1);
  EXPECT_EQ(events[6].outcome, Outcome::kSkip);
  EXPECT_EQ(events[6].elapsed, std::chrono::nanoseconds(1234567));
  EXPECT_EQ(events[7].name, "TestA");
  EXPECT_EQ(events[7].outcome, Outcome::kPass);
  EXPECT_EQ(events[8].kind, Kind::kBenchmark);
  EXPECT_EQ(events[8].name, "BenchmarkB/x");
  EXPECT_EQ(events[8].depth, 1);
  EXPECT_TRUE(events[9].benchmark);
  EXPECT_EQ(events[9].name, "BenchmarkB/x");
  EXPECT_EQ(events[9].parent, "BenchmarkB");
  EXPECT_EQ(events[9].procs, 2);
  EXPECT_EQ(events[10].kind, Kind::kProbe);
  EXPECT_EQ(events[10].name, "BenchmarkB/x");
  EXPECT_EQ(events[11].kind, Kind::kResult);
  EXPECT_EQ(events[11].name, "BenchmarkB/x");
  EXPECT_EQ(events[11].procs, 2);
  EXPECT_EQ(events[11].n, 1000000);
  // Compared exactly and not within a tolerance, because the text must give back the same double,
  // here 0.30000000000000004.
  EXPECT_EQ(events[11].ns_per_op, awkward_ns);
  ASSERT_TRUE(events[11].memory.has_value());
  EXPECT_EQ(events[11].memory->bytes_per_op, 48u);
  EXPECT_EQ(events[11].memory->allocs_per_op, 3u);
  EXPECT_EQ(events[11].cpu_ns_per_op, 0.1);
  EXPECT_EQ(events[11].mb_per_s, 1234.5);
  ASSERT_TRUE(events[11].counters.has_value());
  EXPECT_EQ(events[11].counters->instructions_per_op, 10.5);
  EXPECT_EQ(events[11].counters->cycles_per_op, 4.25);
  EXPECT_EQ(events[11].counters->branch_misses_per_op, 0.125);
  const std::vector<std::pair<std::string, double>> metrics = {
      {"hits/op", 0.25}, {"B/s", 1e12}};
  EXPECT_EQ(events[11].metrics, metrics);
  EXPECT_EQ(events[11].unoptimised_with_assertions, true);
  EXPECT_EQ(events[12].ns_per_op, 5e-324);
  EXPECT_FALSE(events[12].memory.has_value());
  EXPECT_FALSE(events[12].cpu_ns_per_op.has_value());
  EXPECT_FALSE(events[12].mb_per_s.has_value());
  EXPECT_FALSE(events[12].counters.has_value());
  EXPECT_TRUE(events[12].metrics.empty());
  EXPECT_FALSE(events[12].unoptimised_with_assertions.has_value());
  // One serial for each of the first eight events, in the order sent. The benchmark events after
  // them are left out.
  const std::uint64_t serials[] = {7,  7, 18446744073709551615u, 9, 10, 11,
                                   12, 0};
  for (std::size_t i = 0; i < std::size(serials); ++i) {
    EXPECT_EQ(events[i].serial, serials[i]) << i;
  }
  EXPECT_EQ(events[13].outcome, Outcome::kFail);
  EXPECT_EQ(events[13].depth, 1);
  EXPECT_EQ(events[14].kind, Kind::kVerdict);
  EXPECT_FALSE(events[14].passed);
}

// A parallel test's recording: each event as it is made, through AsMade,
// then again as the recording is handed on; events outside a recording
// handed on are in order, on other threads too.
TEST(ChildReporterTest, RecordedEventsComeEarlyAndLate) {
  using Timing = ChildEvent::Timing;
  ChildReporter reporter(kToken);
  // Events sent through this facet are marked early by the facet itself, with no call of
  // RecordingBegins.
  Reporter& early = *reporter.AsMade();
  const RoutineStart start{.name = "TestP/x", .parent = "TestP", .depth = 1};
  const LogEntry entry{.routine = "TestP/x", .depth = 1, .message = "m\n"};
  const RoutineEnd end{.name = "TestP/x", .log = "", .depth = 1};
  const std::string stream = WrittenBy([&] {
    early.TestStarted(start);
    early.LiveLog()->Add(entry);
    early.TestPaused(start);
    early.TestContinued(start);
    early.TestEnded(end);
    reporter.RecordingBegins();
    // The flag is set on the main thread only, so this entry must come out in order although a
    // recording is being handed on. Joining at once fixes its place in the stream, ahead of the
    // late start.
    std::thread([&] { reporter.LiveLog()->Add(entry); }).join();
    reporter.TestStarted(start);
    reporter.LiveLog()->Add(entry);
    reporter.TestPaused(start);
    reporter.TestContinued(start);
    reporter.TestEnded(end);
    reporter.RecordingEnds();
    // The same event as just before, sent after the recording ended, so it has to lose its "late"
    // prefix.
    reporter.TestEnded(end);
  });
  // Listed in the order of writing: five early events, the other thread's log entry, five late
  // ones and the final plain end, twelve in all.
  const struct {
    Kind kind;
    Timing timing;
  } want[] = {
      {Kind::kStart, Timing::kEarly}, {Kind::kLog, Timing::kEarly},
      {Kind::kPause, Timing::kEarly}, {Kind::kContinue, Timing::kEarly},
      {Kind::kEnd, Timing::kEarly},   {Kind::kLog, Timing::kInOrder},
      {Kind::kStart, Timing::kLate},  {Kind::kLog, Timing::kLate},
      {Kind::kPause, Timing::kLate},  {Kind::kContinue, Timing::kLate},
      {Kind::kEnd, Timing::kLate},    {Kind::kEnd, Timing::kInOrder},
  };
  const std::vector<ChildStreamReader::Item> items = Items(stream);
  // Has to be fatal, as the loop indexes `want` by the number of items.
  ASSERT_EQ(items.size(), std::size(want));
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<ChildEvent> event = ChildEvent::Decode(items[i]);
    ASSERT_TRUE(event.has_value()) << items[i].action;
    EXPECT_EQ(event->kind, want[i].kind) << i;
    EXPECT_EQ(event->timing, want[i].timing) << i;
    EXPECT_EQ(event->name, "TestP/x") << i;
    EXPECT_EQ(event->depth, 1) << i;
  }
}

// The record a crash handler or an exit hook writes, naming the routine
// whose thread ends the child.
TEST(ChildReporterTest, TheEndersRecordReadsBack) {
  const std::string marker = ChildStreamMarker(kToken);
  // The fields are laid out as WriteEnder sends them: name, processor count, depth and serial.
  // Building the record by hand avoids having to end a process.
  const std::vector<ChildStreamReader::Item> items =
      Items(ChildRecord(marker, "ender", {"TestP/x", "8", "1", "42"}));
  ASSERT_EQ(items.size(), 1u);
  const std::optional<ChildEvent> event = ChildEvent::Decode(items[0]);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->kind, Kind::kEnder);
  EXPECT_EQ(event->timing, ChildEvent::Timing::kInOrder);
  EXPECT_EQ(event->name, "TestP/x");
  EXPECT_EQ(event->procs, 8);
  EXPECT_EQ(event->depth, 1);
  EXPECT_EQ(event->serial, 42u);
}

// Guards the strictness of Decode. In {"n", "1", "ns", "2.5"} the leading "n" is taken for the
// routine's name and "1" for its processor count, which leaves only the ns pair, so the missing n
// refuses it. "nan?" fails because the text after the number is not consumed, and a lone "bytes"
// or "cycles" because its group is incomplete.
TEST(ChildReporterTest, RecordsOutsideTheVocabularyAreRefused) {
  const std::string marker = ChildStreamMarker(kToken);
  // Covers an unknown action, wrong field counts, numbers that do not parse, a negative depth, a
  // negative serial and words outside the allowed ones. The prefixed records at the end carry
  // actions that are valid when plain, except "lateearlylog", where one prefix is stripped and
  // "earlylog" remains. A new kind of record or field calls for a malformed example here.
  const std::string records[] = {
      ChildRecord(marker, "begin", {"test", "TestA", "1", "0", "", "1"}),
      ChildRecord(marker, "start", {"suite", "TestA", "1", "0", "", "1"}),
      ChildRecord(marker, "start", {"test", "TestA", "one", "0", "", "1"}),
      ChildRecord(marker, "start", {"test", "TestA", "1", "-1", "", "1"}),
      ChildRecord(marker, "start", {"test", "TestA", "1", "0", ""}),
      ChildRecord(marker, "start", {"test", "TestA", "1", "0", "", "-1"}),
      ChildRecord(marker, "pause", {"TestA", "1"}),
      ChildRecord(marker, "pause", {"TestA", "1", "0"}),
      ChildRecord(marker, "cont", {"TestA", "1", "x", "1"}),
      ChildRecord(marker, "cont", {"TestA", "1", "0", "one"}),
      ChildRecord(marker, "bench", {"BenchmarkB"}),
      ChildRecord(marker, "log", {"TestA", "1", "0", "f.cpp", "x", "m", "1"}),
      ChildRecord(marker, "log", {"TestA", "1", "0", "f.cpp", "3", "m"}),
      ChildRecord(marker, "log", {"TestA", "1", "0", "f.cpp", "3", "m", ""}),
      ChildRecord(marker, "log", {"f.cpp", "3", "m"}),
      ChildRecord(marker, "probe", {"BenchmarkB", "1", "0", "extra"}),
      ChildRecord(marker, "result", {"B", "1", "n", "1"}),
      ChildRecord(marker, "result", {"B", "1", "n", "1", "ns", "nan?"}),
      ChildRecord(marker, "result", {"B", "1", "n", "1", "ns", "2.5", "bytes"}),
      ChildRecord(marker, "result",
                  {"B", "1", "n", "1", "ns", "2.5", "bytes", "8"}),
      ChildRecord(marker, "result",
                  {"B", "1", "n", "1", "ns", "2.5", "cycles", "8"}),
      ChildRecord(marker, "result",
                  {"B", "1", "n", "1", "ns", "2.5", "speed", "8"}),
      ChildRecord(marker, "result",
                  {"B", "1", "n", "1", "ns", "2.5", "unoptimised", "1"}),
      ChildRecord(marker, "result", {"n", "1", "ns", "2.5"}),
      ChildRecord(marker, "end", {"TestA", "1", "0", "passed", "10", "1"}),
      ChildRecord(marker, "end", {"TestA", "1", "0", "pass", "1.5", "1"}),
      ChildRecord(marker, "end", {"TestA", "1", "0", "pass", "10"}),
      ChildRecord(marker, "end", {"TestA", "1", "0", "pass", "10", "1.5"}),
      ChildRecord(marker, "end", {"pass", "10"}),
      ChildRecord(marker, "verdict", {"ok"}),
      ChildRecord(marker, "ender", {"TestA", "1", "0"}),
      ChildRecord(marker, "ender", {"TestA", "1", "0", "x"}),
      ChildRecord(marker, "earlyender", {"TestA", "1", "0", "1"}),
      // A recording holds no benchmark events and no verdict.
      ChildRecord(marker, "earlyverdict", {"pass"}),
      ChildRecord(marker, "lateprobe", {"BenchmarkB", "1", "0"}),
      ChildRecord(marker, "earlybench", {"BenchmarkB", "0"}),
      ChildRecord(marker, "lateearlylog",
                  {"TestA", "1", "0", "f.cpp", "3", "m", "1"}),
  };
  for (const std::string& record : records) {
    const std::vector<ChildStreamReader::Item> items = Items(record);
    ASSERT_EQ(items.size(), 1u) << record;
    // The reader must accept each text as a record, which shows that the refusal comes from Decode
    // and not from a marker that failed to match.
    ASSERT_TRUE(items[0].is_record) << record;
    EXPECT_FALSE(ChildEvent::Decode(items[0]).has_value()) << record;
  }
}

}  // namespace
}  // namespace harness::detail
