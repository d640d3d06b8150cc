#include "json_reporter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "base_name.h"
#include "bench_header.h"
#include "cpu_brand.h"
#include "json_writer.h"
#include "report_stream.h"
#include "running_routines.h"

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
  reporter->capture_ = StdoutCapture::Start(
      [r = reporter.get()](const StdoutCapture& capture,
                           std::string_view text) {
        r->OnOutput(capture, text);
      },
      [r = reporter.get()](const StdoutCapture& capture) {
        r->FlushBatch(capture);
      },
      error);
  if (reporter->capture_ == nullptr) return nullptr;
  AddFinishHook(&JsonReporter::WriteLastWords, reporter.get());
  return reporter;
}

JsonReporter::~JsonReporter() {
  RemoveFinishHook(&JsonReporter::WriteLastWords, this);
}

void JsonReporter::WriteLastWords(void* report, const AbruptEnd& end) {
  auto& self = *static_cast<JsonReporter*>(report);
  if (end.cause == EndCause::kExit || end.cause == EndCause::kQuickExit) {
    self.WriteExitEvents(end);
    return;
  }
  // The events batched but not written yet come first; a holder of the lock
  // that did not leave may be changing them.
  if (self.capture_->WaitForHolderAtEnd()) {
    self.ForEachWrite(self.batch_state_.load(), [](std::string_view events) {
      WriteAtEnd(ReportDescriptor(), events);
    });
  }
  self.capture_->DrainAtEnd(&JsonReporter::OutputAtEnd, &self);
}

void JsonReporter::OutputAtEnd(void* report, std::string_view text) {
  const auto& self = *static_cast<const JsonReporter*>(report);
  const std::string_view head = self.output_head_.View();
  // Static, not on the small alternate signal stack; a pipe writes 4 KiB in
  // one piece.
  static char event[kAtomicWrite];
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
  JsonReporter& self = *this;
  static RoutineInFlight in_flight[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(in_flight, kMaxRoutinesInFlight);
  const std::int64_t now = MonotonicNanoseconds();
  self.capture_->Synced([&] {
    for (auto routine = self.running_.rbegin(); routine != self.running_.rend();
         ++routine) {
      const RoutineInFlight* found = nullptr;
      for (std::size_t i = 0; i < count; ++i) {
        if (in_flight[i].name == routine->name &&
            in_flight[i].procs == routine->procs &&
            in_flight[i].kind == routine->kind) {
          found = &in_flight[i];
        }
      }
      if (found != nullptr && GetsEndEntry(*found, in_flight, count)) {
        const std::string message =
            std::string(end.call) + " called during the " +
            std::string(routine->kind) + "; the run ends here";
        self.Write("log", *routine, [&](JsonObject& event) {
          event.String("message", message);
        });
      }
      const std::chrono::nanoseconds elapsed(
          found == nullptr ? 0 : now - found->start_ns);
      self.Write("end", *routine, [&](JsonObject& event) {
        event.String("outcome", "fail").Number("seconds", Seconds(elapsed));
      });
    }
    self.running_.clear();
    self.PrepareOutputHead();
    const auto elapsed = std::chrono::steady_clock::now() - self.start_;
    self.Write("verdict", {}, [&](JsonObject& event) {
      event.String("outcome", "fail").Number("seconds", Seconds(elapsed));
    });
  });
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
  WriteTo(*capture_, action, routine, std::forward<Fill>(fill));
}

template <typename Fill>
void JsonReporter::WriteTo(const StdoutCapture& capture,
                           std::string_view action, const Routine& routine,
                           Fill&& fill) {
  line_.clear();
  JsonObject event(line_);
  event.String("action", action);
  if (!routine.kind.empty()) {
    event.String(routine.kind, routine.name).Integer("procs", routine.procs);
  }
  std::forward<Fill>(fill)(event);
  event.EndLine();
  Emit(capture, line_);
  FlushBatch(capture);
}

void JsonReporter::Emit(const StdoutCapture& capture, std::string_view line) {
  if (line.size() > kAtomicWrite) {
    FlushBatch(capture);
    capture.WriteReport(line);
    return;
  }
  if (batch_state_.load(std::memory_order_relaxed) % kStateStride +
          line.size() >
      kAtomicWrite) {
    NextWrite(capture);
  }
  const std::size_t state = batch_state_.load(std::memory_order_relaxed);
  std::memcpy(batch_[state / kStateStride] + state % kStateStride, line.data(),
              line.size());
  batch_state_.store(state + line.size(), std::memory_order_release);
}

void JsonReporter::NextWrite(const StdoutCapture& capture) {
  const std::size_t state = batch_state_.load(std::memory_order_relaxed);
  const std::size_t open = state / kStateStride;
  if (state % kStateStride == 0) return;
  if (open + 1 == kBatchWrites) {
    FlushBatch(capture);
    return;
  }
  closed_sizes_[open] = state % kStateStride;
  batch_state_.store((open + 1) * kStateStride, std::memory_order_release);
}

void JsonReporter::FlushBatch(const StdoutCapture& capture) {
  const std::size_t state = batch_state_.load(std::memory_order_relaxed);
  if (state == 0) return;
  // Emptied before the writes: the last words, which may come meanwhile,
  // must not write these events a second time.
  batch_state_.store(0, std::memory_order_release);
  ForEachWrite(state,
               [&](std::string_view events) { capture.WriteReport(events); });
}

template <typename WriteOne>
void JsonReporter::ForEachWrite(std::size_t state, WriteOne&& write) const {
  const std::size_t open = state / kStateStride;
  for (std::size_t i = 0; i < open; ++i) {
    write(std::string_view(batch_[i], closed_sizes_[i]));
  }
  if (state % kStateStride != 0) {
    write(std::string_view(batch_[open], state % kStateStride));
  }
}

template <typename Fill>
void JsonReporter::Event(std::string_view action, Fill&& fill) {
  capture_->Synced(
      [&] { Write(action, Innermost(), std::forward<Fill>(fill)); });
}

LogSink* JsonReporter::LiveLog() { return this; }

void JsonReporter::TestStarted(const RoutineStart& test) {
  Begin("test", test.name, test.procs);
}

void JsonReporter::TestEnded(const RoutineEnd& test) {
  End(test.name, test.outcome, test.elapsed);
}

void JsonReporter::TestPaused(const RoutineStart& test) {
  capture_->Synced([&] {
    Write("pause", {"test", std::string(test.name), test.procs},
          [](JsonObject&) {});
  });
}

void JsonReporter::TestContinued(const RoutineStart& test) {
  capture_->Synced([&] {
    const auto found =
        std::find_if(running_.begin(), running_.end(),
                     [&](const Routine& r) { return r.name == test.name; });
    if (found != running_.end()) {
      Routine routine = std::move(*found);
      running_.erase(found);
      running_.push_back(std::move(routine));
      PrepareOutputHead();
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
  Begin("benchmark", measurement.name, measurement.procs);
}

void JsonReporter::Measured(const Measurement& m) {
  Event("result", [&](JsonObject& event) {
    event.Integer("n", m.n).Number("ns_per_op", m.ns_per_op);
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
  });
}

void JsonReporter::MeasurementEnded(const RoutineEnd& measurement) {
  End(measurement.name, measurement.outcome, measurement.elapsed);
}

void JsonReporter::Listed(const Listing& listing) {
  // After whatever was printed before, as output events of their own.
  capture_->Synced([&] {
    FlushBatch(*capture_);
    capture_->WriteReport(listing.text);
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

// Each output event is written in one piece of at most kAtomicWrite bytes,
// so that another writer of the same pipe (a second suite) cannot tear it:
// text that does not fit becomes several events.
void JsonReporter::OnOutput(const StdoutCapture& capture,
                            std::string_view text) {
  const std::string_view head = output_head_.View();
  if (head.size() + kOutputTail.size() + kLongestEscape > kAtomicWrite) {
    // A name too long for any output event to fit in one write.
    WriteTo(capture, "output", Innermost(),
            [&](JsonObject& event) { event.String("output", text); });
    return;
  }
  // Straight into the batch, which costs a write per 4 KiB of events, not
  // one per line; it goes out when the reader has read all there was, and
  // before any other event. A piece that does not fit after what the open
  // write holds is tried again in an empty one, and cut only if it does not
  // fit there either. Bytes past the batch's state are not read by the last
  // words, so they may be written before the state is.
  while (!text.empty()) {
    const std::size_t state = batch_state_.load(std::memory_order_relaxed);
    const std::size_t at = state % kStateStride;
    char* const open = batch_[state / kStateStride];
    const std::size_t room = kAtomicWrite - at;
    std::size_t consumed = 0;
    std::size_t written = 0;
    if (room >= head.size() + kOutputTail.size() + kLongestEscape) {
      std::memcpy(open + at, head.data(), head.size());
      consumed =
          EscapeJsonInto(text, open + at + head.size(),
                         room - head.size() - kOutputTail.size(), written);
    }
    if (consumed < text.size() && at > 0) {
      NextWrite(capture);
      continue;
    }
    std::memcpy(open + at + head.size() + written, kOutputTail.data(),
                kOutputTail.size());
    batch_state_.store(state + head.size() + written + kOutputTail.size(),
                       std::memory_order_release);
    text.remove_prefix(consumed);
  }
}

void JsonReporter::Begin(std::string_view kind, std::string_view name,
                         std::int64_t procs) {
  capture_->Synced([&] {
    running_.push_back(Routine{kind, std::string(name), procs});
    PrepareOutputHead();
    Write("start", running_.back(), [](JsonObject&) {});
  });
}

void JsonReporter::End(std::string_view name, Outcome outcome,
                       std::chrono::nanoseconds elapsed) {
  capture_->Synced([&] {
    auto found = std::find_if(running_.rbegin(), running_.rend(),
                              [&](const Routine& r) { return r.name == name; });
    const Routine routine = found == running_.rend() ? Innermost() : *found;
    Write("end", routine, [&](JsonObject& event) {
      event.String("outcome", OutcomeWord(outcome))
          .Number("seconds", Seconds(elapsed));
    });
    if (found != running_.rend()) {
      running_.erase(std::next(found).base());
      PrepareOutputHead();
    }
  });
}

}  // namespace harness::detail
