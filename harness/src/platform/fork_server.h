// A fork server: a child of the harness that starts each test's process by
// fork(2) of itself, instead of the parent starting the executable anew, and
// starts anew, below itself, the processes that must be fresh.
//
// Starting the suite's executable costs the loading and linking of it and its
// libraries and a page fault for every page it touches; on a virtual machine
// that is milliseconds per test. The server is started once the usual way and
// then waits on its standard input, a sequenced-packet socket, for requests:
// the arguments of a test's process and, passed with them, the write ends of
// that process's standard output and standard error. It forks a process
// for each, which takes the arguments and runs as a freshly started child
// would: nothing has run in the server but its start, so the test sees the
// same process. A request may instead carry a whole command line and
// environment, of any size, in a memory file passed with the two ends: the
// server's process then executes it, so it is a new process image, as if
// the harness had started it. The server answers with the new process's id,
// waits for its end, kills what is left of its process group and, being a
// child subreaper (orphans.h), every process the test started that escaped
// the group, and answers with how it ended. On SIGTERM, which the kernel
// sends it when the harness ends, killed outright too, it ends every
// process below it and exits. What the server itself writes to its
// standard output or standard error, before it serves, goes straight to the
// harness's standard error. It serves one process at a time; the harness
// runs one server per process it may run at once.
#ifndef HARNESS_SRC_PLATFORM_FORK_SERVER_H_
#define HARNESS_SRC_PLATFORM_FORK_SERVER_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "child_process.h"

namespace harness::detail {

// The harness's end of a server.
class ForkServer {
 public:
  // Starts the executable at `path` with `argv` (argv[0] included) as a
  // server, which must call ServeForks. Returns null and sets `error` when
  // it cannot be started.
  static std::unique_ptr<ForkServer> Start(const std::string& path,
                                           std::span<const std::string> argv,
                                           std::string& error);

  ForkServer(const ForkServer&) = delete;
  ForkServer& operator=(const ForkServer&) = delete;
  // Ends the server; a process it forked must have been destroyed first.
  ~ForkServer();

  // Whether a request can carry the arguments `args`: not when they are
  // larger than a socket message may be.
  static bool Takes(std::span<const std::string> args);

  // Forks a process that runs with the arguments `args` (no argv[0]; Takes
  // must hold), as a ChildProcess whose end the server reports. Returns null
  // and sets `error` when the server cannot, or has ended; the server is
  // then of no more use. `held` says then whether the server had the
  // request, which it did not answer within kServerAnswerBound or ended
  // with, rather than having ended before it.
  std::unique_ptr<ChildProcess> Fork(std::span<const std::string> args,
                                     std::string& error, bool& held);

  // Starts the executable at `path` anew with `argv` (argv[0] included) and
  // the environment `envp` (null-ended), in a process of the server's, as a
  // ChildProcess whose end the server reports; arguments of any size.
  // Returns null and sets `error` as Fork does, or when the executable
  // cannot be started.
  std::unique_ptr<ChildProcess> StartAnew(const std::string& path,
                                          std::span<const std::string> argv,
                                          const char* const* envp,
                                          std::string& error, bool& held);

  // The server's own process.
  ChildProcess& Process() { return *server_; }

 private:
  ForkServer(std::unique_ptr<ChildProcess> server, int socket);

  // Sends the request `body` with the write ends of the new process's
  // output and error pipes, and `extra_fd` after them unless it is -1, and
  // waits for the answer; a server that could not start the process gives
  // `refusal`, a colon and its reason as `error`.
  std::unique_ptr<ChildProcess> Request(const std::string& body, int extra_fd,
                                        const std::string& refusal,
                                        std::string& error, bool& held);

  std::unique_ptr<ChildProcess> server_;
  int socket_;
};

// For the server, in the process the harness started: serves requests until
// the harness closes its end, then exits. Returns only in each process it
// forks without executing anything, with that process's arguments; the
// process then dies with the server, as does one it started anew.
std::vector<std::string> ServeForks();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_FORK_SERVER_H_
