#include "run_abandoned.h"

#include <atomic>
#include <cstdlib>

namespace harness::detail {

namespace {

std::atomic<AbandonHook> hook{nullptr};

// exit() after a normal end finds no hook: the report removed it.
void OnExit() {
  RunAbandoned(
      "the process exited (exit or quick_exit) before the routine "
      "ended");
}

}  // namespace

void SetAbandonHook(AbandonHook new_hook) {
  static const bool exit_handlers = [] {
    std::atexit(OnExit);
    std::at_quick_exit(OnExit);
    return true;
  }();
  (void)exit_handlers;
  hook.store(new_hook);
}

void RunAbandoned(std::string_view reason) {
  if (AbandonHook call = hook.exchange(nullptr)) call(reason);
}

}  // namespace harness::detail
