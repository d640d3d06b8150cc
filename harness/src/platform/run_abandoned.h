// The last word of a run that is cut short.
//
// A fatal signal, the -test.timeout watchdog and exit() inside a routine end
// the process without returning from the entry point, so a report kept in a
// file of its own (the JUnit report) would be left unfinished. Each of those
// paths calls RunAbandoned with its reason just before the process ends, and
// the one hook installed finishes the file. The hook may run in a signal
// handler, so it must be async-signal-safe, and it runs at most once: a
// second path racing the first finds nothing left to call.
#ifndef HARNESS_SRC_PLATFORM_RUN_ABANDONED_H_
#define HARNESS_SRC_PLATFORM_RUN_ABANDONED_H_

#include <string_view>

namespace harness::detail {

// `reason` is one line without a line feed, e.g. "fatal signal SIGSEGV".
using AbandonHook = void (*)(std::string_view reason);

// Installs `hook`, replacing any other; null removes it. The first call also
// registers the exit and quick-exit handlers that report exit() inside a
// routine.
void SetAbandonHook(AbandonHook hook);

// Calls the hook, if one is installed and none has been called yet.
// Async-signal-safe.
void RunAbandoned(std::string_view reason);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_RUN_ABANDONED_H_
