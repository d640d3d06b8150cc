// The names the harness gives signals in its reports.
#ifndef HARNESS_SRC_PLATFORM_SIGNAL_NAME_H_
#define HARNESS_SRC_PLATFORM_SIGNAL_NAME_H_

namespace harness::detail {

// "SIGSEGV (invalid memory access)" for the signals a crashing routine
// raises, the bare name ("SIGKILL") for the other common ones, and "an
// unknown signal" otherwise. The text is static; async-signal-safe.
const char* SignalName(int signal);

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_SIGNAL_NAME_H_
