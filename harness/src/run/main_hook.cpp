/*
 * Records the first HARNESS_MAIN hook during registration and only the place of a second, leaving
 * the duplicate to be reported when the hook is looked up.
 */
#include "main_hook.h"

#include "case_registry.h"
#include "harness/main.h"

namespace harness::detail {

namespace {

struct Hooks {
  RegisteredHook first;
  SourcePlace second{nullptr, 0};
};

Hooks& Registered() {
  // Built on first use, so registrations that run during static initialization find it ready
  // whichever source file starts first.
  static Hooks hooks;
  return hooks;
}

}  // namespace

MainRegistration::MainRegistration(MainHook hook, const char* file, int line) {
  Hooks& hooks = Registered();
  if (hooks.first.hook == nullptr) {
    hooks.first = {hook, {file, line}};
  } else if (hooks.second.file == nullptr) {
    hooks.second = {file, line};
  }
}

const RegisteredHook* RegisteredMainHook(std::string& error) {
  const Hooks& hooks = Registered();
  if (hooks.second.file != nullptr) {
    error = "HARNESS_MAIN is declared more than once, at " +
            Describe(hooks.first.place) + " and " + Describe(hooks.second) +
            "; an executable has one";
    return nullptr;
  }
  return hooks.first.hook == nullptr ? nullptr : &hooks.first;
}

}  // namespace harness::detail
