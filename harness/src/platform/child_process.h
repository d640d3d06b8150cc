// A child process of the harness, for running a test where its crash, exit
// or hang cannot end the run.
//
// The child is started with posix_spawn (no copy of the parent's memory, so
// starting one costs about the same in a large process as in a small one)
// in a process group of its own: a signal sent to the child reaches every
// process the test started, and when the child has ended the rest of its
// group is killed, so nothing a test left running outlives it. Its standard
// output and standard error are pipes that the parent reads without
// blocking, its standard input is /dev/null, since children that run at
// once cannot share a terminal. Whether it has ended is watched through a
// pidfd, which poll(2) reports readable at the end, so one poll over every
// child's descriptors wakes for output and for ends alike. A process that a
// fork server started (fork_server.h) is watched the same way, except that
// its end is the message its server sends.
#ifndef HARNESS_SRC_PLATFORM_CHILD_PROCESS_H_
#define HARNESS_SRC_PLATFORM_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace harness::detail {

// How a child ended.
struct ChildEnd {
  bool signaled = false;  // by signal `code`; otherwise exited with status
  int code = 0;
  // A forked process that ended while its fork server, stopped or hung, did
  // not say how (kServerAnswerBound): `signaled` and `code` mean nothing.
  bool server_lost = false;
};

// How long a fork server may take to answer a request, or to report the end
// of a process it forked once that process is gone, before it counts as
// stopped or hung; the run then goes on with a new one.
inline constexpr std::chrono::seconds kServerAnswerBound{5};

// How a fork server reports the end of a process it forked: one message of
// this layout on its socket.
struct ChildEndMessage {
  std::int32_t signaled = 0;
  std::int32_t code = 0;
};

// "exit status 3", or "signal SIGSEGV (invalid memory access)" with the
// signal's name and what it means.
std::string DescribeChildEnd(const ChildEnd& end);

class ChildProcess {
 public:
  enum class Stream { kOutput, kError };

  // Starts the executable at `path` with the arguments `argv` (argv[0]
  // included), its standard input `input_fd` when that is not -1, its
  // descriptor kExtraDescriptor `extra_fd` when that is not -1, and both its
  // standard output and standard error `output_fd` when that is not -1,
  // instead of pipes that the parent reads (Read then has nothing). Returns
  // null and sets `error` when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::string& path,
                                             std::span<const std::string> argv,
                                             std::string& error,
                                             int input_fd = -1,
                                             int extra_fd = -1,
                                             int output_fd = -1);
  static constexpr int kExtraDescriptor = 3;

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the child's group, if it still runs, and reaps the child (or, for
  // a forked one, waits for its server to report its end).
  ~ChildProcess();

  // Appends to `into` what `stream` holds now, up to `limit` bytes, without
  // waiting; returns false once the stream has ended (every writer closed
  // it, or the child has been reaped).
  bool Read(Stream stream, std::string& into,
            std::size_t limit = std::numeric_limits<std::size_t>::max());

  // Whether the child has ended, without waiting. When it has, kills what
  // is left of its group, reaps it and reads what its pipes still hold into
  // `output` and `error`; later calls return the same end.
  std::optional<ChildEnd> Ended(std::string& output, std::string& error);

  // Sends `signal` to the child's whole process group.
  void Signal(int signal);

  pid_t Pid() const { return pid_; }

  // The child's resident memory in bytes, or nullopt once it cannot be read.
  std::optional<std::uint64_t> ResidentBytes() const;

  // Whether WaitForAny wakes for what the child writes, as it does unless
  // told otherwise. A parent that stops reading a child turns it off, so
  // that the bytes it leaves in the pipes do not wake it at once; the end
  // wakes it either way.
  void WatchOutput(bool watch) { watch_output_ = watch; }

  // Waits until one of `children` has output or an error stream to read
  // (where watched) or has ended, or `timeout` has passed.
  static void WaitForAny(std::span<ChildProcess* const> children,
                         std::chrono::milliseconds timeout);

 private:
  friend class ForkServer;

  // `end_fd` is the socket of the server that forked the child, where its
  // end is reported, or -1 for a child of this process; it is not owned. A
  // forked child's `pidfd` only tells that it is gone.
  ChildProcess(pid_t pid, int output_fd, int error_fd, int pidfd,
               int end_fd = -1);

  // The end message of a forked child, when it has come or, with `wait`,
  // once it comes; false when the server has gone instead.
  bool ReceiveEnd(bool wait);
  void Drain(std::string& output, std::string& error);

  const pid_t pid_;
  int output_fd_;
  int error_fd_;
  int pidfd_;  // -1 where the kernel has no pidfds: WaitForAny then ticks
  const int end_fd_;
  std::optional<ChildEnd> end_;
  bool watch_output_ = true;
  // When a forked process was first seen gone without its end reported.
  std::optional<std::chrono::steady_clock::time_point> gone_at_;
};

// For a child: has the kernel kill this process when its parent thread
// ends, so that children do not outlive a parent that is killed or gives
// up. Returns false when `parent` is no longer the parent, having ended
// before the request was made.
bool DieWithParent(pid_t parent);

// Whether the process that started this one has already made the kernel
// kill it when its parent ends, as DieWithParent does, which execve keeps.
bool DiesWithParentAlready();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_CHILD_PROCESS_H_
