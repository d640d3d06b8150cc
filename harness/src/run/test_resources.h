// What a test holds until it ends: its clean-ups, its temporary directories
// and the parallel mark, behind TestContext::Cleanup, TempDir, Setenv and
// Parallel.
//
// Everything is released in one place, Release, which the runner calls on
// the test's own thread once the test and its subtests are over: the
// clean-ups run last first (Setenv's restorations among them), then the
// temporary directories are removed.
#ifndef HARNESS_SRC_RUN_TEST_RESOURCES_H_
#define HARNESS_SRC_RUN_TEST_RESOURCES_H_

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_state.h"
#include "temp_dir.h"

namespace harness::detail {

class TestResources {
 public:
  explicit TestResources(std::string_view test_name);
  TestResources(const TestResources&) = delete;
  TestResources& operator=(const TestResources&) = delete;

  // Any thread, also from a running clean-up.
  void AddCleanup(std::function<void()> cleanup);

  // A new empty directory, or nullopt and the reason in `error`. The place
  // of the first call is where a failure to remove them is reported. Any
  // thread.
  std::optional<std::string> MakeTempDir(const char* file, int line,
                                         std::string& error);

  // Runs the clean-ups, last registered first, each as the test itself
  // would run (ending itself, failing or throwing fails the test and the
  // next one still runs), then removes the temporary directories, failing
  // the test with the reason when that cannot be done. What is added after
  // it is released by the next call.
  void Release(RunState& state);

 private:
  const std::string test_name_;
  std::mutex mutex_;
  std::vector<std::function<void()>> cleanups_;
  // Made at the first MakeTempDir, so that $TMPDIR is read as the test has
  // it then.
  std::optional<TempDirs> temp_dirs_;
  const char* temp_file_ = nullptr;
  int temp_line_ = 0;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_TEST_RESOURCES_H_
