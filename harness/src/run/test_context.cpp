/*
 * Carries the calls a test makes on its context to the test's state, runner and resources. Each
 * method opens a Call on the context's link and gets the state through StateFor; once the test is
 * over, the call is reported as late and the method returns early. Setenv and Parallel exclude
 * each other through marks in the state, whichever comes first.
 */
#include "harness/test_context.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "context_link.h"
#include "quote.h"
#include "test_resources.h"
#include "test_state.h"

namespace harness {

namespace {

// The test's state for one call, or null after reporting a late call.
detail::TestState* StateFor(const detail::ContextLink::Call& call,
                            detail::ContextLink& link, std::string_view what) {
  if (!call) {
    link.ReportLate(what, "");
    return nullptr;
  }
  return static_cast<detail::TestState*>(call.get());
}

}  // namespace

void TestContext::Parallel(const char* file, int line) {
  const detail::ContextLink::Call call(Link());
  detail::TestState* const test_state = StateFor(call, Link(), "Parallel");
  if (test_state == nullptr) return;
  // A body with sections runs again and repeats its Parallel call. That is let through when the
  // test is parallel already, and the runner then returns at once.
  if (test_state->Owner() != nullptr ||
      (test_state->Sections() != nullptr && !test_state->Parallel())) {
    // The runs of a body with sections would pause at different points.
    Error(detail::Located(
        "Parallel must come before the test's first section; the test went "
        "on as a sequential one",
        file, line));
    return;
  }
  if (test_state->EnvironmentChanged()) {
    Fatal(detail::Located(
        "Parallel cannot follow Setenv: the environment is shared with the "
        "tests that run beside this one",
        file, line));
  }
  // Pauses the test's fiber until its level continues it, so the call may return on another thread
  // than it was made on.
  test_state->Runner().Parallel(*test_state);
}

// Takes ownership of `cleanup` before any return, so a late call still deletes it.
void TestContext::AddCleanup(detail::CleanupRoutine* cleanup) {
  // Shared, as a std::function must be copyable.
  std::shared_ptr<detail::CleanupRoutine> held(cleanup);
  const detail::ContextLink::Call call(Link());
  detail::TestState* const test_state = StateFor(call, Link(), "Cleanup");
  if (test_state == nullptr) return;
  test_state->Resources().AddCleanup([held = std::move(held)] {
    // A null routine is accepted at registration and throws when Release runs it, which fails the
    // test while the older clean-ups still run.
    if (held == nullptr) throw std::bad_function_call();
    held->Call();
  });
}

OwnedText TestContext::TempDir(const char* file, int line) {
  const detail::ContextLink::Call call(Link());
  detail::TestState* const test_state = StateFor(call, Link(), "TempDir");
  if (test_state == nullptr) return {};
  std::string error;
  std::optional<std::string> dir =
      test_state->Resources().MakeTempDir(file, line, error);
  if (!dir) Fatal(detail::Located("TempDir: " + error, file, line));
  return OwnedText(*dir);
}

void TestContext::Setenv(Text name_text, Text value_text, const char* file,
                         int line) {
  const std::string_view name = name_text;
  const std::string_view value = value_text;
  const detail::ContextLink::Call call(Link());
  detail::TestState* const test_state = StateFor(call, Link(), "Setenv");
  if (test_state == nullptr) return;
  std::string key(name);
  if (test_state->InParallel()) {
    Fatal(detail::Located("Setenv: cannot set " + detail::Quote(key) +
                              " in a parallel test: the environment is "
                              "shared with the tests that run beside it",
                          file, line));
  }
  test_state->MarkEnvironmentChanged();
  // Read before the change, and copied because setenv may invalidate the pointer. An unset
  // variable stays nullopt, distinct from one set to empty text.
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
  // Registered only once the variable has changed. Clean-ups run last first: after X goes from "a"
  // to "b" to "c", the first to run restores "b" and the next "a".
  Cleanup([key = std::move(key), previous = std::move(previous)] {
    if (previous) {
      setenv(key.c_str(), previous->c_str(), 1);
    } else {
      unsetenv(key.c_str());
    }
  });
}

}  // namespace harness
