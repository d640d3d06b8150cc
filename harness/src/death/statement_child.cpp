/*
 * Starts one child and gathers its end, its report and its standard error into a StatementRun. If
 * the pipe cannot be made or the child cannot start, it returns early. Otherwise a loop asks for
 * the end, drains both streams and the report pipe, checks the deadline and sleeps. The draining
 * matters because a child blocked on a full pipe could not end by itself.
 */
#include "statement_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>

namespace harness::detail {

namespace {

constexpr std::size_t kKeptStandardError = 4 << 20;

using Clock = std::chrono::steady_clock;

// The pipe is non-blocking, so read fails with EAGAIN once it is empty and the loop stops there,
// as it does at end of file; EINTR alone is retried.
void ReadReport(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

StatementRun RunStatementChild(std::span<const std::string> argv,
                               std::chrono::nanoseconds bound) {
  static_assert(kDeathReportDescriptor == ChildProcess::kExtraDescriptor);
  StatementRun run;
  run.bound = bound;
  int report[2];
  if (pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
    run.start_error =
        std::string("cannot make a pipe: ") + std::strerror(errno);
    return run;
  }
  std::unique_ptr<ChildProcess> child = ChildProcess::Start(
      "/proc/self/exe", argv, run.start_error, /*input_fd=*/-1, report[1]);
  close(report[1]);
  if (child == nullptr) {
    close(report[0]);
    return run;
  }
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(bound);
  std::string output;
  std::optional<ChildEnd> end;
  while (!(end = child->Ended(output, run.error_output))) {
    output.clear();
    child->Read(ChildProcess::Stream::kOutput, output);
    output.clear();
    const std::size_t room =
        kKeptStandardError -
        std::min(kKeptStandardError, run.error_output.size());
    if (room > 0) {
      child->Read(ChildProcess::Stream::kError, run.error_output, room);
    } else {
      std::string dropped;
      child->Read(ChildProcess::Stream::kError, dropped);
    }
    ReadReport(report[0], run.report);
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      // The kill goes out on the first late pass only; the loop then runs on until Ended gives an
      // end.
      if (!run.timed_out) child->Signal(SIGKILL);
      run.timed_out = true;
    }
    // The cast cuts 0.4 ms left down to 0, so 1 ms is added to keep the last waits from spinning.
    ChildProcess* const children[] = {child.get()};
    ChildProcess::WaitForAny(
        children,
        run.timed_out
            ? std::chrono::milliseconds(10)
            : std::min(std::chrono::milliseconds(100),
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - now) +
                           std::chrono::milliseconds(1)));
  }
  run.end = *end;
  // Bytes written after the loop's last read may still be in the pipe.
  ReadReport(report[0], run.report);
  close(report[0]);
  return run;
}

}  // namespace harness::detail
