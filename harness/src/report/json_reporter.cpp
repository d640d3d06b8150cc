#include "json_reporter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "base_name.h"
#include "bench_header.h"
#include "cpu_brand.h"
#include "end_entry.h"
#include "json_writer.h"
#include "kept_log.h"
#include "large_table.h"
#include "report_stream.h"
#include "running_routines.h"
#include "shown_routines.h"
#include "xml_text.h"

namespace harness::detail {

namespace {

// What ends an output event after its text: the string's quote, the
// object's brace, the line feed.
constexpr std::string_view kOutputTail = "\"}\n";
// The most bytes one character of output can take escaped ("\u001f").
constexpr std::size_t kLongestEscape = 6;

double Seconds(std::chrono::nanoseconds elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace

std::unique_ptr<JsonReporter> JsonReporter::Start(std::string_view package_path,
                                                  std::string& error) {
  std::unique_ptr<JsonReporter> reporter(new JsonReporter(package_path));
  reporter->queue_ = ReportQueue::Start(ReportDescriptor(), error);
  if (reporter->queue_ == nullptr) return nullptr;
  reporter->capture_ = StdoutCapture::Start(
      [r = reporter.get()](std::string_view text) { r->OnOutput(text); },
      [r = reporter.get()] { r->Flush(); }, error);
  if (reporter->capture_ == nullptr) return nullptr;
  AddFinishHook(&JsonReporter::WriteLastWords, reporter.get());
  return reporter;
}

JsonReporter::~JsonReporter() {
  // The last output and everything queued go out while the last words can
  // still write them, should a signal come meanwhile.
  capture_.reset();
  if (queue_ != nullptr) queue_->Drain();
  RemoveFinishHook(&JsonReporter::WriteLastWords, this);
}

void JsonReporter::WriteLastWords(void* report, const AbruptEnd& end) {
  auto& self = *static_cast<JsonReporter*>(report);
  if ((end.cause == EndCause::kExit || end.cause == EndCause::kQuickExit) &&
      self.capture_ != nullptr) {
    self.WriteExitEvents(end);
    return;
  }
  // The events queued come first, those that a holder of the lock adds
  // while the end waits for it included; it is waited for as long as it
  // moves the queue on, as a reader that is merely slow may make it wait.
  self.queue_->TakeOverAtEnd();
  if (self.capture_ != nullptr) {
    std::uint64_t seen = self.queue_->Progress();
    while (!self.capture_->WaitForHolderAtEnd() &&
           MonotonicNanoseconds() < EndDeadline()) {
      const std::uint64_t now = self.queue_->Progress();
      if (now == seen) break;
      seen = now;
    }
  }
  self.queue_->WriteClosedAtEnd();
  self.queue_->WriteOpenAtEnd();
  if (self.capture_ != nullptr) {
    self.capture_->DrainAtEnd(&JsonReporter::OutputAtEnd, &self);
  }
  self.WriteEndEvents(
      end,
      [](void*, std::string_view line) {
        WriteAtEnd(ReportDescriptor(), line);
      },
      nullptr);
}

void JsonReporter::OutputAtEnd(void* report, std::string_view text) {
  const auto& self = *static_cast<const JsonReporter*>(report);
  const std::string_view head = self.output_head_.View();
  // Static, not on the small alternate signal stack; a pipe writes 4 KiB in
  // one piece.
  HARNESS_LARGE_TABLE static char event[ReportQueue::kPieceSize];
  if (head.size() + kOutputTail.size() + kLongestEscape > sizeof event) return;
  std::memcpy(event, head.data(), head.size());
  while (!text.empty()) {
    // A line at a time, as the capture hands them on.
    const std::size_t line_feed = text.find('\n');
    const std::string_view piece = text.substr(
        0, line_feed == std::string_view::npos ? text.size() : line_feed + 1);
    std::size_t written = 0;
    const std::size_t consumed = EscapeJsonInto(
        piece, event + head.size(),
        sizeof event - head.size() - kOutputTail.size(), written);
    std::memcpy(event + head.size() + written, kOutputTail.data(),
                kOutputTail.size());
    WriteAtEnd(
        ReportDescriptor(),
        std::string_view(event, head.size() + written + kOutputTail.size()));
    text.remove_prefix(consumed == 0 ? piece.size() : consumed);
  }
}

void JsonReporter::PrepareOutputHead() {
  const Routine routine = Innermost();
  std::string head;
  JsonObject event(head);
  event.String("action", "output");
  if (!routine.kind.empty()) {
    event.String(routine.kind, routine.name).Integer("procs", routine.procs);
  }
  event.String("output", "");
  // Up to the opening quote of the output's value.
  head.pop_back();
  output_head_.Set(head);
}

void JsonReporter::WriteExitEvents(const AbruptEnd& end) {
  // The queue's thread stops; the events queued go out first.
  queue_->TakeOverAtEnd();
  capture_->SyncedAtEnd([&] {
    WriteEndEvents(
        end,
        [](void* context, std::string_view line) {
          auto& self = *static_cast<JsonReporter*>(context);
          self.queue_->Add(line);
          self.queue_->Send();
        },
        this);
    running_.clear();
    PrepareOutputHead();
  });
}

namespace {

// One line of the last words, built in storage of its own: a piece that
// does not fit is dropped whole, the line's end is always there.
class EndLine {
 public:
  explicit EndLine(std::string_view action) : text_(storage_, kRoom) {
    text_.append("{\"action\":\"");
    text_.append(action);
    text_.append("\"");
  }
  EndLine& Routine(std::string_view kind, std::string_view name,
                   std::int64_t procs) {
    text_.append(",\"");
    text_.append(kind);
    text_.append("\":");
    String(name);
    text_.append(",\"procs\":");
    AppendDecimal(text_, static_cast<std::uint64_t>(procs < 1 ? 1 : procs));
    return *this;
  }
  EndLine& Member(std::string_view name) {
    text_.append(",\"");
    text_.append(name);
    text_.append("\":");
    return *this;
  }
  EndLine& String(std::string_view value) {
    text_.append("\"");
    char escaped[kRoom];
    std::size_t written = 0;
    EscapeJsonInto(value, escaped, sizeof escaped, written);
    text_.append(escaped, written);
    text_.append("\"");
    return *this;
  }
  EndLine& Decimal(std::uint64_t value) {
    AppendDecimal(text_, value);
    return *this;
  }
  EndLine& Seconds(std::int64_t nanoseconds) {
    AppendSeconds(text_, std::chrono::nanoseconds(nanoseconds));
    return *this;
  }
  std::string_view Finish() {
    storage_[text_.size()] = '}';
    storage_[text_.size() + 1] = '\n';
    return {storage_, text_.size() + 2};
  }

 private:
  static constexpr std::size_t kRoom = 3 * 1024;
  char storage_[kRoom + 2];
  FixedText text_;
};

}  // namespace

void JsonReporter::WriteEndEvents(const AbruptEnd& end,
                                  void (*emit)(void*, std::string_view),
                                  void* context) {
  HARNESS_LARGE_TABLE static RoutineInFlight in_flight[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(in_flight, kMaxRoutinesInFlight);
  HARNESS_LARGE_TABLE static ShownRoutine known[kMaxRoutinesInFlight];
  const std::size_t known_count =
      ReadShownRoutines(known_.View(), known, kMaxRoutinesInFlight);
  const auto emit_line = [&](EndLine& line) { emit(context, line.Finish()); };
  const std::int64_t now = MonotonicNanoseconds();
  // Whether each routine's own events have reached the stream.
  static bool streamed[kMaxRoutinesInFlight];
  static int parents[kMaxRoutinesInFlight];
  for (std::size_t i = 0; i < count; ++i) {
    parents[i] = -1;
    for (std::size_t j = 0; j < i; ++j) {
      if (ParentOf(in_flight[j], in_flight[i]))
        parents[i] = static_cast<int>(j);
    }
  }
  // The routines come as a tree, parents first: a routine opens in order,
  // and closes once the next one is not inside it.
  static std::size_t open[kMaxRoutinesInFlight];
  std::size_t depth = 0;
  const auto close = [&](std::size_t i) {
    const RoutineInFlight& routine = in_flight[i];
    if (GetsEndEntry(routine, in_flight, count)) {
      // An exit's entry as the text report words it; any other end's
      // reason, which the text report gives on standard error.
      char message[256];
      FixedText words(message, sizeof message);
      AppendEndEntry(words, end, routine.kind);
      EndLine entry("log");
      entry.Routine(routine.kind, routine.name, routine.procs);
      // An exit's entry is placed as the text report places it.
      if (!end.call.empty() && routine.file != nullptr) {
        entry.Member("file").String(BaseName(routine.file)).Member("line");
        entry.Decimal(
            static_cast<std::uint64_t>(routine.line <= 0 ? 1 : routine.line));
      }
      entry.Member("message").String(words.view());
      emit_line(entry);
    }
    // One that has ended ends as it did.
    const std::string_view ended_as = routine.ended_as;
    EndLine line("end");
    line.Routine(routine.kind, routine.name, routine.procs)
        .Member("outcome")
        .String(ended_as == "PASS"   ? "pass"
                : ended_as == "SKIP" ? "skip"
                                     : "fail")
        .Member("seconds")
        .Seconds(ended_as.empty() ? now - routine.start_ns
                                  : routine.elapsed_ns);
    emit_line(line);
  };
  for (std::size_t i = 0; i < count; ++i) {
    while (depth > 0 && static_cast<int>(open[depth - 1]) != parents[i]) {
      close(open[--depth]);
    }
    const RoutineInFlight& routine = in_flight[i];
    const ShownRoutine* seen = MatchShownRoutine(known, known_count, routine);
    streamed[i] = seen != nullptr && !seen->paused;
    if (!streamed[i]) {
      EndLine line(seen != nullptr ? "cont" : "start");
      line.Routine(routine.kind, routine.name, routine.procs);
      emit_line(line);
      // The log so far, an event per entry, as the text report keeps it.
      std::string_view log =
          routine.kept_log != nullptr ? routine.kept_log->View() : "";
      while (!log.empty()) {
        const std::string_view entry = TakeKeptEntry(log);
        EndLine event("log");
        event.Routine(routine.kind, routine.name, routine.procs)
            .Member("message")
            .String(entry);
        emit_line(event);
      }
    }
    open[depth++] = i;
  }
  while (depth > 0) close(open[--depth]);
  // Those the stream shows started that are not in flight: paused ones,
  // which continue to end, and any caught ending, the innermost first.
  for (std::size_t i = known_count; i-- > 0;) {
    const ShownRoutine& routine = known[i];
    if (routine.matched) continue;
    if (routine.paused) {
      EndLine line("cont");
      line.Routine(routine.kind, routine.name, routine.procs);
      emit_line(line);
    }
    EndLine line("end");
    line.Routine(routine.kind, routine.name, routine.procs)
        .Member("outcome")
        .String("fail")
        .Member("seconds")
        .Seconds(0);
    emit_line(line);
  }
  EndLine verdict("verdict");
  verdict.Member("outcome").String("fail").Member("seconds").Seconds(
      now - std::chrono::duration_cast<std::chrono::nanoseconds>(
                start_.time_since_epoch())
                .count());
  emit_line(verdict);
}

void JsonReporter::PrepareKnown() {
  std::string text;
  for (const Routine& routine : running_) {
    AppendShownRoutine(text, routine.kind, routine.procs, routine.serial,
                       routine.paused, routine.name);
  }
  known_.Set(text);
}

JsonReporter::JsonReporter(std::string_view package_path)
    : package_path_(package_path), start_(std::chrono::steady_clock::now()) {
  PrepareOutputHead();
}

JsonReporter::Routine JsonReporter::Innermost() const {
  return running_.empty() ? Routine{} : running_.back();
}

template <typename Fill>
void JsonReporter::Write(std::string_view action, const Routine& routine,
                         Fill&& fill) {
  line_.clear();
  JsonObject event(line_);
  event.String("action", action);
  if (!routine.kind.empty()) {
    event.String(routine.kind, routine.name).Integer("procs", routine.procs);
  }
  std::forward<Fill>(fill)(event);
  event.EndLine();
  queue_->Add(line_);
  queue_->Send();
}

void JsonReporter::Flush() { queue_->Close(); }

template <typename Fill>
void JsonReporter::Event(std::string_view action, Fill&& fill) {
  capture_->Synced(
      [&] { Write(action, Innermost(), std::forward<Fill>(fill)); });
}

LogSink* JsonReporter::LiveLog() { return this; }

void JsonReporter::TestStarted(const RoutineStart& test) {
  Begin("test", test);
}

void JsonReporter::TestEnded(const RoutineEnd& test) { End(test); }

void JsonReporter::TestPaused(const RoutineStart& test) {
  capture_->Synced([&] {
    for (auto routine = running_.rbegin(); routine != running_.rend();
         ++routine) {
      if (routine->name == test.name && routine->procs == test.procs &&
          SameRun(routine->serial, test.serial)) {
        routine->paused = true;
        break;
      }
    }
    PrepareKnown();
    Write("pause", {"test", std::string(test.name), test.procs},
          [](JsonObject&) {});
  });
}

void JsonReporter::TestContinued(const RoutineStart& test) {
  capture_->Synced([&] {
    const auto found =
        std::find_if(running_.begin(), running_.end(), [&](const Routine& r) {
          return r.name == test.name && SameRun(r.serial, test.serial);
        });
    if (found != running_.end()) {
      Routine routine = std::move(*found);
      routine.paused = false;
      running_.erase(found);
      running_.push_back(std::move(routine));
      PrepareOutputHead();
      PrepareKnown();
    }
    Write("cont", {"test", std::string(test.name), test.procs},
          [](JsonObject&) {});
  });
}

void JsonReporter::BenchmarkStarted(const BenchmarkStart&) {
  if (header_written_) return;
  header_written_ = true;
  const std::string os = OsName();
  const std::string arch = ArchName();
  const std::string cpu = CpuBrand();
  Event("header", [&](JsonObject& event) {
    event.String("os", os).String("arch", arch);
    if (!package_path_.empty()) event.String("pkg", package_path_);
    if (!cpu.empty()) event.String("cpu", cpu);
  });
}

void JsonReporter::MeasurementStarted(const RoutineStart& measurement) {
  Begin("benchmark", measurement);
}

void JsonReporter::Measured(const Measurement& m) {
  Event("result", [&](JsonObject& event) {
    event.Integer("n", m.n).Number("ns_per_op", m.ns_per_op);
    if (m.cpu_ns_per_op) event.Number("cpu_ns_per_op", *m.cpu_ns_per_op);
    if (m.mb_per_s) event.Number("mb_per_s", *m.mb_per_s);
    if (m.memory) {
      event.Unsigned("bytes_per_op", m.memory->bytes_per_op)
          .Unsigned("allocs_per_op", m.memory->allocs_per_op);
    }
    if (m.counters) {
      event.Number("instructions_per_op", m.counters->instructions_per_op)
          .Number("cycles_per_op", m.counters->cycles_per_op)
          .Number("branch_misses_per_op", m.counters->branch_misses_per_op);
    }
    if (!m.metrics.empty()) {
      event.Object("metrics", [&](JsonObject& metrics) {
        for (const CustomMetric& metric : m.metrics) {
          metrics.Number(metric.unit, metric.value);
        }
      });
    }
    if (m.unoptimised_with_assertions) {
      event.Object("build", [&](JsonObject& build) {
        build.Bool("optimised", false)
            .Bool("assertions", *m.unoptimised_with_assertions);
      });
    }
  });
}

void JsonReporter::MeasurementEnded(const RoutineEnd& measurement) {
  End(measurement);
}

void JsonReporter::Listed(const Listing& listing) {
  // After whatever was printed before, as output events of their own.
  capture_->Synced([&] {
    queue_->Add(listing.text);
    Flush();
  });
}

void JsonReporter::RunEnded(const RunEnd& run) {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  Event("verdict", [&](JsonObject& event) {
    event.String("outcome", run.passed ? "pass" : "fail")
        .Number("seconds", Seconds(elapsed));
  });
}

void JsonReporter::Add(const LogEntry& entry) {
  // As in the text report, the line feed that ends every entry is not part
  // of the message; any further line feeds are.
  std::string_view message = entry.message;
  if (message.ends_with('\n')) message.remove_suffix(1);
  const std::string_view base =
      BaseName(entry.file == nullptr ? "" : entry.file);
  const int line = entry.line <= 0 ? 1 : entry.line;
  capture_->Synced([&] {
    // A parent may log while its child runs, so the entry names its own
    // routine; only the kind comes from what runs.
    Write("log", {Innermost().kind, std::string(entry.routine), entry.procs},
          [&](JsonObject& event) {
            if (!base.empty()) event.String("file", base).Integer("line", line);
            event.String("message", message);
          });
  });
}

// Each output event is written in one piece of at most a write's bytes, so
// that another writer of the same pipe (a second suite) cannot tear it: text
// that does not fit becomes several events.
void JsonReporter::OnOutput(std::string_view text) {
  constexpr std::size_t kPiece = ReportQueue::kPieceSize;
  const std::string_view head = output_head_.View();
  if (head.size() + kOutputTail.size() + kLongestEscape > kPiece) {
    // A name too long for any output event to fit in one write.
    Write("output", Innermost(),
          [&](JsonObject& event) { event.String("output", text); });
    return;
  }
  // Straight into the queue's open piece, which goes out when it is full,
  // when the reader has read all there was, and before any other event. A
  // piece of text that does not fit after what the open piece holds is
  // tried again in an empty one, and cut only if it does not fit there
  // either.
  while (!text.empty()) {
    const std::size_t at = queue_->OpenSize();
    char* const open = queue_->OpenEnd();
    const std::size_t room = kPiece - at;
    std::size_t consumed = 0;
    std::size_t written = 0;
    if (room >= head.size() + kOutputTail.size() + kLongestEscape) {
      std::memcpy(open, head.data(), head.size());
      consumed =
          EscapeJsonInto(text, open + head.size(),
                         room - head.size() - kOutputTail.size(), written);
    }
    if (consumed < text.size() && at > 0) {
      queue_->CloseForMore();
      continue;
    }
    std::memcpy(open + head.size() + written, kOutputTail.data(),
                kOutputTail.size());
    queue_->Commit(head.size() + written + kOutputTail.size());
    text.remove_prefix(consumed);
  }
}

void JsonReporter::Begin(std::string_view kind, const RoutineStart& start) {
  capture_->Synced([&] {
    running_.push_back(Routine{.kind = kind,
                               .name = std::string(start.name),
                               .procs = start.procs,
                               .serial = start.serial});
    PrepareOutputHead();
    PrepareKnown();
    Write("start", running_.back(), [](JsonObject&) {});
  });
}

void JsonReporter::End(const RoutineEnd& end) {
  capture_->Synced([&] {
    auto found =
        std::find_if(running_.rbegin(), running_.rend(), [&](const Routine& r) {
          return r.name == end.name && SameRun(r.serial, end.serial);
        });
    const Routine routine = found == running_.rend() ? Innermost() : *found;
    Write("end", routine, [&](JsonObject& event) {
      event.String("outcome", OutcomeWord(end.outcome))
          .Number("seconds", Seconds(end.elapsed));
    });
    if (found != running_.rend()) {
      running_.erase(std::next(found).base());
      PrepareOutputHead();
      PrepareKnown();
    }
  });
}

}  // namespace harness::detail
