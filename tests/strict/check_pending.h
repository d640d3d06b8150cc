// The warnings check.h still draws under the strict set, kept out of the
// case until check.h is clean: delete this file and its -include in
// strict_headers.sh then. Only check.h's own lines are covered; context.h
// and print.h, which it includes, are read before the pragmas.
#include "harness/context.h"
#include "harness/print.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Weffc++"
#endif
#include "harness/check.h"
#pragma GCC diagnostic pop
