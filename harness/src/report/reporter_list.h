// Several reports of one run at once: the report on standard output and the
// files beside it (the JUnit report, the CI annotations).
//
// Each event goes to every report, the first one first, so that a report
// added beside the one on standard output never changes what it shows. Log
// entries go live to every report that wants them live; when more than one
// does, the list hands each entry to all of them. RoutineEnd::log holds the
// kept entries when any report wants them at the end.
#ifndef HARNESS_SRC_REPORT_REPORTER_LIST_H_
#define HARNESS_SRC_REPORT_REPORTER_LIST_H_

#include <memory>
#include <vector>

#include "reporter.h"

namespace harness::detail {

class ReporterList final : public Reporter, private LogSink {
 public:
  // `first` is the report on standard output; it must not be null.
  explicit ReporterList(std::unique_ptr<Reporter> first);

  // Adds a report after those already in the list.
  void Add(std::unique_ptr<Reporter> reporter);

  LogSink* LiveLog() override;
  bool WantsLogAtEnd() override;
  void TestStarted(const RoutineStart& start) override;
  void TestEnded(const RoutineEnd& end) override;
  void TestPaused(const RoutineStart& start) override;
  void TestContinued(const RoutineStart& start) override;
  void BenchmarksSelected(const BenchmarkSelection& selection) override;
  void BenchmarkStarted(const BenchmarkStart& start) override;
  void MeasurementStarted(const RoutineStart& start) override;
  void ProbePassed(const RoutineStart& start) override;
  void Measured(const Measurement& measurement) override;
  void MeasurementEnded(const RoutineEnd& end) override;
  void Listed(const Listing& listing) override;
  void RunEnded(const RunEnd& end) override;
  // The first report's that is not empty.
  std::string WriteFailure() override;

 private:
  void Add(const LogEntry& entry) override;

  std::vector<std::unique_ptr<Reporter>> reporters_;
  // The live logs of the reports, gathered when the list changes.
  std::vector<LogSink*> live_logs_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_REPORTER_LIST_H_
