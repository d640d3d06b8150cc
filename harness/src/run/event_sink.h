// Where the events of a running test go.
//
// Sequential tests report straight to the run's Reporter, one event at a
// time. A test that runs in parallel with others must not mix its lines with
// theirs, so from the moment it continues its events (and those of its
// subtests, and its log entries) are recorded, and the whole recording is
// handed on in one piece when it ends: to the report, or to the recording of
// the parallel test it belongs to, which hands it on in its turn. A report
// that follows the routines as they run (Reporter::AsMade) gets each
// recorded event as it is made too.
#ifndef HARNESS_SRC_RUN_EVENT_SINK_H_
#define HARNESS_SRC_RUN_EVENT_SINK_H_

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "log_sink.h"
#include "prepared_text.h"
#include "reporter.h"
#include "running_routines.h"

namespace harness::detail {

// One report event, applied to the Reporter it finally reaches. It owns
// what it reports.
using ReportEvent = std::function<void(Reporter&)>;

class RecordingSink;

class EventSink {
 public:
  // Reports `events` in order, with nothing else in between. Any thread.
  virtual void Deliver(std::vector<ReportEvent> events) = 0;
  void Deliver(ReportEvent event);
  // Deliver, for the recording of a parallel test handed on, whose events
  // the report that follows them as made (AsMade) has had already.
  virtual void DeliverRecording(std::vector<ReportEvent> events) = 0;

  // Where a recording into this sink sends each event as it is made, or null
  // (Reporter::AsMade).
  virtual Reporter* AsMade() = 0;

  // This sink as a recording, whose events wait; null for the report.
  virtual RecordingSink* AsRecording() { return nullptr; }

  // Calls `report(reporter)` at once and returns true when this sink
  // reports straight to the Reporter, as Deliver would; returns false
  // otherwise, and the caller delivers an event that owns what it reports.
  // Spares a sequential test's events their copies. Any thread.
  template <typename Report>
  bool ReportNow(Report& report) {
    return ApplyNow([](Reporter& reporter,
                       void* of) { (*static_cast<Report*>(of))(reporter); },
                    &report);
  }

  // Where the tests reporting here log, or null when the report takes the
  // log at the end of each test (as Reporter::LiveLog).
  virtual LogSink* LiveLog() = 0;
  // Whether the tests reporting here keep their log for the end of each
  // test too (as Reporter::WantsLogAtEnd).
  virtual bool WantsLogAtEnd() = 0;

 protected:
  ~EventSink() = default;

  virtual bool ApplyNow(void (*report)(Reporter&, void*), void* of) = 0;
};

// A routine that ended into a recording, whose end has not reached the
// report: named as ended, with its log, to the last words of a run that
// ends before the recording is handed on to the report.
struct WaitingEnd {
  std::optional<RunningRoutine> running;
  std::shared_ptr<const PreparedText> log;
};

// The run's report, one caller at a time.
class ReportSink final : public EventSink {
 public:
  explicit ReportSink(Reporter& reporter) : reporter_(reporter) {}

  using EventSink::Deliver;
  void Deliver(std::vector<ReportEvent> events) override;
  void DeliverRecording(std::vector<ReportEvent> events) override;
  Reporter* AsMade() override { return reporter_.AsMade(); }
  LogSink* LiveLog() override { return reporter_.LiveLog(); }
  bool WantsLogAtEnd() override { return reporter_.WantsLogAtEnd(); }

 private:
  bool ApplyNow(void (*report)(Reporter&, void*), void* of) override;

  Reporter& reporter_;
  std::mutex mutex_;
};

// The recording of one parallel test, handed on to `target` by Flush.
class RecordingSink final : public EventSink, private LogSink {
 public:
  explicit RecordingSink(EventSink& target)
      : target_(target), as_made_(target.AsMade()) {}

  using EventSink::Deliver;
  void Deliver(std::vector<ReportEvent> events) override;
  void DeliverRecording(std::vector<ReportEvent> events) override;
  Reporter* AsMade() override { return as_made_; }
  RecordingSink* AsRecording() override { return this; }
  LogSink* LiveLog() override;
  bool WantsLogAtEnd() override { return target_.WantsLogAtEnd(); }

  // Where Flush hands the recording on.
  EventSink& Target() const { return target_; }
  // Keeps `end`, a routine whose end is recorded here, until the recording
  // reaches the report.
  void HoldEnd(WaitingEnd end);

  // Hands everything recorded on to the target, in one piece, and the
  // routines whose ends it holds with it.
  void Flush();

 private:
  bool ApplyNow(void (*)(Reporter&, void*), void*) override { return false; }
  void Add(const LogEntry& entry) override;

  EventSink& target_;
  Reporter* const as_made_;
  std::mutex mutex_;
  std::vector<ReportEvent> events_;
  std::vector<WaitingEnd> ends_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_EVENT_SINK_H_
