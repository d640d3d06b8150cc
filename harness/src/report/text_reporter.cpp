#include "text_reporter.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "bench_format.h"
#include "bench_header.h"
#include "cpu_brand.h"
#include "end_entry.h"
#include "large_table.h"
#include "report_stream.h"
#include "result_line.h"
#include "running_routines.h"
#include "shown_routines.h"
#include "standard_streams.h"
#include "xml_text.h"

namespace harness::detail {

namespace {

// FormatResultLine's text around the name and the seconds.
constexpr char kNameMark = '\x01';
std::string FailLine() {
  return FormatResultLine("FAIL", std::string_view(&kNameMark, 1), {});
}
std::string ResultHead(const char* word) {
  const std::string line =
      FormatResultLine(word, std::string_view(&kNameMark, 1), {});
  return line.substr(0, line.find(kNameMark));
}
std::string FailMiddle() {
  const std::string line = FailLine();
  const std::size_t name = line.find(kNameMark) + 1;
  return line.substr(name, line.find('(', name) + 1 - name);
}
std::string FailTail() {
  const std::string line = FailLine();
  return line.substr(line.rfind(')'));
}
std::string EntryHead() {
  std::string entry = FormatLogEntry(nullptr, 0, "");
  entry.pop_back();
  return entry;
}

// What ends the parent's name and the text of a held subtest's record.
constexpr char kHeldParentEnd = '\x1f';
constexpr char kHeldEnd = '\x1e';

// The last words go to the report stream, as the rest of the report.
void WriteOut(std::string_view text) { WriteAtEnd(ReportDescriptor(), text); }

void WriteMargin(int depth) {
  static constexpr char kSpaces[] = "                                ";
  for (int i = 0; i < depth; ++i) WriteOut({kSpaces, 4});
}

// `lines`, each with a margin of `depth` levels.
void WriteIndented(std::string_view lines, int depth) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    // A last line without a line break is written as it is, with none added.
    const std::size_t length = end == lines.npos ? lines.size() : end + 1;
    WriteMargin(depth);
    WriteOut(lines.substr(0, length));
    lines.remove_prefix(length);
  }
}

}  // namespace

TextReporter::TextReporter(bool verbose, std::string_view package_path)
    : verbose_(verbose),
      package_path_(package_path),
      tests_(verbose),
      fail_head_(ResultHead("FAIL")),
      pass_head_(ResultHead("PASS")),
      skip_head_(ResultHead("SKIP")),
      fail_middle_(FailMiddle()),
      fail_tail_(FailTail()),
      entry_head_(EntryHead()) {
  AddFinishHook(&TextReporter::WriteLastWords, this);
}

TextReporter::~TextReporter() {
  // The hook holds this object's address, so it must go before the members do.
  RemoveFinishHook(&TextReporter::WriteLastWords, this);
}

// Async-signal-safe: it writes only what was prepared and the routines'
// seconds.
void TextReporter::WriteLastWords(void* report, const AbruptEnd& end) {
  const auto& self = *static_cast<const TextReporter*>(report);
  if (self.line_open_.load()) WriteOut("\n");
  HARNESS_LARGE_TABLE static RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  const std::int64_t now = MonotonicNanoseconds();
  // Benchmarks' lines and entries have no margin, as when they end.
  const auto depth_of = [](const RoutineInFlight& routine) {
    return routine.kind == "test" ? routine.depth : 0;
  };
  const auto write_entry = [&](const RoutineInFlight& routine) {
    if (end.call.empty() || !GetsEndEntry(routine, routines, count)) return;
    WriteMargin(depth_of(routine));
    if (routine.file != nullptr) {
      // Only an exit gives an entry, and its hooks may allocate.
      std::string head = FormatLogEntry(routine.file, routine.line, "");
      head.pop_back();
      WriteOut(head);
    } else {
      WriteOut(self.entry_head_);
    }
    char words[256];
    FixedText text(words, sizeof words);
    AppendEndEntry(text, end, routine.kind);
    WriteOut(text.view());
    WriteOut("\n");
  };
  // A routine that has ended gets the line of how it ended, with its time.
  const auto write_fail_line = [&](const RoutineInFlight& routine) {
    char seconds[32];
    WriteMargin(depth_of(routine));
    WriteOut(routine.ended_as == "PASS"   ? self.pass_head_
             : routine.ended_as == "SKIP" ? self.skip_head_
                                          : self.fail_head_);
    WriteOut(routine.display);
    WriteOut(self.fail_middle_);
    WriteOut(SecondsText(
        routine.ended_as.empty() ? now - routine.start_ns : routine.elapsed_ns,
        seconds));
    WriteOut(self.fail_tail_);
  };
  const auto write_log = [&](const RoutineInFlight& routine) {
    if (routine.kept_log != nullptr) {
      WriteIndented(routine.kept_log->View(), depth_of(routine));
    }
  };
  // The lines of the subtests of `routine` that have ended, as its tree
  // would have had them.
  const std::string_view held = self.held_text_.View();
  const auto write_held = [&](const RoutineInFlight& routine) {
    if (routine.kind != "test") return;
    std::string_view records = held;
    while (!records.empty()) {
      const std::size_t parent_end = records.find(kHeldParentEnd);
      const std::size_t end = records.find(kHeldEnd);
      if (parent_end == std::string_view::npos ||
          end == std::string_view::npos || end < parent_end) {
        return;
      }
      if (records.substr(0, parent_end) == routine.name) {
        WriteOut(records.substr(parent_end + 1, end - parent_end - 1));
      }
      records.remove_prefix(end + 1);
    }
  };
  if (!self.verbose_) {
    // As a tree, each line followed by its log, as the report would have
    // had them: of the routines that have ended, those that failed.
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view ended_as = routines[i].ended_as;
      if (!ended_as.empty() && ended_as != "FAIL") continue;
      write_fail_line(routines[i]);
      write_log(routines[i]);
      write_entry(routines[i]);
      write_held(routines[i]);
    }
    if (!self.verdict_written_.load()) WriteOut("FAIL\n");
    return;
  }
  // As a verbose run would have had them: each routine's line as it ends,
  // the innermost first, after those nested in it; one whose events have
  // not reached the report first gets the line of its start or continuation
  // and the log it made so far.
  HARNESS_LARGE_TABLE static ShownRoutine shown[kMaxRoutinesInFlight];
  const std::size_t shown_count =
      ReadShownRoutines(self.shown_text_.View(), shown, kMaxRoutinesInFlight);
  const auto open = [&](const RoutineInFlight& routine) {
    const ShownRoutine* seen = MatchShownRoutine(shown, shown_count, routine);
    if (seen != nullptr && !seen->paused) return;
    if (routine.kind == "test") {
      WriteOut(seen != nullptr ? "=== CONT  " : "=== RUN   ");
      WriteOut(routine.name);
      WriteOut("\n");
    }
    write_log(routine);
  };
  const auto close = [&](const RoutineInFlight& routine) {
    write_entry(routine);
    write_fail_line(routine);
    write_held(routine);
  };
  static std::size_t opened[kMaxRoutinesInFlight];
  std::size_t depth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (depth > 0 && !ParentOf(routines[opened[depth - 1]], routines[i])) {
      close(routines[opened[--depth]]);
    }
    open(routines[i]);
    opened[depth++] = i;
  }
  while (depth > 0) close(routines[opened[--depth]]);
  if (!self.verdict_written_.load()) WriteOut("FAIL\n");
}

void TextReporter::Shows(std::string_view kind, const RoutineStart& routine,
                         bool paused) {
  if (!verbose_) return;
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->kind == kind && it->name == routine.name &&
        it->procs == routine.procs && SameRun(it->serial, routine.serial)) {
      it->paused = paused;
      PrepareShown();
      return;
    }
  }
  shown_.push_back({std::string(kind), std::string(routine.name), routine.procs,
                    routine.serial, paused});
  PrepareShown();
}

void TextReporter::Hides(std::string_view kind, const RoutineEnd& routine) {
  if (!verbose_) return;
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->kind == kind && it->name == routine.name &&
        it->procs == routine.procs && SameRun(it->serial, routine.serial)) {
      shown_.erase(std::next(it).base());
      PrepareShown();
      return;
    }
  }
}

void TextReporter::PrepareShown() {
  std::string text;
  for (const Shown& routine : shown_) {
    AppendShownRoutine(text, routine.kind, routine.procs, routine.serial,
                       routine.paused, routine.name);
  }
  shown_text_.Set(text);
}

void TextReporter::VerboseLog::Add(const LogEntry& entry) {
  // A test's entry at depth 2 is indented two levels; once the benchmarks have started, the same
  // depth gives none.
  WriteReport(Indent(FormatLogEntry(entry.file, entry.line, entry.message),
                     indent_.load() ? entry.depth : 0));
}

LogSink* TextReporter::LiveLog() { return verbose_ ? &verbose_log_ : nullptr; }

void TextReporter::TestStarted(const RoutineStart& test) {
  if (verbose_) WriteReport("=== RUN   " + std::string(test.name) + "\n");
  Shows("test", test, /*paused=*/false);
  tests_.Started(test);
}

void TextReporter::TestEnded(const RoutineEnd& test) {
  Hides("test", test);
  tests_.Ended(test, [](std::string_view text) { WriteReport(text); });
  if (test.depth > 0) {
    HoldSubtest(test);
  } else {
    ReleaseSubtests(test.name);
  }
}

void TextReporter::HoldSubtest(const RoutineEnd& test) {
  TestTree::Held held = tests_.HeldSubtest(test.name);
  if (held.text.empty()) return;
  std::string record = std::move(held.parent);
  record += kHeldParentEnd;
  record += held.text;
  record += kHeldEnd;
  held_text_.Append(record);
  held_.push_back({std::move(held.root), std::move(record)});
}

void TextReporter::ReleaseSubtests(std::string_view root) {
  const std::size_t before = held_.size();
  std::erase_if(held_,
                [root](const HeldSubtest& held) { return held.root == root; });
  if (held_.size() == before) return;
  std::string text;
  for (const HeldSubtest& held : held_) text += held.record;
  held_text_.Set(text);
}

void TextReporter::TestPaused(const RoutineStart& test) {
  if (verbose_) WriteReport("=== PAUSE " + std::string(test.name) + "\n");
  Shows("test", test, /*paused=*/true);
}

void TextReporter::TestContinued(const RoutineStart& test) {
  if (verbose_) WriteReport("=== CONT  " + std::string(test.name) + "\n");
  Shows("test", test, /*paused=*/false);
}

void TextReporter::BenchmarksSelected(const BenchmarkSelection& selection) {
  verbose_log_.BenchmarksStarted();
  max_procs_ = selection.max_procs;
  cpu_time_ = selection.cpu_time;
  width_ = NameWidth(selection.names, max_procs_);
}

void TextReporter::BenchmarkStarted(const BenchmarkStart& benchmark) {
  // The names of sub-benchmarks are known only as they start: the width
  // grows to the longest seen so far, so the lines from here on line up.
  if (benchmark.depth > 0) {
    const std::string_view name = benchmark.name;
    width_ = std::max(width_, NameWidth({&name, 1}, max_procs_));
  }
  if (!verbose_) return;
  HeaderOnce();
  WriteReport(std::string(benchmark.name) + "\n");
}

void TextReporter::MeasurementStarted(const RoutineStart& measurement) {
  Shows("benchmark", measurement, /*paused=*/false);
}

void TextReporter::ProbePassed(const RoutineStart& measurement) {
  if (verbose_) return;
  HeaderOnce();
  WriteReport(NameField(measurement.name, measurement.procs, width_));
  line_open_.store(true);
}

void TextReporter::Measured(const Measurement& m) {
  line_open_.store(false);
  WriteReport((verbose_ ? NameField(m.name, m.procs, width_) : std::string()) +
              ResultFigures(m, cpu_time_));
}

void TextReporter::MeasurementEnded(const RoutineEnd& measurement) {
  Hides("benchmark", measurement);
  if (measurement.outcome == Outcome::kPass) return;
  std::string text = line_open_.load() ? "\n" : "";
  text += FormatResultLine(StatusWord(measurement.outcome),
                           DisplayName(measurement.name, measurement.procs),
                           measurement.elapsed);
  // A verbose run showed the entries as they were made.
  if (!verbose_) text += measurement.log;
  line_open_.store(false);
  WriteReport(text);
}

void TextReporter::Listed(const Listing& listing) { WriteReport(listing.text); }

void TextReporter::RunEnded(const RunEnd& run) {
  // Set before the write, so that the hook cannot add a second verdict after this one.
  verdict_written_.store(true);
  WriteReport(run.passed ? "PASS\n" : "FAIL\n");
}

void TextReporter::HeaderOnce() {
  // A plain run gets here only from ProbePassed, so if no probe passes it prints no header.
  if (header_printed_) return;
  header_printed_ = true;
  WriteReport(BenchHeader(package_path_, CpuBrand()));
}

}  // namespace harness::detail
