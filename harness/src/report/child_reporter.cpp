/*
 * Turns the events of a child process into records on the report stream, and turns such records
 * back into ChildEvent values for the parent. The event methods render their fields as text and
 * pass them to Write, which chooses between the plain, "early" and "late" form of the action;
 * Decode strips that prefix, checks the number of fields and parses each one. Fields are known by
 * position, apart from the name-value pairs of a result, so writer and reader must change
 * together. A thread-local flag marks a recording being handed on, and a file-level copy of the
 * marker serves the notice written when the child is ending.
 */
#include "child_reporter.h"

#include <charconv>
#include <span>
#include <string>
#include <system_error>

#include "crash_report.h"
#include "large_table.h"
#include "report_stream.h"
#include "running_routines.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

// These words must agree with what OutcomeWord gives WriteEnd. Any other word makes Decode refuse
// the whole end record.
std::optional<Outcome> ParseOutcome(std::string_view word) {
  if (word == "pass") return Outcome::kPass;
  if (word == "fail") return Outcome::kFail;
  if (word == "skip") return Outcome::kSkip;
  return std::nullopt;
}

// Without a format or precision, to_chars writes the shortest text that reads back to the same
// double, so no figure loses accuracy on its way to the parent. A failed conversion gives an empty
// string, which Parse refuses.
template <typename Number>
std::string Text(Number value) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, error == std::errc() ? end : buffer);
}

// The whole text must be the number: "1.5" for an integer stops at the point and is refused, as
// are an empty text and "-1" for an unsigned value. A refusal can still leave a partly read number
// in `value`, here 1, so callers must not use it after false.
template <typename Number>
bool Parse(std::string_view text, Number& value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() &&
         end == text.data() + text.size();
}

// The figures of a result record's name-value pairs.
std::optional<ChildEvent> DecodeResult(std::span<const std::string> pairs) {
  // The loop reads pairs[i + 1] without a check of its own, so an odd count has to be turned away
  // first.
  if (pairs.size() % 2 != 0) return std::nullopt;
  ChildEvent event;
  event.kind = ChildEvent::Kind::kResult;
  // These flags and the two counts below tell a figure that was sent from one left at its default.
  // n and ns are required; memory figures must number none or two and counters none or three, so
  // "bytes" without "allocs" leaves a count of 1 and the record is refused.
  bool n = false;
  bool ns = false;
  MemoryFigures memory;
  int memory_figures = 0;
  CounterFigures counters;
  int counter_figures = 0;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const std::string& name = pairs[i];
    const std::string& value = pairs[i + 1];
    bool ok = true;
    double number = 0;
    if (name == "n") {
      ok = n = Parse(value, event.n);
    } else if (name == "ns") {
      ok = ns = Parse(value, event.ns_per_op);
    } else if (name == "unoptimised") {
      ok = value == "assertions" || value == "no-assertions";
      event.unoptimised_with_assertions = value == "assertions";
    } else if (name == "bytes" || name == "allocs") {
      ok = Parse(value,
                 name == "bytes" ? memory.bytes_per_op : memory.allocs_per_op);
      ++memory_figures;
    } else if (!Parse(value, number)) {
      // The condition has already parsed the value into `number` for the branches below, so names
      // whose values are words or are stored directly must be tested above it.
      ok = false;
    } else if (name == "mbs") {
      event.mb_per_s = number;
    } else if (name == "cpu") {
      event.cpu_ns_per_op = number;
    } else if (name == "instructions" || name == "cycles" ||
               name == "branchmisses") {
      (name == "instructions" ? counters.instructions_per_op
       : name == "cycles"     ? counters.cycles_per_op
                              : counters.branch_misses_per_op) = number;
      ++counter_figures;
    } else if (name.starts_with("metric:")) {
      // 7 is the length of "metric:". The prefix keeps a custom unit such as "n" or "cycles" from
      // being taken for a built-in figure, and appending keeps the order in which the child sent
      // them.
      event.metrics.emplace_back(name.substr(7), number);
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (!n || !ns || (memory_figures != 0 && memory_figures != 2) ||
      (counter_figures != 0 && counter_figures != 3)) {
    return std::nullopt;
  }
  if (memory_figures == 2) event.memory = memory;
  if (counter_figures == 3) event.counters = counters;
  return event;
}

// Set on the thread that hands a recording on to the report, while it does.
thread_local bool handing_on_recording = false;

// Shared by Write and Decode. No plain action may begin with either word, since Decode would strip
// it.
constexpr std::string_view kEarly = "early";
constexpr std::string_view kLate = "late";

// The marker of the child's records, for the end's notice.
char end_marker[128];
std::size_t end_marker_size = 0;

// Writes the record that names `routine` as the one ending the child.
// Async-signal-safe.
void WriteEnder(const RoutineInFlight& routine) {
  // 24 characters hold any 64-bit integer, which needs 20 at most. Each number has its own buffer
  // because the views of all three are in use at once when the record is built.
  char procs[24];
  char depth[24];
  char serial[24];
  const auto text = [](char(&buffer)[24], auto value) {
    return std::string_view(
        buffer,
        static_cast<std::size_t>(
            std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
  };
  // Static storage keeps these 4096 bytes off the stack of whatever thread is ending the child.
  // Each call overwrites the record of the one before, so it must be written out before the
  // function returns.
  HARNESS_LARGE_TABLE static char record[4096];
  const std::string_view written = ChildRecordInto(
      record, sizeof record, {end_marker, end_marker_size}, "ender",
      {routine.name, text(procs, routine.procs), text(depth, routine.depth),
       text(serial, routine.serial)});
  WriteAtEnd(ReportDescriptor(), written);
}

}  // namespace

// Makes the reporter together with its early facet, both using the same marker. The facet comes
// from the private constructor, which makes no further facet and installs no notice.
ChildReporter::ChildReporter(std::string_view token)
    : marker_(ChildStreamMarker(token)),
      early_records_(false),
      early_(new ChildReporter(token, /*early=*/true)) {
  // The marker is copied before the notice is installed, so WriteEnder never runs with half of it.
  // A marker of exactly 128 characters fits, as its size is kept apart and no terminator is
  // stored; a longer one leaves the notice uninstalled.
  if (marker_.size() <= sizeof end_marker) {
    marker_.copy(end_marker, marker_.size());
    end_marker_size = marker_.size();
    SetEndNoticeForParent(&WriteEnder);
  }
}

ChildReporter::~ChildReporter() {
  // The facet is destroyed along with its owner and never installed the notice, so only the owner
  // removes it.
  if (!early_records_) SetEndNoticeForParent(nullptr);
}

// Leaves early_ null, so AsMade on the facet returns null.
ChildReporter::ChildReporter(std::string_view token, bool early)
    : marker_(ChildStreamMarker(token)), early_records_(early) {}

// The flag belongs to the calling thread, so RecordingEnds must be called on the same thread as
// RecordingBegins. Records from other threads stay in order meanwhile.
void ChildReporter::RecordingBegins() { handing_on_recording = true; }
void ChildReporter::RecordingEnds() { handing_on_recording = false; }

void ChildReporter::Write(
    std::string_view action,
    std::initializer_list<std::string_view> fields) const {
  // The facet always writes "early", whatever the flag says: "start" becomes "earlystart" there
  // and "latestart" while a recording is handed on.
  if (early_records_ || handing_on_recording) {
    std::string timed(early_records_ ? kEarly : kLate);
    timed.append(action);
    WriteReport(ChildRecord(marker_, timed, fields));
    return;
  }
  WriteReport(ChildRecord(marker_, action, fields));
}

// LogSink is a private base, so this is how callers reach Add. On the early facet it returns the
// facet itself, whose log records are therefore marked early.
LogSink* ChildReporter::LiveLog() { return this; }

void ChildReporter::TestStarted(const RoutineStart& start) {
  // The texts are temporaries that live until the end of this statement, which is long enough
  // because Write finishes the record before it returns.
  Write("start", {"test", start.name, Text(start.procs), Text(start.depth),
                  start.parent, Text(start.serial)});
}

void ChildReporter::TestEnded(const RoutineEnd& end) { WriteEnd(end); }

void ChildReporter::TestPaused(const RoutineStart& start) {
  Write("pause",
        {start.name, Text(start.procs), Text(start.depth), Text(start.serial)});
}

void ChildReporter::TestContinued(const RoutineStart& start) {
  Write("cont",
        {start.name, Text(start.procs), Text(start.depth), Text(start.serial)});
}

void ChildReporter::BenchmarkStarted(const BenchmarkStart& start) {
  Write("bench", {start.name, Text(start.depth)});
}

void ChildReporter::MeasurementStarted(const RoutineStart& start) {
  Write("start", {"benchmark", start.name, Text(start.procs), Text(start.depth),
                  start.parent, Text(start.serial)});
}

void ChildReporter::ProbePassed(const RoutineStart& start) {
  Write("probe", {start.name, Text(start.procs), Text(start.depth)});
}

void ChildReporter::Measured(const Measurement& m) {
  // A measurement's depth is its start's; the parent takes it from there.
  std::vector<std::string> fields = {
      std::string(m.name), Text(m.procs), "n",
      Text(m.n),           "ns",          Text(m.ns_per_op)};
  const auto add = [&](std::string name, auto value) {
    fields.push_back(std::move(name));
    fields.push_back(Text(value));
  };
  if (m.cpu_ns_per_op) add("cpu", *m.cpu_ns_per_op);
  if (m.mb_per_s) add("mbs", *m.mb_per_s);
  if (m.memory) {
    add("bytes", m.memory->bytes_per_op);
    add("allocs", m.memory->allocs_per_op);
  }
  if (m.counters) {
    add("instructions", m.counters->instructions_per_op);
    add("cycles", m.counters->cycles_per_op);
    add("branchmisses", m.counters->branch_misses_per_op);
  }
  for (const CustomMetric& metric : m.metrics) {
    add("metric:" + std::string(metric.unit), metric.value);
  }
  if (m.unoptimised_with_assertions) {
    fields.push_back("unoptimised");
    fields.push_back(*m.unoptimised_with_assertions ? "assertions"
                                                    : "no-assertions");
  }
  // Goes round Write, since a result has a variable number of fields. It thus never gets a prefix,
  // which suits Decode: it refuses a timed result.
  WriteReport(ChildRecord(marker_, "result", fields));
}

void ChildReporter::MeasurementEnded(const RoutineEnd& end) { WriteEnd(end); }

void ChildReporter::WriteEnd(const RoutineEnd& end) const {
  Write("end",
        {end.name, Text(end.procs), Text(end.depth), OutcomeWord(end.outcome),
         Text(end.elapsed.count()), Text(end.serial)});
}

void ChildReporter::RunEnded(const RunEnd& end) {
  Write("verdict", {end.passed ? "pass" : "fail"});
}

void ChildReporter::Add(const LogEntry& entry) {
  std::string_view message = entry.message;
  // Removes one line feed only, so "two\nlines\n" becomes "two\nlines" and inner line feeds stay.
  if (message.ends_with('\n')) message.remove_suffix(1);
  // A string_view must not be built from a null pointer, so an unknown file is sent as an empty
  // field.
  Write("log", {entry.routine, Text(entry.procs), Text(entry.depth),
                entry.file == nullptr ? "" : entry.file, Text(entry.line),
                message, Text(entry.serial)});
}

namespace {

// Reads the routine that opens `fields` into `event`: its name, processor
// count and depth.
bool DecodeRoutine(const std::vector<std::string>& fields, std::size_t at,
                   ChildEvent& event) {
  // The size is checked first, which makes the indexes after it valid. On false, `event` may
  // already hold the processor count or depth.
  if (fields.size() < at + 3 || !Parse(fields[at + 1], event.procs) ||
      !Parse(fields[at + 2], event.depth) || event.depth < 0) {
    return false;
  }
  event.name = fields[at];
  return true;
}

}  // namespace

std::optional<ChildEvent> ChildEvent::Decode(
    const ChildStreamReader::Item& record) {
  const std::vector<std::string>& f = record.fields;
  std::string_view action = record.action;
  ChildEvent event;
  // Only one prefix is taken off: "lateearlylog" leaves "earlylog", which the check below refuses.
  if (action.starts_with(kEarly)) {
    event.timing = Timing::kEarly;
    action.remove_prefix(kEarly.size());
  } else if (action.starts_with(kLate)) {
    event.timing = Timing::kLate;
    action.remove_prefix(kLate.size());
  }
  // A recording holds a test's events and log entries only.
  if (event.timing != Timing::kInOrder && action != "start" &&
      action != "pause" && action != "cont" && action != "log" &&
      action != "end") {
    return std::nullopt;
  }
  // Each branch tests its action along with its fields, so a known action with bad fields matches
  // no later branch either and ends at the final nullopt.
  if (action == "start" && f.size() == 6 &&
      (f[0] == "test" || f[0] == "benchmark") && DecodeRoutine(f, 1, event) &&
      Parse(f[5], event.serial)) {
    event.kind = Kind::kStart;
    event.benchmark = f[0] == "benchmark";
    event.parent = f[4];
    return event;
  }
  if ((action == "pause" || action == "cont") && f.size() == 4 &&
      DecodeRoutine(f, 0, event) && Parse(f[3], event.serial)) {
    event.kind = action == "pause" ? Kind::kPause : Kind::kContinue;
    return event;
  }
  if (action == "probe" && f.size() == 3 && DecodeRoutine(f, 0, event)) {
    event.kind = Kind::kProbe;
    return event;
  }
  if (action == "bench" && f.size() == 2 && Parse(f[1], event.depth) &&
      event.depth >= 0) {
    event.kind = Kind::kBenchmark;
    event.name = f[0];
    return event;
  }
  if (action == "log" && f.size() == 7 && DecodeRoutine(f, 0, event) &&
      Parse(f[4], event.line) && Parse(f[6], event.serial)) {
    event.kind = Kind::kLog;
    event.file = f[3];
    event.message = f[5];
    return event;
  }
  // A result names its routine by name and processor count alone, so the pairs start at the third
  // field and the event's depth stays 0.
  if (action == "result" && f.size() >= 2 && Parse(f[1], event.procs)) {
    std::optional<ChildEvent> result = DecodeResult(std::span(f).subspan(2));
    if (result) {
      // DecodeResult fills an event of its own, so the routine has to be copied over. The timing
      // need not be, as only untimed results get this far.
      result->name = f[0];
      result->procs = event.procs;
    }
    return result;
  }
  // from_chars cannot read a duration, so the count passes through an integer.
  std::int64_t nanoseconds = 0;
  if (action == "end" && f.size() == 6 && DecodeRoutine(f, 0, event) &&
      ParseOutcome(f[3]) && Parse(f[4], nanoseconds) &&
      Parse(f[5], event.serial)) {
    event.kind = Kind::kEnd;
    event.outcome = *ParseOutcome(f[3]);
    event.elapsed = std::chrono::nanoseconds(nanoseconds);
    return event;
  }
  if (action == "ender" && f.size() == 4 && DecodeRoutine(f, 0, event) &&
      Parse(f[3], event.serial)) {
    event.kind = Kind::kEnder;
    return event;
  }
  if (action == "verdict" && f.size() == 1 &&
      (f[0] == "pass" || f[0] == "fail")) {
    event.kind = Kind::kVerdict;
    event.passed = f[0] == "pass";
    return event;
  }
  return std::nullopt;
}

}  // namespace harness::detail
