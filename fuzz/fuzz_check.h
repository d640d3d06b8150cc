// A property check for the fuzz targets: a broken property must end the run
// the way a sanitizer report does, so that libFuzzer keeps the input.
#ifndef ORVANE_FUZZ_FUZZ_CHECK_H_
#define ORVANE_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Aborts with `what` and the caller's line when `ok` is false.
inline void Check(bool ok, const char* what, int line = __builtin_LINE(),
                  const char* file = __builtin_FILE()) {
  if (ok) return;
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace fuzz

#endif  // ORVANE_FUZZ_FUZZ_CHECK_H_
