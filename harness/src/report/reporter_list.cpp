/*
 * Fans each event out to the reports it owns, in the order they were added. Log entries take
 * another path: adding a report collects its live sink, if it has one, and LiveLog then tells the
 * caller where to send entries. The questions put to the list are answered by asking the reports
 * in turn and stopping at the first answer that settles them.
 */
#include "reporter_list.h"

#include <utility>

namespace harness::detail {

ReporterList::ReporterList(std::unique_ptr<Reporter> first) {
  Add(std::move(first));
}

void ReporterList::Add(std::unique_ptr<Reporter> reporter) {
  // The sink is asked for before the move, which leaves `reporter` null. The list does not ask
  // again, so a report's answer has to hold from here on.
  if (LogSink* live = reporter->LiveLog()) live_logs_.push_back(live);
  reporters_.push_back(std::move(reporter));
}

LogSink* ReporterList::LiveLog() {
  // A lone sink gets its entries directly. With two or more the list stands in for them, so a
  // pointer taken before the last report is added may miss a sink.
  switch (live_logs_.size()) {
    case 0:
      return nullptr;
    case 1:
      return live_logs_.front();
    default:
      return this;
  }
}

bool ReporterList::WantsLogAtEnd() {
  for (auto& reporter : reporters_) {
    if (reporter->WantsLogAtEnd()) return true;
  }
  return false;
}

// This may run on several threads at once and takes no lock, so reports must be added before
// logging begins.
void ReporterList::Add(const LogEntry& entry) {
  for (LogSink* live : live_logs_) live->Add(entry);
}

void ReporterList::TestStarted(const RoutineStart& start) {
  for (auto& reporter : reporters_) reporter->TestStarted(start);
}

void ReporterList::TestEnded(const RoutineEnd& end) {
  for (auto& reporter : reporters_) reporter->TestEnded(end);
}

void ReporterList::TestPaused(const RoutineStart& start) {
  for (auto& reporter : reporters_) reporter->TestPaused(start);
}

void ReporterList::TestContinued(const RoutineStart& start) {
  for (auto& reporter : reporters_) reporter->TestContinued(start);
}

void ReporterList::BenchmarksSelected(const BenchmarkSelection& selection) {
  for (auto& reporter : reporters_) reporter->BenchmarksSelected(selection);
}

void ReporterList::BenchmarkStarted(const BenchmarkStart& start) {
  for (auto& reporter : reporters_) reporter->BenchmarkStarted(start);
}

void ReporterList::MeasurementStarted(const RoutineStart& start) {
  for (auto& reporter : reporters_) reporter->MeasurementStarted(start);
}

void ReporterList::ProbePassed(const RoutineStart& start) {
  for (auto& reporter : reporters_) reporter->ProbePassed(start);
}

void ReporterList::Measured(const Measurement& measurement) {
  for (auto& reporter : reporters_) reporter->Measured(measurement);
}

void ReporterList::MeasurementEnded(const RoutineEnd& end) {
  for (auto& reporter : reporters_) reporter->MeasurementEnded(end);
}

void ReporterList::Listed(const Listing& listing) {
  for (auto& reporter : reporters_) reporter->Listed(listing);
}

void ReporterList::RunEnded(const RunEnd& end) {
  for (auto& reporter : reporters_) reporter->RunEnded(end);
}

std::string ReporterList::WriteFailure() {
  // Once one failure is found, later reports are not asked.
  for (auto& reporter : reporters_) {
    std::string failure = reporter->WriteFailure();
    if (!failure.empty()) return failure;
  }
  return "";
}

}  // namespace harness::detail
