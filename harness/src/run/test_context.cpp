#include "harness/test_context.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "quote.h"
#include "test_resources.h"
#include "test_state.h"

namespace harness {

void TestContext::Parallel(const char* file, int line) {
  if (test_state_.EnvironmentChanged()) {
    Fatal(detail::Located(
        "Parallel cannot follow Setenv: the environment is shared with the "
        "tests that run beside this one",
        file, line));
  }
  test_state_.Runner().Parallel(test_state_);
}

void TestContext::Cleanup(std::function<void()> cleanup) {
  resources_.AddCleanup(std::move(cleanup));
}

std::string TestContext::TempDir(const char* file, int line) {
  std::string error;
  std::optional<std::string> dir = resources_.MakeTempDir(file, line, error);
  if (!dir) Fatal(detail::Located("TempDir: " + error, file, line));
  return *std::move(dir);
}

void TestContext::Setenv(std::string_view name, std::string_view value,
                         const char* file, int line) {
  std::string key(name);
  if (test_state_.InParallel()) {
    Fatal(detail::Located("Setenv: cannot set " + detail::Quote(key) +
                              " in a parallel test: the environment is "
                              "shared with the tests that run beside it",
                          file, line));
  }
  test_state_.MarkEnvironmentChanged();
  const char* old = std::getenv(key.c_str());
  std::optional<std::string> previous;
  if (old != nullptr) previous = old;
  if (key.empty() || key.find('=') != key.npos) {
    Fatal(detail::Located("Setenv: cannot set " + detail::Quote(key) +
                              ": a name is not empty and holds no '='",
                          file, line));
  }
  if (setenv(key.c_str(), std::string(value).c_str(), 1) != 0) {
    Fatal(detail::Located("Setenv: cannot set " + detail::Quote(key) + ": " +
                              std::strerror(errno),
                          file, line));
  }
  Cleanup([key = std::move(key), previous = std::move(previous)] {
    if (previous) {
      setenv(key.c_str(), previous->c_str(), 1);
    } else {
      unsetenv(key.c_str());
    }
  });
}

}  // namespace harness
