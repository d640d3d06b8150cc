// TestContext: what the harness hands a test routine.
#ifndef HARNESS_TEST_CONTEXT_H_
#define HARNESS_TEST_CONTEXT_H_

#include "harness/context.h"

namespace harness {

// A test passes unless it calls Fail, Error, FailNow or Fatal, or lets an
// exception escape. See Context for the operations.
class TestContext final : public Context {
 public:
  explicit TestContext(detail::RunState& state) : Context(state) {}
};

}  // namespace harness

#endif  // HARNESS_TEST_CONTEXT_H_
