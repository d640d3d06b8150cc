// Where the harness finds the registry that the executable declared.
#ifndef HARNESS_SRC_REGISTRY_H_
#define HARNESS_SRC_REGISTRY_H_

#include "harness/suite.h"

namespace harness::detail {

// The Suite list declared at namespace scope in this executable, or the
// registry of its HARNESS_*_CASE macros; null when it declares neither.
// Reports a registry that cannot be made (both forms, two lists, a repeated
// HARNESS_PACKAGE, a name declared twice) on standard error and exits with
// status 2.
const Suite* RegisteredSuite();

}  // namespace harness::detail

#endif  // HARNESS_SRC_REGISTRY_H_
