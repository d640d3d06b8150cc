#include "junit_reporter.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>

#include "abrupt_end.h"
#include "bench_format.h"
#include "result_line.h"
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

// pwrite(2) until done; a report file that fails mid-run is given up on, as
// every other report write is.
void WriteAt(int fd, std::string_view text, off_t at) {
  while (!text.empty()) {
    const ssize_t written = pwrite(fd, text.data(), text.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
}

// `first` then `second` at `at`, in one call when the system takes both.
void WriteTwoAt(int fd, std::string_view first, std::string_view second,
                off_t at) {
  iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                    {const_cast<char*>(second.data()), second.size()}};
  ssize_t written = 0;
  do {
    written = pwritev(fd, parts, 2, at);
  } while (written < 0 && errno == EINTR);
  if (written < 0) return;
  const auto done = static_cast<std::size_t>(written);
  if (done < first.size()) {
    WriteAt(fd, first.substr(done), at + written);
    WriteAt(fd, second, at + static_cast<off_t>(first.size()));
  } else {
    WriteAt(fd, second.substr(done - first.size()), at + written);
  }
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
    const std::string& path, std::string_view package_path,
    std::string& error) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<JunitReporter> reporter(
      new JunitReporter(fd, std::string(package_path)));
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
  WriteAt(fd, head, 0);
  reporter->WriteCounts(0);
  // Room for a routine and a few levels inside it, so that starting one
  // rarely moves the list under the abandon hook.
  reporter->open_.reserve(8);
  active.store(reporter.get());
  AddFinishHook(&JunitReporter::Abandon, nullptr);
  return reporter;
}

JunitReporter::JunitReporter(int fd, std::string package_path)
    : fd_(fd),
      package_path_(std::move(package_path)),
      start_(Clock::now()),
      abandon_buffer_(new char[kAbandonBufferSize]) {}

JunitReporter::~JunitReporter() {
  RemoveFinishHook(&JunitReporter::Abandon, nullptr);
  active.store(nullptr);
  close(fd_);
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
                          std::string display) {
  Open open{std::string(name), procs, std::move(display), Clock::now(),
            std::string()};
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
  Begin(start.name, start.procs, std::string(start.name));
}

void JunitReporter::TestEnded(const RoutineEnd& end) { End(end); }

void JunitReporter::BenchmarksSelected(const BenchmarkSelection& selection) {
  name_width_ = NameWidth(selection.names, selection.max_procs);
}

void JunitReporter::MeasurementStarted(const RoutineStart& start) {
  measured_line_.clear();
  measured_properties_.clear();
  Begin(start.name, start.procs, DisplayName(start.name, start.procs));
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
  ++tests_;
  switch (end.outcome) {
    case Outcome::kFail: {
      ++failures_;
      const std::string_view message = LastEntry(log);
      testcase += "      <failure";
      Attribute(testcase, "message", message.empty() ? "failed" : message);
      testcase += " type=\"failure\">";
      AppendXml(testcase, log, XmlContext::kText);
      testcase += "</failure>\n";
      break;
    }
    case Outcome::kSkip:
      ++skipped_;
      testcase += "      <skipped";
      Attribute(testcase, "message", LastEntry(log));
      testcase += "/>\n";
      TextElement(testcase, "system-out", log);
      break;
    case Outcome::kPass:
      if (!measured_properties_.empty()) {
        testcase += "      <properties>\n";
        testcase += measured_properties_;
        testcase += "      </properties>\n";
      }
      TextElement(testcase, "system-out", measured_line_ + log);
      break;
  }
  testcase += "    </testcase>\n";
  AddCase(testcase);
}

void JunitReporter::RunEnded(const RunEnd&) {
  WriteGathered();
  WriteCounts(0);
}

void JunitReporter::AddCase(std::string_view testcase) {
  gathered_changing_.store(true);
  gathered_ += testcase;
  gathered_changing_.store(false);
  if (gathered_.size() >= kBatchBytes ||
      Clock::now() - last_write_ >= kBatchTime) {
    WriteGathered();
  }
}

void JunitReporter::WriteGathered() {
  // The cases and the closing tags go where the closing tags were; the file
  // only grows, so nothing is left behind them.
  WriteTwoAt(fd_, gathered_, kClosing, cases_end_);
  cases_end_ += static_cast<off_t>(gathered_.size());
  gathered_changing_.store(true);
  gathered_.clear();
  gathered_changing_.store(false);
  last_write_ = Clock::now();
}

void JunitReporter::WriteCounts(std::uint64_t extra_failure) {
  char storage[kCountsRoom];
  FixedText counts(storage, sizeof storage);
  counts.append(" tests=\"");
  AppendDecimal(counts, tests_ + extra_failure);
  counts.append("\" failures=\"");
  AppendDecimal(counts, failures_ + extra_failure);
  counts.append("\" errors=\"0\" skipped=\"");
  AppendDecimal(counts, skipped_);
  counts.append("\" time=\"");
  AppendSeconds(counts, Clock::now() - start_);
  counts.append("\"");
  while (counts.size() < kCountsRoom) counts.append(" ");
  WriteAt(fd_, counts.view(), counts_at_);
}

// Runs in a signal handler, on the watchdog's thread or in an exit handler:
// no allocation, no lock, no stdio.
void JunitReporter::Abandon(void*, const AbruptEnd& end) {
  const std::string_view reason = end.reason;
  JunitReporter* self = active.load();
  if (self == nullptr) return;
  if (!self->gathered_changing_.load() && !self->gathered_.empty()) {
    WriteTwoAt(self->fd_, self->gathered_, kClosing, self->cases_end_);
    self->cases_end_ += static_cast<off_t>(self->gathered_.size());
  }
  // Routines caught starting or ending, or logging, are left out rather
  // than read torn.
  if (self->open_changing_.load() || self->open_.empty()) {
    self->WriteCounts(0);
    return;
  }
  // Each open routine fails for the reason, the innermost first, as its
  // case would have come had it ended. Each case's closing tags fit in the
  // room kept back, whatever its log took.
  char* const buffer = self->abandon_buffer_.get();
  std::size_t used = 0;
  const auto now = Clock::now();
  for (auto open = self->open_.rbegin(); open != self->open_.rend(); ++open) {
    if (used + kAbandonTailRoom >= kAbandonBufferSize) break;
    FixedText head(buffer + used, kAbandonBufferSize - kAbandonTailRoom - used);
    OpenCase(head, open->display, self->package_path_, now - open->since);
    head.append("      <failure");
    Attribute(head, "message", reason);
    head.append(" type=\"abandoned\">");
    AppendXml(head, open->log, XmlContext::kText);
    used += head.size();
    FixedText tail(buffer + used, kAbandonBufferSize - used);
    tail.append("</failure>\n    </testcase>\n");
    used += tail.size();
  }
  FixedText closing(buffer + used, kAbandonBufferSize - used);
  closing.append(kClosing);
  used += closing.size();
  WriteAt(self->fd_, std::string_view(buffer, used), self->cases_end_);
  self->WriteCounts(self->open_.size());
}

}  // namespace harness::detail
