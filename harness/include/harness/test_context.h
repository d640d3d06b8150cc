// TestContext: what the harness hands a test routine.
#ifndef HARNESS_TEST_CONTEXT_H_
#define HARNESS_TEST_CONTEXT_H_

#include <functional>
#include <string>
#include <string_view>

#include "harness/context.h"

namespace harness {

namespace detail {
class TestResources;
}

// A test passes unless it calls Fail, Error, FailNow or Fatal, or lets an
// exception escape. See Context for the operations.
class TestContext final : public Context {
 public:
  TestContext(detail::RunState& state, detail::TestResources& resources)
      : Context(state), resources_(resources) {}

  // Registers `cleanup` to run once the test and all its subtests have
  // ended, however it ended: passed, failed, skipped, ended early or by an
  // exception. Clean-ups run last registered first, on the test's own
  // thread, and may use this context: one that fails, ends itself or throws
  // fails the test, and the others still run. Any thread.
  void Cleanup(std::function<void()> cleanup);

  // A new, empty directory for this test alone, under $TMPDIR (/tmp when
  // unset or empty) in a directory named after the test; each call makes
  // another. All of them are removed with their contents after the
  // clean-ups. A directory that cannot be made ends the test as failed,
  // with the reason; one that cannot be removed fails it. The call site is
  // taken by default; never pass it.
  std::string TempDir(const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());

  // Sets the environment variable `name` to `value` for the rest of the test
  // and restores its earlier value, or its absence, when the test ends (as a
  // clean-up). A name that cannot be set (empty or with '=') ends the test
  // as failed. The environment is the process's: only a test that runs
  // alone may change it. The call site is taken by default; never pass it.
  void Setenv(std::string_view name, std::string_view value,
              const char* file = __builtin_FILE(), int line = __builtin_LINE());

 private:
  detail::TestResources& resources_;
};

}  // namespace harness

#endif  // HARNESS_TEST_CONTEXT_H_
