// A clean-up is any callable that takes nothing, and an empty one throws as
// an empty std::function does, which fails the test.
#include <functional>
#include <memory>
#include <string>

#include "harness/harness.h"

namespace {

harness::TestContext* cleaned_up_by_function = nullptr;

void CleanUpByFunction() { cleaned_up_by_function->Log("a function"); }

}  // namespace

HARNESS_TEST_CASE(TestAnyCallableCleansUp) {
  cleaned_up_by_function = &t;
  t.Cleanup(CleanUpByFunction);
  t.Cleanup([&t, text = std::make_unique<std::string>("a move-only lambda")] {
    t.Log(*text);
  });
  const std::function<void()> copied = [&t] { t.Log("a std::function"); };
  t.Cleanup(copied);
  t.Cleanup([&t] {
    t.Log("a lambda whose result is dropped");
    return 1;
  });
}

HARNESS_TEST_CASE(TestEmptyCallableCleansUp) {
  t.Cleanup([&t] { t.Log("still runs"); });
  t.Cleanup(nullptr);
  t.Cleanup(std::function<void()>());
  void (*no_function)() = nullptr;
  t.Cleanup(no_function);
}
