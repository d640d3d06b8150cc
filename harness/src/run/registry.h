// Where the harness finds the suite that the executable declared.
#ifndef HARNESS_SRC_REGISTRY_H_
#define HARNESS_SRC_REGISTRY_H_

#include "harness/suite.h"

namespace harness::detail {

// The Suite declared at namespace scope in this executable, or null.
const Suite* RegisteredSuite();

}  // namespace harness::detail

#endif  // HARNESS_SRC_REGISTRY_H_
