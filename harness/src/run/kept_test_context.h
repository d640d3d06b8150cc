// Test contexts kept until the process ends, for the threads that outlive
// their tests (context_link.h).
#ifndef HARNESS_SRC_RUN_KEPT_TEST_CONTEXT_H_
#define HARNESS_SRC_RUN_KEPT_TEST_CONTEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "context_link.h"
#include "harness/test_context.h"

namespace harness::detail {

// A test's Context and its link, kept until the process ends.
struct KeptTestContext {
  explicit KeptTestContext(std::string_view name)
      : link(std::string(name)), context(link) {}
  ContextLink link;
  TestContext context;
  bool in_use = false;  // guarded by the pool's lock
};

// A kept context for a run of the test `name` under `procs`, not in use by
// another run: one that an earlier run of it gave back, or a new one.
KeptTestContext& AcquireTestContext(std::string_view name, std::int64_t procs);
// Gives it back once its link has closed.
void ReleaseTestContext(KeptTestContext& kept);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_KEPT_TEST_CONTEXT_H_
