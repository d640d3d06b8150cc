// Where a routine's log entries go as they are made.
#ifndef HARNESS_SRC_REPORT_LOG_SINK_H_
#define HARNESS_SRC_REPORT_LOG_SINK_H_

#include <cstdint>
#include <string_view>

namespace harness::detail {

// One log entry and the routine that made it.
struct LogEntry {
  // The full name of the test or benchmark ("<parent>/<child>" for a
  // subtest), the processor count it runs under, and its depth: 0 for a
  // registered one, one more for each level of subtests.
  std::string_view routine = {};
  std::int64_t procs = 1;
  int depth = 0;
  // The call site; `file` may be null and `line` 0 when the harness itself
  // logs.
  const char* file = nullptr;
  int line = 0;
  // Ends with the line feed the log call added.
  std::string_view message = {};
  // The run of the routine, as RoutineStart::serial.
  std::uint64_t serial = 0;
};

// Receives a routine's log entries as they are made, for a report that shows
// them at once rather than only when the routine fails.
class LogSink {
 public:
  // Called on the thread that logged, possibly several at once.
  virtual void Add(const LogEntry& entry) = 0;

 protected:
  ~LogSink() = default;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_LOG_SINK_H_
