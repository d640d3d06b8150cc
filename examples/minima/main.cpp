// minima: one generic routine, Min, applied to three types.
//
// Min is written once, as a template constrained to types that compare with
// less-than, and instantiated for the signed 64-bit integer, the 64-bit real
// and Liter, a named integer type of the program's own. The program is built
// with inlining switched off, so each of the three uses below stays a real
// call of its instantiation.
#include <cstdint>

#include "harness/print.h"
#include "liter.h"
#include "min.h"

// Prints the minimum of each of three pairs, one per line: 1, 2.71 and 1.
// Arguments and standard input are not read; a failed write is ignored and
// the status is always 0.
int main() {
  {
    const std::int64_t a = 1;
    const std::int64_t b = 2;
    harness::PrintLine(Min(a, b));
  }
  {
    const double a = 3.14;
    const double b = 2.71;
    harness::PrintLine(Min(a, b));
  }
  {
    const Liter a{1};
    const Liter b{2};
    harness::PrintLine(Min(a, b));
  }
}
