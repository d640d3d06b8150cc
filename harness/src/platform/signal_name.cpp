/*
 * Turns a signal number into report text with one switch over string literals, using no lock, heap
 * or shared state.
 */
#include "signal_name.h"

#include <csignal>

namespace harness::detail {

const char* SignalName(int signal) {
  switch (signal) {
    // Labels are macros because some numbers, such as SIGBUS, differ between architectures; on
    // Linux 11 gives this text.
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic exception)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGALRM:
      return "SIGALRM";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGXCPU:
      return "SIGXCPU";
    case SIGXFSZ:
      return "SIGXFSZ";
    // Zero, negative and real-time signal numbers also end here, so the result is never null.
    default:
      return "an unknown signal";
  }
}

}  // namespace harness::detail
