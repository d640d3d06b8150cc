// Tests whose processes escape the test's process group, for the cases that
// check that none outlives its test however the run ends (escape_cases.sh).
//
// TestEscapes starts a process that sleeps for minutes, escaping as
// ORVANE_ESCAPE says: "setsid" (a session of its own), "daemon" (a double
// fork with setsid: its parent exits at once) or "group" (a process group
// of its own). The process leaves the file "escaped" in ORVANE_ESCAPE_DIR
// once it is out; then the test passes at once, or with ORVANE_ESCAPE_HANG
// set hangs. TestFailsOnceEscaped, before it in the registry, fails once
// that file is there, for -test.failfast. BenchmarkEscapes does the same as
// TestEscapes once in its process, for a benchmark's child.
//
// TestStopsItsServer stops the process that forked it (a fork server) and
// passes, and TestAfterTheServerStopped runs after it. With ORVANE_ESCAPE
// set it first starts a process that escapes, as TestEscapes does, and with
// ORVANE_ESCAPE_HANG set it hangs once it has stopped the server.
//
// With ORVANE_ESCAPE_SERVER set to "hang" or "die", the run's first fork
// server (the first to leave the file "server" in ORVANE_ESCAPE_DIR) hangs,
// or exits, once the first request has come and before it forks the test's
// process: TestOnAFaultyServer's, with -test.procs=1, and
// TestAfterTheFaultyServer's then comes to a new server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "harness/harness.h"
#include "harness/registration.h"

namespace {

using namespace std::chrono_literals;

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::filesystem::path Escaped() {
  return std::filesystem::path(Setting("ORVANE_ESCAPE_DIR")) / "escaped";
}

[[noreturn]] void SleepAsEscaped() {
  close(open(Escaped().c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
  _exit(127);
}

// Starts a process that escapes as `how` says and waits until it is out;
// false when it cannot fork.
bool Escape(const std::string& how) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (how == "group") {
      setpgid(0, 0);
    } else {
      setsid();
      if (how == "daemon" && fork() != 0) _exit(0);
    }
    SleepAsEscaped();
  }
  for (int i = 0; i < 30000 && !std::filesystem::exists(Escaped()); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Whether this process is a fork server, by its command line.
bool IsForkServer() {
  const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string line;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    line.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return line.find(std::string("-test.forkserver\0", 17)) != std::string::npos;
}

// Before main, so that the server has done nothing with its first request
// when it hangs or exits.
const bool faulty_server = [] {
  const std::string fault = Setting("ORVANE_ESCAPE_SERVER");
  if (fault.empty() || !IsForkServer()) return false;
  const std::filesystem::path file =
      std::filesystem::path(Setting("ORVANE_ESCAPE_DIR")) / "server";
  const int fd =
      open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  // The requests come on standard input.
  pollfd request{STDIN_FILENO, POLLIN, 0};
  while (poll(&request, 1, -1) < 0) {
  }
  if (fault == "die") _exit(3);
  for (;;) pause();
}();

}  // namespace

HARNESS_PACKAGE("orvane/tests/escape");

HARNESS_TEST_CASE(TestFailsOnceEscaped) {
  for (int i = 0; i < 30000 && !std::filesystem::exists(Escaped()); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  t.Error("failed once the other test's process had escaped");
}

HARNESS_TEST_CASE(TestEscapes) {
  const std::string how = Setting("ORVANE_ESCAPE");
  if (!Escape(how)) t.Fatal("cannot fork");
  t.Log("escaped:", how);
  if (!Setting("ORVANE_ESCAPE_HANG").empty()) {
    for (;;) std::this_thread::sleep_for(1s);
  }
}

HARNESS_BENCHMARK_CASE(BenchmarkEscapes) {
  static const bool escaped = Escape(Setting("ORVANE_ESCAPE"));
  if (!escaped) b.Fatal("cannot fork");
  if (!Setting("ORVANE_ESCAPE_HANG").empty()) {
    for (;;) std::this_thread::sleep_for(1s);
  }
}

HARNESS_TEST_CASE(TestStopsItsServer) {
  const std::string how = Setting("ORVANE_ESCAPE");
  if (!how.empty() && !Escape(how)) t.Fatal("cannot fork");
  kill(getppid(), SIGSTOP);
  t.Log("stopped the process that forked this one");
  if (!Setting("ORVANE_ESCAPE_HANG").empty()) {
    for (;;) std::this_thread::sleep_for(1s);
  }
}

HARNESS_TEST_CASE(TestAfterTheServerStopped) { t.Log("ran"); }

HARNESS_TEST_CASE(TestOnAFaultyServer) { t.Log("ran"); }

HARNESS_TEST_CASE(TestAfterTheFaultyServer) { t.Log("ran"); }
