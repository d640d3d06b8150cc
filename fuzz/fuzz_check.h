// A property check for the fuzz targets: a broken property fails the input
// with the property and the line that checks it, which is all a failure
// kept in the corpus needs to show.
#ifndef ORVANE_FUZZ_FUZZ_CHECK_H_
#define ORVANE_FUZZ_FUZZ_CHECK_H_

#include "harness/harness.h"

namespace fuzz {

// Fails `t` with `what` at the caller's line when `ok` is false.
inline void Check(harness::TestContext& t, bool ok, const char* what,
                  int line = __builtin_LINE(),
                  const char* file = __builtin_FILE()) {
  if (ok) return;
  t.Error(harness::detail::Located("property broken:", file, line), what);
}

}  // namespace fuzz

#endif  // ORVANE_FUZZ_FUZZ_CHECK_H_
