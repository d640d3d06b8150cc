#include "crash_report.h"

#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "run_abandoned.h"
#include "signal_name.h"

namespace harness::detail {

namespace {

constexpr std::size_t kAltStackSize = 64 * 1024;

struct Running {
  std::atomic<const std::string*> kept_log{nullptr};
  std::atomic<const std::atomic<bool>*> log_changing{nullptr};
  std::atomic<const char*> name{nullptr};
  std::atomic<std::size_t> length{0};
  std::atomic<std::int64_t> start_ns{0};
  std::atomic<bool> line_open{false};
};

Running running;
std::atomic<bool> report_lines{true};
std::atomic<bool> for_parent{false};

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// write(2) until done; in a signal handler there is nothing to do about a
// failure.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteText(int fd, const char* text) {
  WriteAll(fd, text, std::strlen(text));
}

// "12.34s" without stdio: formatting must stay async-signal-safe.
void WriteSeconds(int fd, std::int64_t nanoseconds) {
  const std::int64_t centiseconds =
      nanoseconds < 0 ? 0 : nanoseconds / 10'000'000;
  char digits[32];
  int i = sizeof digits;
  digits[--i] = 's';
  std::int64_t value = centiseconds;
  for (int d = 0; d < 2; ++d, value /= 10)
    digits[--i] = static_cast<char>('0' + value % 10);
  digits[--i] = '.';
  do {
    digits[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  WriteAll(fd, digits + i, sizeof digits - static_cast<std::size_t>(i));
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteSignalLine(int signal, const char* name, std::size_t length) {
  WriteText(STDERR_FILENO, "testing: fatal signal ");
  WriteText(STDERR_FILENO, SignalName(signal));
  if (name != nullptr) {
    WriteText(STDERR_FILENO, " in ");
    WriteAll(STDERR_FILENO, name, length);
  }
  WriteText(STDERR_FILENO, "\n");
}

// In a child of an isolated run, the parent reports the routine's end from
// the signal the child died of, so the child ends by that very signal: the
// handler ran with it blocked and SA_RESETHAND restored its default action,
// so raising it here ends the process as soon as the handler returns.
void EndForParent(int signal) {
  WritePendingStandardOutput();
  // SIGTERM comes from the parent, which knows why it sent it.
  if (signal != SIGTERM) {
    WriteSignalLine(signal, running.name.load(), running.length.load());
  }
  raise(signal);
}

void OnFatalSignal(int signal) {
  if (for_parent.load()) {
    EndForParent(signal);
    return;
  }
  const bool lines = report_lines.load();
  if (lines) WritePendingStandardOutput();
  if (lines && running.line_open.load()) WriteText(STDOUT_FILENO, "\n");
  const char* name = running.name.load();
  const std::size_t length = running.length.load();
  if (lines && name != nullptr) {
    WriteText(STDOUT_FILENO, "--- FAIL: ");
    WriteAll(STDOUT_FILENO, name, length);
    WriteText(STDOUT_FILENO, " (");
    WriteSeconds(STDOUT_FILENO,
                 MonotonicNanoseconds() - running.start_ns.load());
    WriteText(STDOUT_FILENO, ")\n");
    const std::string* log = running.kept_log.load();
    const std::atomic<bool>* changing = running.log_changing.load();
    if (log != nullptr && changing != nullptr && !changing->load()) {
      WriteAll(STDOUT_FILENO, log->data(), log->size());
    }
  }
  WriteSignalLine(signal, name, length);
  if (lines) WriteText(STDOUT_FILENO, "FAIL\n");
  char reason[96] = "fatal signal ";
  std::size_t reason_length = std::strlen(reason);
  for (const char* c = SignalName(signal);
       *c != '\0' && reason_length < sizeof reason; ++c) {
    reason[reason_length++] = *c;
  }
  RunAbandoned(std::string_view(reason, reason_length));
  _exit(2);
}

void InstallHandler(std::span<const int> signals) {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
  sigaddset(&action.sa_mask, SIGTERM);
  // A fault inside the handler itself then ends the process by the default
  // action instead of looping.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int signal : signals) sigaction(signal, &action, nullptr);
}

}  // namespace

// fflush is not async-signal-safe (the crashing thread may hold the stream's
// lock), so the pending bytes are written straight from glibc's buffer.
void WritePendingStandardOutput() {
#ifdef __GLIBC__
  FILE* out = stdout;
  if (out->_IO_write_ptr > out->_IO_write_base) {
    WriteAll(
        STDOUT_FILENO, out->_IO_write_base,
        static_cast<std::size_t>(out->_IO_write_ptr - out->_IO_write_base));
    out->_IO_write_ptr = out->_IO_write_base;
  }
#endif
}

void SetCrashReportLines(bool enabled) { report_lines.store(enabled); }

void InstallCrashHandlers() { InstallHandler(kFatalSignals); }

void SetCrashReportForParent() {
  report_lines.store(false);
  for_parent.store(true);
  // A test killed for its time hands on what it printed, too.
  const int term[] = {SIGTERM};
  InstallHandler(term);
}

AltSignalStack::AltSignalStack() {
  void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = kAltStackSize;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(stack, kAltStackSize);
    return;
  }
  stack_ = stack;
}

AltSignalStack::~AltSignalStack() {
  if (stack_ == nullptr) return;
  stack_t disable{};
  disable.ss_flags = SS_DISABLE;
  sigaltstack(&disable, nullptr);
  munmap(stack_, kAltStackSize);
}

RunningRoutine::RunningRoutine(std::string_view name,
                               const std::string* kept_log,
                               const std::atomic<bool>* log_changing)
    : outer_name_(running.name.load()),
      outer_length_(running.length.load()),
      outer_start_ns_(running.start_ns.load()),
      outer_kept_log_(running.kept_log.load()),
      outer_log_changing_(running.log_changing.load()) {
  // The name goes last and comes back first, so that the handler never
  // pairs it with another routine's log.
  running.name.store(nullptr);
  running.kept_log.store(kept_log);
  running.log_changing.store(log_changing);
  running.start_ns.store(MonotonicNanoseconds());
  running.length.store(name.size());
  running.name.store(name.data());
}

RunningRoutine::~RunningRoutine() {
  running.name.store(nullptr);
  running.line_open.store(false);
  running.kept_log.store(outer_kept_log_);
  running.log_changing.store(outer_log_changing_);
  running.start_ns.store(outer_start_ns_);
  running.length.store(outer_length_);
  running.name.store(outer_name_);
}

void RunningRoutine::SetLineOpen(bool open) { running.line_open.store(open); }

}  // namespace harness::detail
