// The files through which a suite answers the test runner that started it
// (test_environment.h): the premature-exit marker and the acknowledgment of
// sharding.
//
// The marker is created before the first routine runs and removed only when
// the run ends by returning from the entry point, so a crash, a kill or an
// exit() inside a test leaves it behind for the runner to see.
#ifndef HARNESS_SRC_RUNNER_FILES_H_
#define HARNESS_SRC_RUNNER_FILES_H_

#include <string>

namespace harness::detail {

class PrematureExitMarker {
 public:
  // Creates the file at `path` (empty: no marker). On failure, sets `error`
  // to a line naming the path and the reason and holds no file.
  PrematureExitMarker(std::string path, std::string& error);
  PrematureExitMarker(const PrematureExitMarker&) = delete;
  PrematureExitMarker& operator=(const PrematureExitMarker&) = delete;
  // Removes the file: the run ended normally.
  ~PrematureExitMarker();

 private:
  std::string path_;
};

// `path` resolved against the current directory, or itself when it is
// empty, absolute, or the current directory cannot be read: the runner's
// files are resolved so once, before any test runs, so that a test that
// changes directory cannot move them.
std::string FromCurrentDirectory(const std::string& path);

// Creates `path` if it does not exist and updates its time. Returns false
// and sets `error` when that fails.
bool TouchFile(const std::string& path, std::string& error);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUNNER_FILES_H_
