#include "crash_report.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "abrupt_end.h"
#include "exception_text.h"
#include "large_table.h"
#include "report_stream.h"
#include "running_routines.h"
#include "sanitizers.h"
#include "signal_name.h"

namespace harness::detail {

namespace {

// How long an end waits for a thread inside stdio to leave it.
constexpr std::int64_t kLongestWaitForStdio = 200'000'000;

std::atomic<bool> for_parent{false};
std::atomic<void (*)(const RoutineInFlight&)> end_notice{nullptr};
// Set by a change of a signal's handler that InstallCrashHandlers sets.
std::atomic<bool> handlers_changed{true};
// Whether the calling thread is in InstallCrashHandlers, whose own changes
// are not changes to undo.
thread_local bool installing = false;
thread_local const char* unwind_reason = nullptr;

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

// A line built without allocating, for a signal handler.
class Message {
 public:
  Message& operator<<(std::string_view text) {
    const std::size_t room = sizeof text_ - size_;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(text_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  std::string_view View() const { return {text_, size_}; }

 private:
  char text_[4096];
  std::size_t size_ = 0;
};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Sent from outside to stop the run: reported like the fatal ones, and then
// the process ends by the signal.
constexpr int kStopSignals[] = {SIGTERM, SIGINT};

bool IsStopSignal(int signal) { return signal == SIGTERM || signal == SIGINT; }

// " in TestA, TestB": the routines that the end's log entry goes to.
void AppendRoutines(Message& message) {
  HARNESS_LARGE_TABLE static RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  const char* separator = " in ";
  for (std::size_t i = 0; i < count; ++i) {
    if (!GetsEndEntry(routines[i], routines, count)) continue;
    message << separator << routines[i].name;
    separator = ", ";
  }
}

// Tells the parent which routines the end's entry goes to (SetEndNotice).
void NoticeEnd() {
  void (*const notice)(const RoutineInFlight&) = end_notice.load();
  if (notice == nullptr) return;
  HARNESS_LARGE_TABLE static RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  for (std::size_t i = 0; i < count; ++i) {
    if (GetsEndEntry(routines[i], routines, count)) notice(routines[i]);
  }
}

// In a child of an isolated run, the parent reports the routine's end from
// the signal the child died of, so the child ends by that very signal: the
// handler ran with it blocked and SA_RESETHAND restored its default action,
// so raising it here ends the process as soon as the handler returns.
void EndForParent(int signal) {
  WriteAtEnd(STDOUT_FILENO, TakePendingStandardOutput());
  // SIGTERM comes from the parent, which knows why it sent it.
  if (signal != SIGTERM) {
    NoticeEnd();
    Message message;
    message << "testing: "
            << (IsStopSignal(signal) ? "signal " : "fatal signal ")
            << SignalName(signal);
    AppendRoutines(message);
    message << "\n";
    WriteAll(STDERR_FILENO, message.View().data(), message.View().size());
  }
  raise(signal);
}

void OnFatalSignal(int signal) {
  if (ForkedFromRun()) EndBySignal(signal);
  if (for_parent.load()) {
    EndForParent(signal);
    return;
  }
  const bool stop = IsStopSignal(signal);
  Message reason;
  reason << (stop ? "signal " : "fatal signal ") << SignalName(signal);
  Message message;
  message << "testing: " << reason.View();
  AppendRoutines(message);
  if (unwind_reason != nullptr) message << ": " << unwind_reason;
  message << "\n";
  AbruptEnd end;
  end.cause = EndCause::kSignal;
  end.signal = signal;
  end.reason = reason.View();
  EndRun(end, message.View(), stop ? -signal : 2);
}

void OnExit(EndCause cause) {
  if (!RunIsOpen()) return;
  if (for_parent.load()) {
    NoticeEnd();
    return;
  }
  const std::string_view call =
      cause == EndCause::kQuickExit ? "quick_exit" : "exit";
  Message message;
  message << "testing: " << call << " called";
  const std::size_t before = message.View().size();
  AppendRoutines(message);
  if (message.View().size() == before) message << " during the run";
  message << "\n";
  Message reason;
  reason << "the process exited: " << call << " called";
  AbruptEnd end;
  end.cause = cause;
  end.call = call;
  end.reason = reason.View();
  EndRun(end, message.View(), 1);
}

[[noreturn]] void OnTerminate() {
  Message message;
  message << "testing: std::terminate called";
  AppendRoutines(message);
  std::string why;
  if (unwind_reason != nullptr) {
    message << ": " << unwind_reason;
  } else if (std::exception_ptr exception = std::current_exception()) {
    why = DescribeException(exception);
    message << ": " << why;
  }
  message << "\n";
  if (for_parent.load() || ForkedFromRun()) {
    // The parent reports the routine's end from the signal; a process a
    // test forked is the test's to report on.
    WriteAll(STDERR_FILENO, message.View().data(), message.View().size());
    std::abort();
  }
  const std::string_view line = message.View();
  AbruptEnd end;
  end.cause = EndCause::kTerminate;
  // "std::terminate called in TestX: why", without the line feed.
  end.reason =
      line.substr(std::string_view("testing: ").size(),
                  line.size() - std::string_view("testing: ").size() - 1);
  EndRun(end, line, 2);
}

void OnExitCall() { OnExit(EndCause::kExit); }
void OnQuickExitCall() { OnExit(EndCause::kQuickExit); }

void InstallHandler(std::span<const int> signals) {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  // A fault inside the handler itself then ends the process by the default
  // action instead of looping.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int signal : signals) sigaction(signal, &action, nullptr);
}

}  // namespace

std::string_view TakePendingStandardOutput() {
#ifdef __GLIBC__
  FILE* out = stdout;
  // Never unlocked: the process is ending, and a thread that flushed these
  // bytes after this would print them twice. fflush is not async-signal-safe,
  // so the bytes are taken straight from glibc's buffer.
  WaitWhile([out] { return ftrylockfile(out) != 0; }, kLongestWaitForStdio);
  if (out->_IO_write_ptr > out->_IO_write_base) {
    const std::string_view pending(
        out->_IO_write_base,
        static_cast<std::size_t>(out->_IO_write_ptr - out->_IO_write_base));
    out->_IO_write_ptr = out->_IO_write_base;
    return pending;
  }
#endif
  return {};
}

void InstallCrashHandlers() {
  handlers_changed.store(false, std::memory_order_relaxed);
  installing = true;
  InstallHandler(kFatalSignals);
  InstallHandler(kStopSignals);
  std::set_terminate(OnTerminate);
  // The process's SIGPIPE policy (report_stream.h), set again in case a
  // routine changed it.
  signal(SIGPIPE, SIG_IGN);
  // The report's writes may count on it only where the harness sees every
  // change of it.
  if (ORVANE_SANITIZER == 0) PipeSignalIgnored();
  installing = false;
}

bool CrashHandlersChanged() {
  return ORVANE_SANITIZER != 0 ||
         handlers_changed.load(std::memory_order_relaxed) ||
         std::get_terminate() != OnTerminate;
}

void NoteHandlerChange(int signal) {
  if (installing) return;
  for (int ours : kFatalSignals) {
    if (signal == ours) handlers_changed.store(true, std::memory_order_relaxed);
  }
  for (int ours : kStopSignals) {
    if (signal == ours) handlers_changed.store(true, std::memory_order_relaxed);
  }
  if (signal == SIGPIPE)
    handlers_changed.store(true, std::memory_order_relaxed);
}

// The harness's sigaction and signal call it before a change reaches the
// kernel, NoteHandlerChange after.
void BeforeHandlerChange(int signal) {
  if (signal == SIGPIPE && !installing) PipeSignalMayChange();
}

void SetCrashReportForParent() { for_parent.store(true); }

void SetEndNoticeForParent(void (*notice)(const RoutineInFlight& routine)) {
  end_notice.store(notice);
}

void SetUnwindReason(const char* reason) { unwind_reason = reason; }

void InstallExitHooks() {
  static const bool installed = [] {
    std::atexit(OnExitCall);
    std::at_quick_exit(OnQuickExitCall);
    return true;
  }();
  (void)installed;
}

}  // namespace harness::detail

#if ORVANE_SANITIZER == 0
extern "C" int sigaction(int signal, const struct sigaction* action,
                         struct sigaction* old) noexcept {
  using Set = int (*)(int, const struct sigaction*, struct sigaction*);
  static const auto real_sigaction =
      reinterpret_cast<Set>(dlsym(RTLD_NEXT, "sigaction"));
  if (action != nullptr) harness::detail::BeforeHandlerChange(signal);
  const int result = real_sigaction(signal, action, old);
  if (action != nullptr) harness::detail::NoteHandlerChange(signal);
  return result;
}

extern "C" sighandler_t signal(int signal, sighandler_t handler) noexcept {
  using Set = sighandler_t (*)(int, sighandler_t);
  static const auto real_signal =
      reinterpret_cast<Set>(dlsym(RTLD_NEXT, "signal"));
  harness::detail::BeforeHandlerChange(signal);
  const sighandler_t old = real_signal(signal, handler);
  harness::detail::NoteHandlerChange(signal);
  return old;
}
#endif
