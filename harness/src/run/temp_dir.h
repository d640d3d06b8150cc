// The temporary directories of one test (TestContext::TempDir).
//
// The first directory asked for makes the test's own root, a new directory
// named after the test under the parent ($TEST_TMPDIR, else $TMPDIR, else
// /tmp; an empty variable counts as unset); each call then makes a numbered
// directory inside it, "001", "002", ... The runner removes the root with
// everything in it once the test and its clean-ups are over.
#ifndef HARNESS_SRC_RUN_TEMP_DIR_H_
#define HARNESS_SRC_RUN_TEMP_DIR_H_

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

// $TEST_TMPDIR, or $TMPDIR, or /tmp: the first that is set and not empty.
std::string TempParent();

class TempDirs {
 public:
  // `test_name` names the root; characters other than letters, digits, '-'
  // and '_' become '_', and a long name is cut.
  TempDirs(std::string_view test_name, std::string parent);
  TempDirs(const TempDirs&) = delete;
  TempDirs& operator=(const TempDirs&) = delete;

  // A new empty directory, or nullopt and the reason in `error`. Any
  // thread.
  std::optional<std::string> Make(std::string& error);

  // Removes the root and everything in it, if it was made; false and the
  // reason in `error` when that fails. Called once, after the last Make.
  bool RemoveAll(std::string& error);

 private:
  const std::string prefix_;  // parent/name-
  std::mutex mutex_;
  std::string root_;  // empty until the first Make
  int count_ = 0;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_TEMP_DIR_H_
