// The words of the log entry that an abrupt end (abrupt_end.h) gives the
// routines it goes to (running_routines.h: GetsEndEntry), one owner for the
// text, JSON and annotation reports, which write it in their last words.
#ifndef HARNESS_SRC_REPORT_END_ENTRY_H_
#define HARNESS_SRC_REPORT_END_ENTRY_H_

#include <string_view>

#include "abrupt_end.h"
#include "xml_text.h"

namespace harness::detail {

// Appends to `out` the entry's message for a routine of `kind` ("test" or
// "benchmark"): for an exit, "exit called during the test; the run ends
// here"; for any other end, its reason. Async-signal-safe.
void AppendEndEntry(FixedText& out, const AbruptEnd& end,
                    std::string_view kind);

}  // namespace harness::detail

#endif  // HARNESS_SRC_REPORT_END_ENTRY_H_
