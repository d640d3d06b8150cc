// A suite of the harness's own, declared with the HARNESS_*_CASE macros, one
// file per feature it exercises: the checks, clean-ups, temporary
// directories, the environment, short mode and parallel tests.
#include "harness/registration.h"

HARNESS_PACKAGE("orvane/tests/features");
