/*
 * Carries report events to the Reporter, either at once through ReportSink or by way of
 * RecordingSinks that store them until Flush. Recordings can nest, and each Flush moves its events
 * one sink outwards until they reach the report. Every sink has its own mutex, held for a whole
 * batch so that events from other threads cannot fall in between.
 */
#include "event_sink.h"

#include <string>
#include <utility>

namespace harness::detail {

void EventSink::Deliver(ReportEvent event) {
  std::vector<ReportEvent> events;
  events.push_back(std::move(event));
  Deliver(std::move(events));
}

void ReportSink::Deliver(std::vector<ReportEvent> events) {
  std::lock_guard lock(mutex_);
  for (ReportEvent& event : events) event(reporter_);
}

bool ReportSink::ApplyNow(void (*report)(Reporter&, void*), void* of) {
  std::lock_guard lock(mutex_);
  report(reporter_, of);
  return true;
}

void ReportSink::DeliverRecording(std::vector<ReportEvent> events) {
  std::lock_guard lock(mutex_);
  reporter_.RecordingBegins();
  for (ReportEvent& event : events) event(reporter_);
  reporter_.RecordingEnds();
}

void RecordingSink::Deliver(std::vector<ReportEvent> events) {
  std::lock_guard lock(mutex_);
  for (ReportEvent& event : events) {
    // Under the lock, so that events made at once go out in the order they
    // are recorded.
    if (as_made_ != nullptr) event(*as_made_);
    events_.push_back(std::move(event));
  }
}

// Unlike Deliver, this leaves as_made_ alone: the inner recording took the same Reporter from this
// sink and has already sent it these events.
void RecordingSink::DeliverRecording(std::vector<ReportEvent> events) {
  std::lock_guard lock(mutex_);
  for (ReportEvent& event : events) events_.push_back(std::move(event));
}

LogSink* RecordingSink::LiveLog() {
  // Returns this sink, not the target's log, so that live entries are recorded in order with the
  // other events.
  return target_.LiveLog() != nullptr ? this : nullptr;
}

void RecordingSink::Add(const LogEntry& entry) {
  // Routine and message are copied into strings because the event can run long after `entry` is
  // gone.
  Deliver([routine = std::string(entry.routine), procs = entry.procs,
           depth = entry.depth, file = entry.file, line = entry.line,
           message = std::string(entry.message),
           serial = entry.serial](Reporter& reporter) {
    if (LogSink* live = reporter.LiveLog(); live != nullptr) {
      live->Add({.routine = routine,
                 .procs = procs,
                 .depth = depth,
                 .file = file,
                 .line = line,
                 .message = message,
                 .serial = serial});
    }
  });
}

void RecordingSink::HoldEnd(WaitingEnd end) {
  std::lock_guard lock(mutex_);
  ends_.push_back(std::move(end));
}

void RecordingSink::Flush() {
  std::vector<ReportEvent> events;
  std::vector<WaitingEnd> ends;
  {
    // Swapped out under the lock and delivered after it is released, so this mutex is not held
    // while the target takes its own.
    std::lock_guard lock(mutex_);
    events.swap(events_);
    ends.swap(ends_);
  }
  target_.DeliverRecording(std::move(events));
  // Once the report has the ends, which a recording further up holds until
  // it is handed on in its turn.
  if (RecordingSink* outer = target_.AsRecording()) {
    for (WaitingEnd& end : ends) outer->HoldEnd(std::move(end));
  }
}

}  // namespace harness::detail
