// CI annotations (-test.annotate=github): each log entry of a failed test
// or benchmark measurement, also written to standard error as a GitHub
// workflow command, so that the CI service shows it on the line that logged
// it:
//
//   ::error file=src/parse_test.cpp,line=12,title=TestParse::want 1, got 2
//
// The file is the path the compiler recorded for the log call, made
// relative to the checkout (GITHUB_WORKSPACE) when it lies inside it; an
// entry the harness itself made has neither file nor line. The message and
// the properties are escaped as workflow commands require: % as %25, CR as
// %0D and LF as %0A everywhere, and in the properties also : as %3A and , as
// %2C. The report on standard output is left exactly as it is.
//
// When the run ends abruptly (abrupt_end.h) the report's finish hook
// annotates each routine in flight, which fails, with the log it kept so
// far and, for the routines the end's reason concerns, the reason: the
// file then is the log's own, a base name, since nothing else can be had
// without allocating.
#ifndef HARNESS_SRC_REPORT_GITHUB_ANNOTATIONS_H_
#define HARNESS_SRC_REPORT_GITHUB_ANNOTATIONS_H_

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "abrupt_end.h"
#include "log_sink.h"
#include "prepared_text.h"
#include "reporter.h"

namespace harness::detail {

// One workflow command: "::error" with the properties that are not empty,
// "::" and the message, then a line feed. `line` is left out when 0 or below
// or when there is no file.
std::string GithubErrorCommand(std::string_view file, int line,
                               std::string_view title,
                               std::string_view message);

class GithubAnnotations final : public Reporter, private LogSink {
 public:
  // `workspace` is the checkout's root, empty when not known. Registers the
  // finish hook until the report is destroyed.
  explicit GithubAnnotations(std::string workspace);
  GithubAnnotations(const GithubAnnotations&) = delete;
  GithubAnnotations& operator=(const GithubAnnotations&) = delete;
  ~GithubAnnotations() override;

  LogSink* LiveLog() override { return this; }
  // Not for the routines' ends, for which the live log serves, but so that
  // each routine in flight keeps its log for the last words.
  bool WantsLogAtEnd() override { return true; }
  void TestStarted(const RoutineStart& start) override;
  void TestEnded(const RoutineEnd& end) override;
  void MeasurementStarted(const RoutineStart& start) override;
  void MeasurementEnded(const RoutineEnd& end) override;

 private:
  struct Entry {
    std::string routine;  // the full name of the routine that logged
    std::string file;
    int line = 0;
    std::string message;
  };

  void Add(const LogEntry& entry) override;
  static void WriteLastWords(void* report, const AbruptEnd& end);
  void Begin();
  // A subtest or sub-benchmark ended; its entries are annotated, under its
  // own name, if it failed and its registered parent ends.
  void ChildEnded(const RoutineEnd& end);
  // The registered routine `name` ended; `title` names it in annotations.
  void End(std::string_view name, std::string_view title, Outcome outcome);

  const std::string workspace_;
  std::mutex mutex_;
  std::vector<Entry> entries_;  // of the routine running, in order
  std::set<std::string, std::less<>> failed_children_;
  // For the last words, the commands of the failed children that ended:
  // their registered routine, which would have annotated them, is still in
  // flight. Changed under `mutex_`.
  PreparedText owed_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_GITHUB_ANNOTATIONS_H_
