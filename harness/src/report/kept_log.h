// Reading back a routine's kept log, the text of its entries as
// FormatLogEntry (result_line.h) formats them: each entry is a line
// "    FILE:LINE: MESSAGE" whose further lines are indented by eight spaces.
// An abrupt end's reports read the log of each routine in flight this way,
// so reading allocates nothing and takes no lock.
#ifndef HARNESS_SRC_REPORT_KEPT_LOG_H_
#define HARNESS_SRC_REPORT_KEPT_LOG_H_

#include <string_view>

namespace harness::detail {

// Takes the first entry off `log` and returns it without the margin of its
// first line and without its final line feed: "FILE:LINE: MESSAGE", the
// message's further lines still indented. An empty `log` gives an empty
// entry and stays empty; a log cut short gives its last entry as far as it
// goes. Async-signal-safe.
std::string_view TakeKeptEntry(std::string_view& log);

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_KEPT_LOG_H_
