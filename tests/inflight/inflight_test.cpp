// Routines that run side by side: parallel tests and parallel subtests that
// log while their siblings log, and some that are in flight together when
// the run ends abruptly. Each entry says whose it is ("from <full name>"),
// so a report shows at a glance whether it filed it under the right routine.
// TestRounds, run with -test.count=2, crashes in its second round while its
// first is in flight, once each has logged; TestCrashBeside's subtest
// "crasher" crashes while "bystander" is in flight. Both rendezvous through
// files in ORVANE_INFLIGHT_DIR. TestFailsThenEnds has a subtest fail and
// end before another ends the run as ORVANE_INFLIGHT_END says, once it has
// left the file "ender" there; TestFailsThenEndsParallel does the same as a
// parallel test.
// TestMovesIntoTempDir changes the process's directory, which must not move
// the files the run writes for its test runner.
//
// The end of TestInFlight/ender is chosen by ORVANE_INFLIGHT_END: "segv",
// "exit", or anything else to hang. It waits until ORVANE_INFLIGHT_PARTIES
// routines (itself among them) have each left a file in
// ORVANE_INFLIGHT_DIR, which they do once they have logged: so in process
// and across the children of an isolated run, all are in flight when it
// ends. With ORVANE_INFLIGHT_DRAINED set, a routine of an isolated run's
// child leaves its file only once its parent has read what it logged, the
// pipe to the parent being empty, so that a case may signal the parent as
// soon as the files are there. TestInFlight's parent leaves the file
// "parent" once its own entry is made.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "harness/harness.h"
#include "harness/registration.h"

namespace {

using namespace std::chrono_literals;

void LogTurns(harness::TestContext& t) {
  for (int i = 0; i < 5; ++i) {
    t.Log("from", t.Name());
    std::this_thread::sleep_for(1ms);
  }
}

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// With ORVANE_INFLIGHT_DRAINED, waits until the pipe on standard output is
// empty (a generous bound aside).
void WaitUntilDrained() {
  if (Setting("ORVANE_INFLIGHT_DRAINED").empty()) return;
  for (int unread = 1, i = 0; unread > 0 && i < 30000; ++i) {
    if (ioctl(STDOUT_FILENO, FIONREAD, &unread) != 0) return;
    if (unread > 0) std::this_thread::sleep_for(1ms);
  }
}

// Leaves this routine's file, named after it, then waits until `parties`
// files are there (a generous bound aside).
void Arrive(harness::TestContext& t, int parties) {
  WaitUntilDrained();
  const std::filesystem::path dir = Setting("ORVANE_INFLIGHT_DIR");
  std::string file = std::string(t.Name());
  for (char& c : file) c = c == '/' ? '.' : c;
  close(open((dir / file).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  for (int i = 0; i < 30000; ++i) {
    int there = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      there += entry.path().filename() != "parent" ? 1 : 0;
    }
    if (there >= parties) return;
    std::this_thread::sleep_for(1ms);
  }
  t.Fatal("the others never came");
}

void Hang() {
  for (;;) std::this_thread::sleep_for(1s);
}

// Leaves the file `mine` in ORVANE_INFLIGHT_DIR, then waits for `theirs`
// there (a generous bound aside).
void Meet(harness::TestContext& t, const char* mine, const char* theirs) {
  const std::filesystem::path dir = Setting("ORVANE_INFLIGHT_DIR");
  close(open((dir / mine).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  for (int i = 0; i < 30000; ++i) {
    if (std::filesystem::exists(dir / theirs)) return;
    std::this_thread::sleep_for(1ms);
  }
  t.Fatal("the other never came");
}

void Crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

void FailThenEnd(harness::TestContext& t) {
  t.Run("fails",
        [](harness::TestContext& child) { child.Error("from", child.Name()); });
  t.Run("ender", [](harness::TestContext& child) {
    child.Log("from", child.Name());
    WaitUntilDrained();
    const std::filesystem::path dir = Setting("ORVANE_INFLIGHT_DIR");
    close(open((dir / "ender").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const std::string end = Setting("ORVANE_INFLIGHT_END");
    if (end == "segv") Crash();
    if (end == "exit") std::exit(3);
    Hang();
  });
}

}  // namespace

HARNESS_PACKAGE("orvane/tests/inflight");

HARNESS_TEST_CASE(TestOwnLogA) {
  t.Parallel();
  LogTurns(t);
  t.Error("from", t.Name());
}

HARNESS_TEST_CASE(TestOwnLogB) {
  t.Parallel();
  LogTurns(t);
  t.Error("from", t.Name());
}

// The parent's own entry is made while its parallel subtests wait for it.
HARNESS_TEST_CASE(TestOwnLogParent) {
  for (const char* name : {"x", "y"}) {
    t.Run(name, [](harness::TestContext& child) {
      child.Parallel();
      LogTurns(child);
      child.Error("from", child.Name());
    });
  }
  t.Log("from", t.Name());
}

HARNESS_TEST_CASE(TestInFlight) {
  t.Parallel();
  const int parties = std::atoi(Setting("ORVANE_INFLIGHT_PARTIES").c_str());
  t.Run("ender", [parties](harness::TestContext& child) {
    child.Parallel();
    child.Log("from", child.Name());
    Arrive(child, parties);
    const std::string end = Setting("ORVANE_INFLIGHT_END");
    if (end == "segv") {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    if (end == "exit") std::exit(3);
    Hang();
  });
  t.Run("sleeper", [parties](harness::TestContext& child) {
    child.Parallel();
    child.Log("from", child.Name());
    Arrive(child, parties);
    Hang();
  });
  t.Log("from", t.Name());
  WaitUntilDrained();
  const std::filesystem::path dir = Setting("ORVANE_INFLIGHT_DIR");
  close(open((dir / "parent").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
}

HARNESS_TEST_CASE(TestInFlightSibling) {
  t.Parallel();
  t.Log("from", t.Name());
  Arrive(t, std::atoi(Setting("ORVANE_INFLIGHT_PARTIES").c_str()));
  Hang();
}

HARNESS_TEST_CASE(TestRounds) {
  static std::atomic<int> rounds{0};
  const int round = ++rounds;
  t.Parallel();
  t.Log("from round", round);
  if (round == 1) {
    Meet(t, "round1", "round2");
    Hang();
  }
  Meet(t, "round2", "round1");
  Crash();
}

HARNESS_TEST_CASE(TestCrashBeside) {
  t.Run("crasher", [](harness::TestContext& child) {
    child.Parallel();
    child.Log("about to crash");
    Meet(child, "crasher", "bystander");
    Crash();
  });
  t.Run("bystander", [](harness::TestContext& child) {
    child.Parallel();
    child.Log("waiting");
    Meet(child, "bystander", "crasher");
    Hang();
  });
}

HARNESS_TEST_CASE(TestFailsThenEnds) { FailThenEnd(t); }

HARNESS_TEST_CASE(TestFailsThenEndsParallel) {
  t.Parallel();
  FailThenEnd(t);
}

HARNESS_TEST_CASE(TestMovesIntoTempDir) {
  if (chdir(t.TempDir().c_str()) != 0) t.Fatal("cannot move into TempDir");
}
