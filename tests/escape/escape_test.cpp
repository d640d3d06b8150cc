// Tests whose processes escape the test's process group, for the cases that
// check that none outlives its test however the run ends (escape_cases.sh).
//
// TestEscapes starts a process that sleeps for minutes, escaping as
// ORVANE_ESCAPE says: "setsid" (a session of its own), "daemon" (a double
// fork with setsid: its parent exits at once) or "group" (a process group
// of its own). The process leaves the file "escaped" in ORVANE_ESCAPE_DIR
// once it is out; then the test passes at once, or with ORVANE_ESCAPE_HANG
// set hangs. TestFailsOnceEscaped, before it in the registry, fails once
// that file is there, for -test.failfast.
//
// TestStopsItsServer stops the process that forked it (a fork server) and
// passes, and TestAfterTheServerStopped runs after it.
#include <fcntl.h>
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
  const pid_t pid = fork();
  if (pid < 0) t.Fatal("cannot fork");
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
  t.Log("escaped:", how);
  if (!Setting("ORVANE_ESCAPE_HANG").empty()) {
    for (;;) std::this_thread::sleep_for(1s);
  }
}

HARNESS_TEST_CASE(TestStopsItsServer) {
  kill(getppid(), SIGSTOP);
  t.Log("stopped the process that forked this one");
}

HARNESS_TEST_CASE(TestAfterTheServerStopped) { t.Log("ran"); }
