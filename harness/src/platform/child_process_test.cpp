/*
 * Runs real shell scripts as child processes and checks what comes back: the text on both streams,
 * the exit status or signal, and the death of anything the script left behind. A script goes to
 * Shell, Forked or StartedAnew, which differ in whether /bin/sh is started directly or through a
 * fork server; most results are then gathered by RunToEnd. Scripts that print a process id let a
 * test follow a grandchild, through FirstLineAsPid, Alive and DiesWithin. Waits that could hang
 * are mostly bounded by a deadline far above the time they need.
 */
#include "child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fork_server.h"

namespace harness::detail {
namespace {

using namespace std::chrono_literals;

struct Finished {
  ChildEnd end;
  std::string output;
  std::string error;
};

// Reads the child's streams until it has ended, as the isolated runner does.
Finished RunToEnd(ChildProcess& child) {
  Finished finished;
  ChildProcess* const children[] = {&child};
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < give_up) {
    child.Read(ChildProcess::Stream::kOutput, finished.output);
    child.Read(ChildProcess::Stream::kError, finished.error);
    // Ended has already emptied the pipes into the two strings when it returns an end, so no
    // further Read is needed here.
    if (auto end = child.Ended(finished.output, finished.error)) {
      finished.end = *end;
      return finished;
    }
    // The 100 ms limit brings the loop back to its deadline check even when the child stays
    // silent.
    ChildProcess::WaitForAny(children, 100ms);
  }
  // The failure has to be recorded here: the default ChildEnd returned below reads as exit status
  // 0, which a caller could take for success.
  ADD_FAILURE() << "the child did not end";
  return finished;
}

// Only an EXPECT guards the start, so a null pointer can be returned; callers assert on it before
// they use the child.
std::unique_ptr<ChildProcess> Shell(const std::string& script) {
  std::string error;
  const std::vector<std::string> argv = {"sh", "-c", script};
  auto child = ChildProcess::Start("/bin/sh", argv, error);
  EXPECT_NE(child, nullptr) << error;
  return child;
}

// Whether `pid` still names a process that has not ended; one that was
// killed may stay a zombie for a moment until its new parent reaps it.
bool Alive(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  // The "e" opens the file close-on-exec, so that a process started meanwhile does not inherit the
  // descriptor.
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  int id = 0;
  char state = '?';
  // The command name is skipped by %*s, which fscanf does not count, so a full match of id and
  // state returns 2.
  const int read = std::fscanf(file, "%d %*s %c", &id, &state);
  std::fclose(file);
  return read == 2 && state != 'Z' && state != 'X';
}

// The process id that `child` prints on its first line (a shell's `$!`), or
// -1 when its output ends before one.
pid_t FirstLineAsPid(ChildProcess& child) {
  std::string output;
  ChildProcess* const children[] = {&child};
  while (output.find('\n') == std::string::npos) {
    ChildProcess::WaitForAny(children, 1000ms);
    if (!child.Read(ChildProcess::Stream::kOutput, output)) {
      ADD_FAILURE() << "output ended before a line: " << output;
      return -1;
    }
  }
  // stoi stops at the newline, so text after the first line does no harm.
  return std::stoi(output);
}

// Polls, because a signal takes effect some time after it is sent and the process may be a
// grandchild, which this process cannot wait for. A zombie counts as dead, since Alive rejects
// state Z.
bool DiesWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Alive(pid)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(ChildProcessTest, HandsOnBothStreamsAndTheExitStatus) {
  auto child = Shell("printf out; printf err >&2; exit 3");
  ASSERT_NE(child, nullptr);
  const Finished finished = RunToEnd(*child);
  EXPECT_EQ(finished.output, "out");
  EXPECT_EQ(finished.error, "err");
  EXPECT_FALSE(finished.end.signaled);
  EXPECT_EQ(finished.end.code, 3);
  EXPECT_EQ(DescribeChildEnd(finished.end), "exit status 3");
}

// The bytes are all zero, so this also shows that output is appended by length and not as a C
// string.
TEST(ChildProcessTest, MoreThanAPipeHoldsArrivesWhole) {
  // 1 MiB: the child blocks on a full pipe unless the reader keeps up.
  auto child = Shell("head -c 1048576 /dev/zero");
  ASSERT_NE(child, nullptr);
  const Finished finished = RunToEnd(*child);
  EXPECT_EQ(finished.output.size(), 1048576u);
  EXPECT_EQ(finished.end.code, 0);
}

// $$ is the shell itself, so the shell dies by the signal. Had it only run a command that was
// killed, it would exit with status 128 + 11 = 139 and signaled would be false.
TEST(ChildProcessTest, ReportsTheSignalThatEndedIt) {
  auto child = Shell("kill -SEGV $$");
  ASSERT_NE(child, nullptr);
  const Finished finished = RunToEnd(*child);
  EXPECT_TRUE(finished.end.signaled);
  EXPECT_EQ(finished.end.code, SIGSEGV);
  EXPECT_EQ(DescribeChildEnd(finished.end),
            "signal SIGSEGV (invalid memory access)");
}

// The shell's wait keeps it running until the signal arrives; without it the shell would exit with
// 0 first.
TEST(ChildProcessTest, SignalReachesWhatTheChildStarted) {
  auto child = Shell("sleep 100 & echo $!; wait");
  ASSERT_NE(child, nullptr);
  const pid_t sleeper = FirstLineAsPid(*child);
  // Shows that the id names a running process, so that DiesWithin below cannot pass on one that
  // never ran.
  ASSERT_TRUE(Alive(sleeper));
  child->Signal(SIGTERM);
  const Finished finished = RunToEnd(*child);
  EXPECT_TRUE(finished.end.signaled);
  EXPECT_EQ(finished.end.code, SIGTERM);
  EXPECT_TRUE(DiesWithin(sleeper, 5000ms));
}

// With no wait in the script, the shell exits with 0 at once while its sleeper runs on.
TEST(ChildProcessTest, WhatTheChildLeftRunningDiesWithIt) {
  // The sleeper keeps the pipes open; the end must be seen all the same.
  auto child = Shell("sleep 100 & echo $!");
  ASSERT_NE(child, nullptr);
  const Finished finished = RunToEnd(*child);
  EXPECT_EQ(finished.end.code, 0);
  EXPECT_TRUE(DiesWithin(std::stoi(finished.output), 5000ms));
}

// The exec of sleep keeps the pipe's write end open after the ten digits, so Read has to return
// true throughout.
TEST(ChildProcessTest, ReadsNoMoreThanItsLimit) {
  auto child = Shell("printf 0123456789; exec sleep 100");
  ASSERT_NE(child, nullptr);
  ChildProcess* const children[] = {child.get()};
  std::string output;
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  // Output may arrive in pieces, so each Read is limited to what is still missing from four bytes:
  // after two bytes the next limit is 2.
  while (output.size() < 4 && std::chrono::steady_clock::now() < give_up) {
    ChildProcess::WaitForAny(children, 100ms);
    EXPECT_TRUE(
        child->Read(ChildProcess::Stream::kOutput, output, 4 - output.size()));
  }
  EXPECT_EQ(output, "0123");
  // A limit of 0 takes nothing and still reports the stream as open.
  EXPECT_TRUE(child->Read(ChildProcess::Stream::kOutput, output, 0));
  EXPECT_EQ(output, "0123");
  while (output.size() < 10 && std::chrono::steady_clock::now() < give_up) {
    ChildProcess::WaitForAny(children, 100ms);
    child->Read(ChildProcess::Stream::kOutput, output);
  }
  EXPECT_EQ(output, "0123456789");
}

TEST(ChildProcessTest, OutputNotWatchedWakesNoWaitButTheEndDoes) {
  auto child = Shell("printf x; exec sleep 100");
  ASSERT_NE(child, nullptr);
  ChildProcess* const children[] = {child.get()};
  // Once the output is there, unread, a wait that watches it returns at
  // once; told not to watch it, it waits out its time.
  ChildProcess::WaitForAny(children, 20000ms);
  child->WatchOutput(false);
  auto start = std::chrono::steady_clock::now();
  ChildProcess::WaitForAny(children, 300ms);
  // The bound is 50 ms below the timeout to allow for coarse timing, yet far above the near-zero
  // time of a wait that the unread byte wakes.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  child->Signal(SIGKILL);
  start = std::chrono::steady_clock::now();
  ChildProcess::WaitForAny(children, 20000ms);
  // Under 15 s means the end woke the wait, since running out of time would take 20 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  std::string output;
  std::string error;
  // Called once without a loop, because the wait above returned for the end. The unwatched byte is
  // still delivered.
  const std::optional<ChildEnd> end = child->Ended(output, error);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->code, SIGKILL);
  EXPECT_EQ(output, "x");
}

TEST(ChildProcessTest, ResidentMemoryOfARunningChild) {
  auto child = Shell("exec sleep 100");
  ASSERT_NE(child, nullptr);
  const std::optional<std::uint64_t> resident = child->ResidentBytes();
  ASSERT_TRUE(resident.has_value());
  EXPECT_GT(*resident, 0u);
}

TEST(ChildProcessTest, AnExecutableThatCannotStartIsAnError) {
  std::string error;
  const std::vector<std::string> argv = {"missing"};
  EXPECT_EQ(ChildProcess::Start("/nonexistent/missing", argv, error), nullptr);
  EXPECT_NE(error.find("/nonexistent/missing"), std::string::npos) << error;
}

std::unique_ptr<ForkServer> StartForkServer() {
  std::string error;
  const std::vector<std::string> argv = {"fork_server_helper"};
  auto server = ForkServer::Start(ORVANE_FORK_SERVER_HELPER, argv, error);
  EXPECT_NE(server, nullptr) << error;
  return server;
}

// The value of held is dropped, as it matters only when a request fails and these callers expect
// success.
std::unique_ptr<ChildProcess> Forked(ForkServer& server,
                                     const std::string& script) {
  std::string error;
  bool held = false;
  const std::vector<std::string> args = {script};
  auto child = server.Fork(args, error, held);
  EXPECT_NE(child, nullptr) << error;
  return child;
}

// All cases share one server, so an end or output left over from one process would show up in the
// next case.
TEST(ForkServerTest, ForksOneAfterAnotherWithTheirStreamsAndEnds) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  // In the last case read meets the end of /dev/null at once: the line is empty and the status 1,
  // which gives "got [] 1". The large case turns zero bytes into x so that its content can be
  // compared too.
  const struct {
    std::string script;
    std::string output;
    std::string error;
    ChildEnd end;
  } cases[] = {
      {"printf out; printf err >&2; exit 3", "out", "err", {false, 3}},
      {"head -c 1048576 /dev/zero | tr '\\0' x",
       std::string(1048576, 'x'),
       "",
       {false, 0}},
      {"kill -SEGV $$", "", "", {true, SIGSEGV}},
      {"read line; echo \"got [$line] $?\"", "got [] 1\n", "", {false, 0}},
  };
  for (const auto& c : cases) {
    auto child = Forked(*server, c.script);
    ASSERT_NE(child, nullptr);
    const Finished finished = RunToEnd(*child);
    EXPECT_EQ(finished.output, c.output) << c.script;
    EXPECT_EQ(finished.error, c.error) << c.script;
    EXPECT_EQ(finished.end.signaled, c.end.signaled) << c.script;
    EXPECT_EQ(finished.end.code, c.end.code) << c.script;
  }
}

TEST(ForkServerTest, SignalAndEndReachWhatTheProcessStarted) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  auto child = Forked(*server, "sleep 100 & echo $!; wait");
  ASSERT_NE(child, nullptr);
  const pid_t sleeper = FirstLineAsPid(*child);
  ASSERT_TRUE(Alive(sleeper));
  // The memory of a process forked by the server can be read as well, although it is not a child
  // of this one.
  ASSERT_TRUE(child->ResidentBytes().has_value());
  child->Signal(SIGTERM);
  const Finished finished = RunToEnd(*child);
  EXPECT_TRUE(finished.end.signaled);
  EXPECT_EQ(finished.end.code, SIGTERM);
  EXPECT_TRUE(DiesWithin(sleeper, 5000ms));

  // Left running by a process that ended: killed with its group.
  auto leaver = Forked(*server, "sleep 100 & echo $!");
  ASSERT_NE(leaver, nullptr);
  const Finished left = RunToEnd(*leaver);
  EXPECT_EQ(left.end.code, 0);
  EXPECT_TRUE(DiesWithin(std::stoi(left.output), 5000ms));
}

TEST(ForkServerTest, AProcessGivenUpOnDoesNotConfuseTheNext) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  // Destroying the child while it sleeps kills it and waits for the server to report its end. Were
  // that message left on the socket, the next process would take it for its own instead of status
  // 7.
  Forked(*server, "exec sleep 100").reset();
  auto next = Forked(*server, "exit 7");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(RunToEnd(*next).end.code, 7);
}

// The executable is fixed, while argv[0] can be any name. Only a pointer to the environment is
// passed on, so envp must end with a null entry; {nullptr} is an empty environment.
std::unique_ptr<ChildProcess> StartedAnew(
    ForkServer& server, const std::vector<std::string>& argv,
    const std::vector<const char*>& envp) {
  std::string error;
  bool held = false;
  auto child = server.StartAnew("/bin/sh", argv, envp.data(), error, held);
  EXPECT_NE(child, nullptr) << error;
  return child;
}

// A process started anew has the command line and environment it was given,
// whatever their size, not the server's, and its end is reported as a
// forked one's is.
TEST(ForkServerTest, StartsAnewWithTheCommandLineAndEnvironmentGiven) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  const std::string long_argument(100000, 'x');
  // With no name after the script, sh takes $0 from argv[0], hence "named". HOME is not in the
  // given environment and prints empty. In the second case the extra "sh" fills $0, so the long
  // argument is $1 and wc counts its 100000 bytes.
  const struct {
    std::vector<std::string> argv;
    std::vector<const char*> envp;
    std::string output;
    ChildEnd end;
  } cases[] = {
      {{"named", "-c", "echo \"$0 [$ONE] [$TWO] [$HOME]\"; exit 4"},
       {"ONE=1", "TWO=two words", nullptr},
       "named [1] [two words] []\n",
       {false, 4}},
      {{"sh", "-c", "printf %s \"$1\" | wc -c", "sh", long_argument},
       {nullptr},
       "100000\n",
       {false, 0}},
      {{"sh", "-c", "read line; echo \"[$line] $?\""},
       {nullptr},
       "[] 1\n",
       {false, 0}},
      {{"sh", "-c", "kill -SEGV $$"}, {nullptr}, "", {true, SIGSEGV}},
  };
  for (const auto& c : cases) {
    auto child = StartedAnew(*server, c.argv, c.envp);
    ASSERT_NE(child, nullptr);
    const Finished finished = RunToEnd(*child);
    EXPECT_EQ(finished.output, c.output) << c.argv[2];
    EXPECT_EQ(finished.end.signaled, c.end.signaled) << c.argv[2];
    EXPECT_EQ(finished.end.code, c.end.code) << c.argv[2];
  }
}

TEST(ForkServerTest, AnExecutableThatCannotStartAnewIsAnErrorAndServingGoesOn) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  std::string error;
  // Starts as true so that the check below shows the call cleared it.
  bool held = true;
  const std::vector<std::string> argv = {"missing"};
  const char* const envp[] = {nullptr};
  EXPECT_EQ(server->StartAnew("/nonexistent/missing", argv, envp, error, held),
            nullptr);
  EXPECT_FALSE(held);
  EXPECT_EQ(error,
            "cannot start /nonexistent/missing: No such file or directory");
  auto next = Forked(*server, "exit 5");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(RunToEnd(*next).end.code, 5);
}

// The SIGTERM that the kernel sends the server when the harness dies,
// however it dies, ends what a process it forked or started anew left
// outside its process group, running or orphaned.
TEST(ForkServerTest, ItsEndEndsWhatEscapedItsProcess) {
  // setsid moves the sleeper to a session and group of its own, out of reach of a group kill. In
  // the first two cases its parent shell still waits for it; in the last two the inner shell has
  // exited and left it orphaned.
  const struct {
    bool anew;
    std::string script;
  } cases[] = {
      {false, "setsid sleep 100 & echo $!; wait"},
      {true, "setsid sleep 100 & echo $!; wait"},
      {false, "sh -c 'setsid sleep 100 & echo $!'; exec sleep 100"},
      {true, "sh -c 'setsid sleep 100 & echo $!'; exec sleep 100"},
  };
  for (const auto& c : cases) {
    auto server = StartForkServer();
    ASSERT_NE(server, nullptr);
    const char* const envp[] = {nullptr};
    // The two pointers form an iterator range over envp, giving a vector with the single null
    // entry that ends an empty environment.
    auto child =
        c.anew ? StartedAnew(*server, {"sh", "-c", c.script}, {envp, envp + 1})
               : Forked(*server, c.script);
    ASSERT_NE(child, nullptr);
    const pid_t escaped = FirstLineAsPid(*child);
    ASSERT_TRUE(Alive(escaped)) << c.script;
    const pid_t server_pid = server->Process().Pid();
    // Sent to the server's pid alone, not with Signal, which would reach its whole group; the
    // sleeper's death must come from the server's own handling.
    kill(server_pid, SIGTERM);
    EXPECT_TRUE(DiesWithin(escaped, 5000ms)) << c.anew << " " << c.script;
    EXPECT_TRUE(DiesWithin(server_pid, 5000ms)) << c.anew << " " << c.script;
    // The child uses the server's socket without owning it, so it is destroyed while the server
    // object still exists.
    child.reset();
  }
}

// A server that ended before the request did not have it: a new server may
// take the request over.
TEST(ForkServerTest, AServerThatEndedDidNotHoldTheRequest) {
  auto server = StartForkServer();
  ASSERT_NE(server, nullptr);
  server->Process().Signal(SIGKILL);
  std::string output;
  std::string error;
  // The end must have been seen before Fork is called, so that the request certainly comes after
  // it.
  while (!server->Process().Ended(output, error)) {
    ChildProcess* process = &server->Process();
    ChildProcess::WaitForAny({&process, 1}, 100ms);
  }
  bool held = true;
  const std::vector<std::string> args = {"exit 0"};
  EXPECT_EQ(server->Fork(args, error, held), nullptr);
  EXPECT_FALSE(held);
  EXPECT_EQ(error, "the fork server has ended");
}

}  // namespace
}  // namespace harness::detail
