// Where a routine's log entries go as they are made.
#ifndef HARNESS_SRC_REPORT_LOG_SINK_H_
#define HARNESS_SRC_REPORT_LOG_SINK_H_

#include <string_view>

namespace harness::detail {

// Receives a routine's log entries as they are made, for a report that shows
// them at once rather than only when the routine fails.
class LogSink {
 public:
  // Called on the thread that logged, possibly several at once. `message`
  // ends with the line feed the log call added; `file` may be null and
  // `line` 0 when the harness itself logs.
  virtual void Add(const char* file, int line, std::string_view message) = 0;

 protected:
  ~LogSink() = default;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_LOG_SINK_H_
