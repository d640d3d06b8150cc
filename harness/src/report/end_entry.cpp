/*
 * Words an abrupt end's log entry piece by piece into fixed storage, letting a named call outrank
 * the reason.
 */
#include "end_entry.h"

namespace harness::detail {

void AppendEndEntry(FixedText& out, const AbruptEnd& end,
                    std::string_view kind) {
  if (end.call.empty()) {
    out.append(end.reason);
    return;
  }
  out.append(end.call);
  out.append(" called during the ");
  out.append(kind);
  out.append("; the run ends here");
}

}  // namespace harness::detail
