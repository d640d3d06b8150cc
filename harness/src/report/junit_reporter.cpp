#include "junit_reporter.h"

#include <fcntl.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>

#include "abrupt_end.h"
#include "bench_format.h"
#include "large_table.h"
#include "report_stream.h"
#include "result_line.h"
#include "running_routines.h"
#include "xml_text.h"

namespace harness::detail {

namespace {

// Room for ` tests="N" failures="N" errors="0" skipped="N" time="S"` with
// every number at its widest, kept as spaces until the counts are written.
constexpr std::size_t kCountsRoom = 192;
constexpr std::string_view kClosing = "  </testsuite>\n</testsuites>\n";
constexpr std::size_t kAbandonBufferSize = 256 * 1024;
constexpr auto kBatchTime = std::chrono::milliseconds(100);
constexpr std::size_t kBatchBytes = 64 * 1024;
// The part of that buffer kept for what follows the log.
constexpr std::size_t kAbandonTailRoom = 1024;

std::atomic<JunitReporter*> active{nullptr};

// pwrite(2) until done. Returns 0, or the errno of the write that failed
// (ENOSPC for one that wrote nothing): the file is cut short there.
int WriteAt(int fd, std::string_view text, off_t at) {
  while (!text.empty()) {
    const ssize_t written = pwrite(fd, text.data(), text.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  return 0;
}

// `first` then `second` at `at`, in one call when the system takes both;
// returns as WriteAt does.
int WriteTwoAt(int fd, std::string_view first, std::string_view second,
               off_t at) {
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                    {const_cast<char*>(second.data()), second.size()}};
  ssize_t written = 0;
  do {
    written = pwritev(fd, parts, 2, at);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return errno;
  const auto done = static_cast<std::size_t>(written);
  if (done < first.size()) {
    if (const int error = WriteAt(fd, first.substr(done), at + written)) {
      return error;
    }
    return WriteAt(fd, second, at + static_cast<off_t>(first.size()));
  }
  return WriteAt(fd, second.substr(done - first.size()), at + written);
}

template <typename Out>
void Attribute(Out& out, std::string_view name, std::string_view value) {
  out.append(" ", 1);
  out.append(name.data(), name.size());
  out.append("=\"", 2);
  AppendXml(out, value, XmlContext::kAttribute);
  out.append("\"", 1);
}

// `<testcase name=... classname=... time=...>`, left open.
template <typename Out>
void OpenCase(Out& out, std::string_view name, std::string_view classname,
              std::chrono::nanoseconds elapsed) {
  out.append("    <testcase", 13);
  Attribute(out, "name", name);
  Attribute(out, "classname", classname);
  out.append(" time=\"", 7);
  AppendSeconds(out, elapsed);
  out.append("\">\n", 3);
}

// The `<properties>` of a testcase: a `label` property for each label, then
// `figures`, properties written already; nothing when there are neither.
template <typename Out>
void Properties(Out& out, View<const Text> labels, std::string_view figures) {
  if (labels.empty() && figures.empty()) return;
  out.append("      <properties>\n", 19);
  for (const Text& label : labels) {
    out.append("        <property", 17);
    Attribute(out, "name", "label");
    Attribute(out, "value", std::string_view(label));
    out.append("/>\n", 3);
  }
  out.append(figures.data(), figures.size());
  out.append("      </properties>\n", 20);
}

// `<TAG>text</TAG>` on lines of their own, or nothing when `text` is empty.
template <typename Out>
void TextElement(Out& out, std::string_view tag, std::string_view text) {
  if (text.empty()) return;
  out.append("      <", 7);
  out.append(tag.data(), tag.size());
  out.append(">", 1);
  AppendXml(out, text, XmlContext::kText);
  out.append("</", 2);
  out.append(tag.data(), tag.size());
  out.append(">\n", 2);
}

// The first line of the last entry of a formatted log, without its indent:
// what a failure or a skip said last.
std::string_view LastEntry(std::string_view log) {
  std::string_view entry;
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    end = end == log.npos ? log.size() : end;
    const std::string_view line = log.substr(0, end);
    // Further lines of an entry are indented by eight spaces.
    if (!line.starts_with("        ")) entry = line;
    log.remove_prefix(end == log.size() ? end : end + 1);
  }
  while (entry.starts_with(' ')) entry.remove_prefix(1);
  return entry;
}

std::string Number(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  return std::string(buffer,
                     std::strftime(buffer, sizeof buffer, "%FT%T", &utc));
}

std::string HostName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return buffer;
}

}  // namespace

std::unique_ptr<JunitReporter> JunitReporter::Start(
    const std::string& path, std::string_view package_path, std::string& error,
    JunitEntries entries) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<JunitReporter> reporter(
      new JunitReporter(fd, path, std::string(package_path), entries));
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite";
  Attribute(head, "name", reporter->package_path_);
  Attribute(head, "timestamp", Timestamp());
  if (const std::string host = HostName(); !host.empty()) {
    Attribute(head, "hostname", host);
  }
  reporter->counts_at_ = static_cast<off_t>(head.size());
  head.append(kCountsRoom, ' ');
  head += ">\n";
  reporter->cases_end_ = static_cast<off_t>(head.size());
  head += kClosing;
  if (const int failed = WriteAt(fd, head, 0)) {
    error = "cannot write " + path + ": " + std::strerror(failed);
    return nullptr;
  }
  reporter->WriteCounts({});
  // Room for a routine and a few levels inside it, so that starting one
  // rarely moves the list under the abandon hook.
  reporter->open_.reserve(8);
  active.store(reporter.get());
  AddFinishHook(&JunitReporter::Abandon, nullptr);
  return reporter;
}

JunitReporter::JunitReporter(int fd, const std::string& path,
                             std::string package_path, JunitEntries entries)
    : fd_(fd),
      package_path_(std::move(package_path)),
      test_labels_(),
      benchmark_labels_(),
      failure_head_("testing: cannot write the JUnit report: cannot write " +
                    path + " in full: "),
      start_(Clock::now()),
      abandon_buffer_(new char[kAbandonBufferSize]) {
  for (const Test& test : entries.tests) {
    if (!test.labels.Names().empty()) {
      test_labels_.emplace(std::string_view(test.name), test.labels.Names());
    }
  }
  for (const Benchmark& benchmark : entries.benchmarks) {
    if (!benchmark.labels.Names().empty()) {
      benchmark_labels_.emplace(std::string_view(benchmark.name),
                                benchmark.labels.Names());
    }
  }
}

JunitReporter::~JunitReporter() {
  RemoveFinishHook(&JunitReporter::Abandon, nullptr);
  active.store(nullptr);
  close(fd_);
}

JunitReporter::LabelNames JunitReporter::LabelsOf(bool benchmark,
                                                  std::string_view name,
                                                  int depth) const {
  if (depth != 0) return {};
  const auto& labels = benchmark ? benchmark_labels_ : test_labels_;
  const auto found = labels.find(name);
  return found == labels.end() ? LabelNames() : found->second;
}

void JunitReporter::Add(const LogEntry& made) {
  std::string entry = FormatLogEntry(made.file, made.line, made.message);
  std::lock_guard lock(open_mutex_);
  Open* open = Find(made.routine, made.procs);
  if (open == nullptr) return;
  open_changing_.store(true);
  open->log += entry;
  open_changing_.store(false);
}

JunitReporter::Open* JunitReporter::Find(std::string_view name,
                                         std::int64_t procs) {
  for (auto open = open_.rbegin(); open != open_.rend(); ++open) {
    if (open->name == name && open->procs == procs) return &*open;
  }
  return nullptr;
}

void JunitReporter::Begin(std::string_view name, std::int64_t procs,
                          std::string display, LabelNames labels) {
  Open open{.name = std::string(name),
            .procs = procs,
            .display = std::move(display),
            .labels = labels,
            .since = Clock::now(),
            .log = std::string()};
  std::lock_guard lock(open_mutex_);
  open_changing_.store(true);
  open_.push_back(std::move(open));
  open_changing_.store(false);
}

JunitReporter::Open JunitReporter::Close(std::string_view name,
                                         std::int64_t procs) {
  std::lock_guard lock(open_mutex_);
  Open* found = Find(name, procs);
  if (found == nullptr) return Open{};
  open_changing_.store(true);
  Open open = std::move(*found);
  open_.erase(open_.begin() + (found - open_.data()));
  open_changing_.store(false);
  return open;
}

void JunitReporter::TestStarted(const RoutineStart& start) {
  Begin(start.name, start.procs, std::string(start.name),
        LabelsOf(false, start.name, start.depth));
}

void JunitReporter::TestEnded(const RoutineEnd& end) { End(end); }

void JunitReporter::BenchmarksSelected(const BenchmarkSelection& selection) {
  name_width_ = NameWidth(selection.names, selection.max_procs);
}

void JunitReporter::MeasurementStarted(const RoutineStart& start) {
  measured_line_.clear();
  measured_properties_.clear();
  Begin(start.name, start.procs, DisplayName(start.name, start.procs),
        LabelsOf(true, start.name, start.depth));
}

void JunitReporter::Measured(const Measurement& m) {
  measured_line_ = NameField(m.name, m.procs, name_width_) + ResultFigures(m);
  std::string& out = measured_properties_;
  const auto property = [&out](std::string_view name, std::string_view value) {
    out += "        <property";
    Attribute(out, "name", name);
    Attribute(out, "value", value);
    out += "/>\n";
  };
  property("n", std::to_string(m.n));
  property("ns_per_op", Number(m.ns_per_op));
  if (m.mb_per_s) property("mb_per_s", Number(*m.mb_per_s));
  if (m.memory) {
    property("bytes_per_op", std::to_string(m.memory->bytes_per_op));
    property("allocs_per_op", std::to_string(m.memory->allocs_per_op));
  }
  if (m.counters) {
    property("instructions_per_op", Number(m.counters->instructions_per_op));
    property("cycles_per_op", Number(m.counters->cycles_per_op));
    property("branch_misses_per_op", Number(m.counters->branch_misses_per_op));
  }
  for (const CustomMetric& metric : m.metrics) {
    property(metric.unit, Number(metric.value));
  }
}

void JunitReporter::MeasurementEnded(const RoutineEnd& end) { End(end); }

void JunitReporter::End(const RoutineEnd& end) {
  const Open open = Close(end.name, end.procs);
  const std::string& log = open.log;
  std::string testcase;
  OpenCase(testcase, open.display, package_path_, end.elapsed);
  // Only a measurement that passed shows its figures.
  Properties(testcase, open.labels,
             end.outcome == Outcome::kPass ? measured_properties_ : "");
  Counts counts{.tests = 1};
  switch (end.outcome) {
    case Outcome::kFail: {
      counts.failures = 1;
      const std::string_view message = LastEntry(log);
      testcase += "      <failure";
      Attribute(testcase, "message", message.empty() ? "failed" : message);
      testcase += " type=\"failure\">";
      AppendXml(testcase, log, XmlContext::kText);
      testcase += "</failure>\n";
      break;
    }
    case Outcome::kSkip:
      counts.skipped = 1;
      testcase += "      <skipped";
      Attribute(testcase, "message", LastEntry(log));
      testcase += "/>\n";
      TextElement(testcase, "system-out", log);
      break;
    case Outcome::kPass:
      TextElement(testcase, "system-out", measured_line_ + log);
      break;
  }
  testcase += "    </testcase>\n";
  AddCase(testcase, counts);
}

void JunitReporter::RunEnded(const RunEnd&) {
  WriteGathered();
  WriteCounts({});
}

std::string JunitReporter::WriteFailure() {
  const int error = write_error_.load();
  if (error == 0) return "";
  std::string failure = failure_head_.substr(sizeof "testing: " - 1);
  failure += std::strerror(error);
  failure += "; it keeps the test cases written before";
  return failure;
}

void JunitReporter::AddCase(std::string_view testcase, Counts counts) {
  gathered_changing_.store(true);
  gathered_ += testcase;
  gathered_changing_.store(false);
  gathered_counts_ += counts;
  if (gathered_.size() >= kBatchBytes ||
      Clock::now() - last_write_ >= kBatchTime) {
    WriteGathered();
  }
}

void JunitReporter::WriteGathered() {
  if (WriteCases(gathered_)) written_counts_ += gathered_counts_;
  gathered_counts_ = {};
  gathered_changing_.store(true);
  gathered_.clear();
  gathered_changing_.store(false);
  last_write_ = Clock::now();
}

bool JunitReporter::WriteCases(std::string_view cases) {
  if (write_error_.load() != 0) return false;
  // The cases and the closing tags go where the closing tags were; the file
  // only grows, so nothing is left behind them.
  const int error = WriteTwoAt(fd_, cases, kClosing, cases_end_);
  if (error == 0) {
    cases_end_ += static_cast<off_t>(cases.size());
    return true;
  }
  // Cut short: back to the cases written before and their closing tags,
  // which rewrite bytes the file held already.
  if (ftruncate(fd_, cases_end_ + static_cast<off_t>(kClosing.size())) == 0) {
    WriteAt(fd_, kClosing, cases_end_);
  }
  write_error_.store(error);
  return false;
}

void JunitReporter::WriteCounts(Counts extra) {
  const Counts all = written_counts_ + extra;
  char storage[kCountsRoom];
  FixedText counts(storage, sizeof storage);
  counts.append(" tests=\"");
  AppendDecimal(counts, all.tests);
  counts.append("\" failures=\"");
  AppendDecimal(counts, all.failures);
  counts.append("\" errors=\"0\" skipped=\"");
  AppendDecimal(counts, all.skipped);
  counts.append("\" time=\"");
  AppendSeconds(counts, Clock::now() - start_);
  counts.append("\"");
  while (counts.size() < kCountsRoom) counts.append(" ");
  // Over the spaces kept for them: a write that needs no room.
  if (const int error = WriteAt(fd_, counts.view(), counts_at_)) {
    int none = 0;
    write_error_.compare_exchange_strong(none, error);
  }
}

// Runs in a signal handler, on the watchdog's thread or in an exit handler:
// no allocation, no lock, no stdio.
void JunitReporter::Abandon(void*, const AbruptEnd& end) {
  const std::string_view reason = end.reason;
  JunitReporter* self = active.load();
  if (self == nullptr) return;
  if (!self->gathered_changing_.load() && !self->gathered_.empty() &&
      self->WriteCases(self->gathered_)) {
    self->written_counts_ += self->gathered_counts_;
  }
  // Each routine in flight fails for the reason, the innermost first, as
  // its case would have come had it ended, with the log it kept so far: a
  // parallel test's events reach the report only once it ends. Then those
  // this report saw start and not end that are not in flight (paused
  // parallel tests), with the entries that reached it; those caught
  // starting or ending, or logging, are left out rather than read torn.
  HARNESS_LARGE_TABLE static RoutineInFlight in_flight[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(in_flight, kMaxRoutinesInFlight);
  const bool open_readable = !self->open_changing_.load();
  const std::size_t open_count =
      open_readable ? std::min(self->open_.size(), kMaxRoutinesInFlight) : 0;
  static bool in_flight_open[kMaxRoutinesInFlight];
  for (std::size_t i = 0; i < open_count; ++i) in_flight_open[i] = false;
  char* const buffer = self->abandon_buffer_.get();
  std::size_t used = 0;
  Counts abandoned;
  // A routine that has ended, whose end had not reached the report, gets
  // the case its end would have given it.
  const auto add_case = [&](std::string_view name, LabelNames labels,
                            std::int64_t elapsed_ns, std::string_view log,
                            std::string_view ended_as) {
    if (used + kAbandonTailRoom >= kAbandonBufferSize) return;
    FixedText head(buffer + used, kAbandonBufferSize - kAbandonTailRoom - used);
    OpenCase(head, name, self->package_path_,
             std::chrono::nanoseconds(elapsed_ns));
    Properties(head, labels, "");
    ++abandoned.tests;
    const char* close = "</failure>\n    </testcase>\n";
    if (ended_as == "PASS" || ended_as == "SKIP") {
      if (ended_as == "SKIP") {
        ++abandoned.skipped;
        head.append("      <skipped");
        Attribute(head, "message", LastEntry(log));
        head.append("/>\n");
      }
      TextElement(head, "system-out", log);
      close = "    </testcase>\n";
    } else if (ended_as == "FAIL") {
      ++abandoned.failures;
      const std::string_view message = LastEntry(log);
      head.append("      <failure");
      Attribute(head, "message", message.empty() ? "failed" : message);
      head.append(" type=\"failure\">");
      AppendXml(head, log, XmlContext::kText);
    } else {
      ++abandoned.failures;
      head.append("      <failure");
      Attribute(head, "message", reason);
      head.append(" type=\"abandoned\">");
      AppendXml(head, log, XmlContext::kText);
    }
    used += head.size();
    FixedText tail(buffer + used, kAbandonBufferSize - used);
    tail.append(close);
    used += tail.size();
  };
  const std::int64_t now_ns = MonotonicNanoseconds();
  for (std::size_t i = count; i-- > 0;) {
    const RoutineInFlight& routine = in_flight[i];
    std::string_view log =
        routine.kept_log != nullptr ? routine.kept_log->View() : "";
    for (std::size_t j = open_count; j-- > 0;) {
      const Open& open = self->open_[j];
      if (!in_flight_open[j] && open.name == routine.name &&
          open.procs == routine.procs) {
        in_flight_open[j] = true;
        if (log.empty()) log = open.log;
        break;
      }
    }
    add_case(routine.display,
             self->LabelsOf(routine.kind == "benchmark", routine.name,
                            routine.depth),
             routine.ended_as.empty() ? now_ns - routine.start_ns
                                      : routine.elapsed_ns,
             log, routine.ended_as);
  }
  const auto now = Clock::now();
  for (std::size_t j = open_count; j-- > 0;) {
    const Open& open = self->open_[j];
    if (in_flight_open[j]) continue;
    add_case(
        open.display, open.labels,
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - open.since)
            .count(),
        open.log, "");
  }
  if (used > 0 && !self->WriteCases(std::string_view(buffer, used))) {
    abandoned = {};
  }
  self->WriteCounts(abandoned);
  if (const int error = self->write_error_.load()) {
    const std::string_view head = self->failure_head_;
    const char* const description = strerrordesc_np(error);
    WriteAtEnd(STDERR_FILENO, head);
    WriteAtEnd(STDERR_FILENO, description == nullptr ? "error" : description);
    WriteAtEnd(STDERR_FILENO, "\n");
  }
}

}  // namespace harness::detail
