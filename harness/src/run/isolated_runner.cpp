#include "isolated_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "abrupt_end.h"
#include "bench_format.h"
#include "bench_progress.h"
#include "byte_size.h"
#include "child_process.h"
#include "child_reporter.h"
#include "child_stream.h"
#include "duration.h"
#include "fork_server.h"
#include "orphans.h"
#include "output_hold.h"
#include "pattern.h"
#include "prepared_text.h"
#include "result_line.h"
#include "running_routines.h"
#include "shuffle.h"
#include "standard_streams.h"

extern char** environ;

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long a child stopped for its time has to end after SIGTERM before it
// gets SIGKILL: enough to write out what it printed.
constexpr std::chrono::seconds kTermGrace{2};

// How often resident memory is looked at while there is a limit. A test
// that allocates 1 GiB a second overshoots a limit by about 10 MiB.
constexpr std::chrono::milliseconds kMemoryTick{10};

// How much the parent holds of a child waiting for its turn in the report
// before it stops reading it (output_hold.h), and reads of the streamed one
// at a time: small beside a machine's memory times the children at once,
// and large enough that a test's usual output never waits in its pipe.
constexpr std::size_t kHoldCap = std::size_t{4} << 20;

// The marker of this run's child records: unguessable, so that a test that
// prints another run's records (a test of a harness, say) is not mistaken
// for its own child; it starts with the parent's process id, which the child
// checks.
std::string NewToken() {
  std::random_device random;
  const std::uint64_t bits =
      (std::uint64_t{random()} << 32) ^ std::uint64_t{random()};
  char token[48];
  std::snprintf(token, sizeof token, "%d.%016llx", static_cast<int>(getpid()),
                static_cast<unsigned long long>(bits));
  return token;
}

// What a child said, in the order it said it.
struct Entry {
  enum class Kind { kOutput, kError, kEvent };

  static Entry Text(Kind kind, std::string text, bool fails_run = false) {
    Entry entry;
    entry.kind = kind;
    entry.text = std::move(text);
    entry.fails_run = fails_run;
    return entry;
  }
  static Entry Event(ChildEvent event) {
    Entry entry;
    entry.kind = Kind::kEvent;
    entry.event = std::move(event);
    return entry;
  }

  Kind kind = Kind::kOutput;
  std::string text;        // kOutput, kError
  ChildEvent event;        // kEvent
  bool fails_run = false;  // a kError about a child that ended badly
  std::size_t bytes = 0;   // of the child's streams, that it stands for
};

// A routine a child has started and not yet ended, as its parent follows
// the child's stream.
struct OpenRoutine {
  std::string name;
  std::int64_t procs = 1;
  int depth = 0;
  std::uint64_t serial = 0;  // in the child (RoutineStart::serial)
  bool benchmark = false;
  std::string parent;   // its parent's full name, empty for a registered one
  bool paused = false;  // a parallel test waiting to continue
  // Whether the child said its end came from this routine's thread (a
  // crash or an exit there), so that the reason goes to it.
  bool ended_child = false;
  // A routine of a parallel test's recording that has ended in the child,
  // while the report's entries lack its end (its recording is handed on
  // with its parallel test's): how it ended, for should the child die first.
  bool ended_early = false;
  Outcome early_outcome = Outcome::kPass;
  std::chrono::nanoseconds early_elapsed{};
  // What the report's entries hold of it so far, when a parallel test's
  // recording has told the parent more (ChildEvent::Timing::kEarly): whether
  // they start it, whether they leave it paused, and the log entries they
  // lack, in order.
  bool start_kept = true;
  bool paused_kept = false;
  struct Logged {
    std::string file;
    int line = 0;
    std::string message;
  };
  std::deque<Logged> unkept_log = {};
  std::uint64_t sequence = 0;  // the order in which the routines started
  Clock::time_point began;
  // The routine as one in flight in this process, with the log it made so
  // far, for the last words of the parent's reports should the parent's
  // run end abruptly (running_routines.h).
  struct InFlight {
    PreparedText log;
    std::optional<RunningRoutine> running;
  };
  std::shared_ptr<InFlight> in_flight;
};

// The fork servers of the run, for its end: each ends every process below
// it on SIGTERM. Written by the harness's thread, read by the finish hook.
constexpr std::size_t kMaxProcesses = 256;
std::atomic<pid_t> run_servers[kMaxProcesses];

void Track(std::atomic<pid_t>* pids, pid_t pid) {
  for (std::size_t i = 0; i < kMaxProcesses; ++i) {
    pid_t none = 0;
    if (pids[i].compare_exchange_strong(none, pid)) return;
  }
}

void Untrack(std::atomic<pid_t>* pids, pid_t pid) {
  for (std::size_t i = 0; i < kMaxProcesses; ++i) {
    pid_t found = pid;
    if (pids[i].compare_exchange_strong(found, 0)) return;
  }
}

// The finish hook of an isolated run: whatever ends the parent (a signal,
// the timeout, a crash) ends every process of the run, below the fork
// servers, after the reports' last words. A parent killed outright runs no
// hook: then the kernel sends the servers the SIGTERM.
void EndProcessesAtEnd(void*, const AbruptEnd&) {
  for (auto& server : run_servers) {
    if (const pid_t pid = server.load(); pid > 0) kill(pid, SIGTERM);
  }
  // A server ends its own before it exits; then, as a subreaper, this
  // process ends what is left, the servers that did not exit by then
  // among them.
  WaitWhile(
      [] {
        for (auto& server : run_servers) {
          const pid_t pid = server.load();
          if (pid > 0 && kill(pid, 0) == 0) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info,
                       WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid) {
              continue;
            }
            return true;
          }
        }
        return false;
      },
      1'000'000'000);
  EndChildrenExcept(nullptr, 0);
}

// A routine being replayed into the run's report, with the log it keeps
// for its end when the report wants that.
struct ReplayedRoutine {
  std::string name;
  std::int64_t procs = 1;
  int depth = 0;
  std::uint64_t serial = 0;
  bool benchmark = false;
  std::string log = {};
};

// One test's or benchmark's child.
struct Child {
  std::string_view name;
  // Where its registered routine was registered, for the entry that says
  // how the child ended; null and 0 when unknown.
  const char* file = nullptr;
  int line = 0;
  std::unique_ptr<ChildProcess> process;
  std::unique_ptr<ChildStreamReader> reader;
  std::deque<Entry> entries;    // not yet reported
  std::size_t entry_bytes = 0;  // the bytes of `entries`
  OutputHold hold{kHoldCap};
  bool started = false;
  bool done = false;       // ended, and all it said is in `entries`
  bool discarded = false;  // killed since -test.failfast makes it moot

  // Of the spawn or the last start or end of a top-level round: what
  // -test.testtimeout counts from, so subtests do not restart the clock;
  // and the child's own clock then (OutputHold::Now), on which it counts.
  Clock::time_point since;
  Clock::time_point since_held_clock;
  // What the stream has opened so far, outermost first; subtests nest, and
  // a test that paused stays open beside the next round's.
  std::vector<OpenRoutine> open;
  std::uint64_t routines_ended = 0;  // registered ones, in the stream
  bool verdict = false;
  bool verdict_passed = false;
  enum class Kill { kNone, kTime, kMemory } kill = Kill::kNone;
  // SIGKILL then, on the child's own clock, after a SIGTERM; the clock's end
  // once SIGKILL is sent.
  Clock::time_point kill_at;

  // The replay's side: the routines reported as started and not ended, and
  // how many registered tests were reported paused but not yet continued.
  std::vector<ReplayedRoutine> replaying;
  int owed_continuations = 0;

  int server = -1;  // the fork server it came from, if one

  // A benchmark's child: the measurements begun so far under each name and
  // processor count, for the progress line.
  std::map<std::pair<std::string, std::int64_t>, std::uint64_t>
      measurements_begun;
};

// A registered routine chosen to run, and where it was registered.
struct Selected {
  std::string_view name;
  const char* file = nullptr;
  int line = 0;
};

// Where a reported entry leaves a registered test's turn in the report.
enum class Turn { kGoesOn, kEnded, kPaused };

class IsolatedRun {
 public:
  enum class Kind { kTests, kBenchmarks };

  // `progress`, when not null, is told of each measurement that a
  // benchmark's child begins.
  IsolatedRun(Kind kind, std::span<const Selected> selected,
              std::span<const std::int64_t> procs, std::uint64_t count,
              bool failfast, const IsolationSettings& isolation,
              Reporter& reporter, Watchdog* watchdog,
              BenchProgress* progress = nullptr)
      : kind_(kind),
        procs_(procs),
        count_(count),
        failfast_(failfast && kind == Kind::kTests),
        max_children_(kind == Kind::kTests ? std::max(isolation.max_children, 1)
                                           : 1),
        isolation_(isolation),
        reporter_(reporter),
        watchdog_(watchdog),
        progress_(progress),
        marker_token_(NewToken()),
        servers_(static_cast<std::size_t>(max_children_)),
        server_busy_(servers_.size(), false),
        children_(selected.size()) {
    for (std::size_t i = 0; i < selected.size(); ++i) {
      children_[i].name = selected[i].name;
      children_[i].file = selected[i].file;
      children_[i].line = selected[i].line;
    }
    // The processes of a server that was ended come to this process, which
    // ends them (SweepOrphans), and so does its end.
    BecomeSubreaper();
    AddFinishHook(&EndProcessesAtEnd, nullptr);
  }
  IsolatedRun(const IsolatedRun&) = delete;
  IsolatedRun& operator=(const IsolatedRun&) = delete;
  ~IsolatedRun() {
    children_.clear();
    for (std::size_t slot = 0; slot < servers_.size(); ++slot) DropServer(slot);
    SweepOrphans();
    RemoveFinishHook(&EndProcessesAtEnd, nullptr);
  }

  // Runs every child and reports them; returns whether all passed.
  bool Run() {
    for (;;) {
      StartChildren();
      Report();
      if (running_ == 0 && !CanStart()) break;
      Hold();
      Wait();
      const auto now = Clock::now();
      for (Child& child : children_) {
        if (child.started && !child.done) Look(child, now);
      }
    }
    if (!stopped_) {
      for (Child& child : children_) ReportRest(child);
    }
    return passed_;
  }

 private:
  // The position in the report of `child`'s routine of round `round`.
  std::size_t Position(std::size_t index, std::uint64_t round) const {
    return kind_ == Kind::kTests ? round * children_.size() + index : index;
  }
  std::size_t Index(const Child& child) const {
    return static_cast<std::size_t>(&child - children_.data());
  }

  bool CanStart() const {
    return next_ < children_.size() && Position(next_, 0) < first_failure_;
  }

  std::vector<std::string> ChildArgs(const Child& child) const {
    std::vector<std::string> args = isolation_.args;
    // The child runs its one registered name, and of its subtests or
    // sub-benchmarks those the run's pattern selects.
    if (kind_ == Kind::kTests) {
      args.push_back("-test.run=" +
                     NarrowPattern(isolation_.run_pattern, child.name));
      args.push_back("-test.bench=");
    } else {
      args.push_back("-test.run=^$");
      args.push_back("-test.bench=" +
                     NarrowPattern(isolation_.bench_pattern, child.name));
    }
    // The parent has sharded, shuffled and warned, and watches the time;
    // the child's share is its one name.
    args.push_back("-test.shard=0/1");
    args.push_back("-test.shuffle=off");
    args.push_back("-test.benchinterleave=off");
    args.push_back("-test.timeout=0");
    args.push_back("-test.child=" + marker_token_);
    return args;
  }

  void StartChildren() {
    while (running_ < max_children_ && CanStart()) {
      Child& child = children_[next_++];
      child.started = true;
      Restart(child, Clock::now());
      child.reader =
          std::make_unique<ChildStreamReader>(ChildStreamMarker(marker_token_));
      std::string error;
      child.process = StartProcess(child, error);
      if (child.process == nullptr) {
        Failed(child, "cannot start a process for it: " + error);
        child.done = true;
        continue;
      }
      ++running_;
    }
  }

  // Every child comes from a fork server, one per child that may run at
  // once, started when first needed and again should it have ended, so that
  // what a child leaves behind is below a subreaper that ends it however
  // this process ends. A test's process is forked; a benchmark's, or one
  // whose arguments a request cannot hold, the server starts anew.
  std::unique_ptr<ChildProcess> StartProcess(Child& child, std::string& error) {
    const std::vector<std::string> args = ChildArgs(child);
    const std::span<const std::string> flags = std::span(args).subspan(1);
    const bool anew = kind_ == Kind::kBenchmarks || !ForkServer::Takes(flags);
    const auto free =
        std::find(server_busy_.begin(), server_busy_.end(), false);
    const std::size_t slot =
        static_cast<std::size_t>(free - server_busy_.begin());
    std::unique_ptr<ForkServer>& server = servers_[slot];
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (server == nullptr) {
        std::vector<std::string> server_args = isolation_.args;
        server_args.push_back("-test.child=" + marker_token_);
        server_args.push_back("-test.forkserver");
        server = ForkServer::Start(isolation_.executable, server_args, error);
        if (server == nullptr) return nullptr;
        Track(run_servers, server->Process().Pid());
      }
      bool held = false;
      std::unique_ptr<ChildProcess> process =
          anew ? server->StartAnew(isolation_.executable, args, environ, error,
                                   held)
               : server->Fork(flags, error, held);
      if (process != nullptr) {
        child.server = static_cast<int>(slot);
        server_busy_[slot] = true;
        return process;
      }
      DropServer(slot);
      SweepOrphans();
      // A server that hung or died with the test's request fails the test;
      // one that had ended before it is replaced for it.
      if (held) return nullptr;
    }
    return nullptr;
  }

  void Wait() {
    std::vector<ChildProcess*> running;
    auto timeout = std::chrono::milliseconds::max();
    const auto now = Clock::now();
    for (Child& child : children_) {
      if (!child.started || child.done) continue;
      running.push_back(child.process.get());
      // Its clock stands still: nothing of it comes due while it is held.
      if (child.hold.held()) continue;
      std::optional<Clock::time_point> at;  // on the child's clock
      if (child.kill != Child::Kill::kNone) {
        if (child.kill_at != Clock::time_point::max()) at = child.kill_at;
      } else if (Timed()) {
        at = Deadline(child);
      }
      if (at) {
        timeout = std::min(
            timeout, std::chrono::ceil<std::chrono::milliseconds>(std::max(
                         *at - child.hold.Now(now), Clock::duration::zero())));
      }
    }
    if (isolation_.memory_limit > 0) timeout = std::min(timeout, kMemoryTick);
    ChildProcess::WaitForAny(running,
                             timeout == std::chrono::milliseconds::max()
                                 ? std::chrono::milliseconds(-1)
                                 : timeout);
  }

  // When the child's time is up, on its own clock: `since` plus the limit,
  // held at the clock's end for a limit too long to add.
  Clock::time_point Deadline(const Child& child) const {
    if (isolation_.test_timeout >
        Clock::time_point::max() - child.since_held_clock) {
      return Clock::time_point::max();
    }
    return child.since_held_clock +
           std::chrono::duration_cast<Clock::duration>(isolation_.test_timeout);
  }

  // A top-level round of `child` starts or ends, or the child does, at
  // `now`: -test.testtimeout counts from here.
  static void Restart(Child& child, Clock::time_point now) {
    child.since = now;
    child.since_held_clock = child.hold.Now(now);
  }

  // Decides which children are read until the next wake: the streamed one
  // always, the others until the parent holds the cap of them.
  void Hold() {
    const auto now = Clock::now();
    const Child* streamed = Streamed();
    for (Child& child : children_) {
      if (!child.started || child.done) continue;
      child.hold.Decide(&child == streamed,
                        child.entry_bytes + child.reader->pending(), now);
      child.process->WatchOutput(!child.hold.held());
    }
  }

  // The child the report waits on. While that one has not started, it
  // waits on a child's end to free its place, so the first child running
  // is streamed instead: it goes on to its end whatever the others do, and
  // its next round is the earliest in the report of theirs. What it prints
  // meanwhile is held whole, since starting more children than
  // -test.procs allows is not an option.
  const Child* Streamed() const {
    if (waiting_for_ != nullptr && waiting_for_->started &&
        !waiting_for_->done) {
      return waiting_for_;
    }
    for (const Child& child : children_) {
      if (child.started && !child.done) return &child;
    }
    return nullptr;
  }

  bool Timed() const {
    return kind_ == Kind::kTests &&
           isolation_.test_timeout > std::chrono::nanoseconds::zero();
  }

  // Reads what `child` said, sees whether it ended and holds it to its
  // limits.
  void Look(Child& child, Clock::time_point now) {
    // What it said is read and followed whole before an end of this
    // process reports the routines in flight.
    const EndWaitsForSection section;
    std::string output;
    std::string error;
    const std::size_t allowance = child.hold.Allowance();
    child.process->Read(ChildProcess::Stream::kOutput, output, allowance);
    child.process->Read(ChildProcess::Stream::kError, error,
                        allowance - output.size());
    Take(child, output, error);
    if (const std::optional<ChildEnd> end =
            child.process->Ended(output, error)) {
      Take(child, output, error);
      std::vector<ChildStreamReader::Item> items;
      child.reader->Finish(items);
      TakeItems(child, items);
      Ended(child, *end);
      return;
    }
    const Clock::time_point clock = child.hold.Now(now);
    if (child.kill != Child::Kill::kNone) {
      if (clock >= child.kill_at) {
        child.process->Signal(SIGKILL);
        child.kill_at = Clock::time_point::max();  // sent; wait for the end
      }
      return;
    }
    if (Timed() && clock >= Deadline(child)) {
      child.process->Signal(SIGTERM);
      child.kill = Child::Kill::kTime;
      child.kill_at = clock + kTermGrace;
      return;
    }
    if (isolation_.memory_limit > 0) {
      const std::optional<std::uint64_t> resident =
          child.process->ResidentBytes();
      if (resident && *resident > isolation_.memory_limit) {
        child.process->Signal(SIGKILL);
        child.kill = Child::Kill::kMemory;
        child.kill_at = Clock::time_point::max();
      }
    }
  }

  void Take(Child& child, std::string& output, std::string& error) {
    if (!output.empty()) {
      std::vector<ChildStreamReader::Item> items;
      child.reader->Feed(output, items);
      TakeItems(child, items);
      output.clear();
    }
    if (!error.empty()) {
      const std::size_t bytes = error.size();
      Keep(child, Entry::Text(Entry::Kind::kError, std::move(error)), bytes);
      error.clear();
    }
  }

  void TakeItems(Child& child, std::vector<ChildStreamReader::Item>& items) {
    for (ChildStreamReader::Item& item : items) {
      if (!item.is_record) {
        const std::size_t bytes = item.text.size();
        Keep(child, Entry::Text(Entry::Kind::kOutput, std::move(item.text)),
             bytes);
        continue;
      }
      std::size_t bytes = item.action.size();
      for (const std::string& field : item.fields) bytes += field.size();
      // A record this parent cannot read would come from another build of
      // the executable; there is nothing to report it as.
      if (std::optional<ChildEvent> event = ChildEvent::Decode(item)) {
        Arrived(child, std::move(*event), bytes);
      }
    }
  }

  // Keeps `entry`, which stands for `bytes` of the child's streams, for the
  // report.
  static void Keep(Child& child, Entry entry, std::size_t bytes = 0) {
    entry.bytes = bytes;
    child.entry_bytes += bytes;
    child.entries.push_back(std::move(entry));
  }

  // The next entry to report, taken from those kept.
  static Entry Next(Child& child) {
    Entry entry = std::move(child.entries.front());
    child.entries.pop_front();
    child.entry_bytes -= entry.bytes;
    return entry;
  }

  // Keeps `event`, which stands for `bytes` of the child's stream, for the
  // report, unless it is early or only says who ends the child, and follows
  // where the child is.
  void Arrived(Child& child, ChildEvent event, std::size_t bytes = 0) {
    Follow(child, event);
    if (event.timing != ChildEvent::Timing::kEarly &&
        event.kind != ChildEvent::Kind::kEnder) {
      Keep(child, Entry::Event(std::move(event)), bytes);
    }
  }

  // Follows where the child is: what runs in it and what it logged, as it
  // happens (in order or early records), and how much of it the report's
  // entries hold (in order or late records).
  void Follow(Child& child, const ChildEvent& event) {
    using Timing = ChildEvent::Timing;
    const auto now = Clock::now();
    switch (event.kind) {
      case ChildEvent::Kind::kStart:
        if (event.timing == Timing::kLate) {
          if (OpenRoutine* routine = FindOpen(child, event, true)) {
            routine->start_kept = true;
          }
          break;
        }
        child.open.push_back(
            {.name = event.name,
             .procs = event.procs,
             .depth = event.depth,
             .serial = event.serial,
             .benchmark = event.benchmark,
             .parent = event.parent,
             .start_kept = event.timing == Timing::kInOrder,
             .sequence = next_sequence_++,
             .began = now,
             .in_flight = std::make_shared<OpenRoutine::InFlight>()});
        Fly(child.open.back(), true);
        if (event.depth == 0) Restart(child, now);
        break;
      case ChildEvent::Kind::kLog:
        if (OpenRoutine* routine = FindOpen(child, event)) {
          if (event.timing == Timing::kLate) {
            if (!routine->unkept_log.empty()) {
              routine->unkept_log.pop_front();
            }
            break;
          }
          const std::string message = event.message + "\n";
          routine->in_flight->log.Append(
              FormatLogEntry(event.file.empty() ? nullptr : event.file.c_str(),
                             event.line, message));
          if (event.timing == Timing::kEarly) {
            routine->unkept_log.push_back({.file = event.file,
                                           .line = event.line,
                                           .message = event.message});
          }
        }
        break;
      case ChildEvent::Kind::kPause:
      case ChildEvent::Kind::kContinue:
        if (OpenRoutine* routine = FindOpen(child, event)) {
          if (event.timing != Timing::kEarly) {
            routine->paused_kept = event.kind == ChildEvent::Kind::kPause;
          }
          if (event.timing == Timing::kLate) break;
          routine->paused = event.kind == ChildEvent::Kind::kPause;
          // A registered test's child runs it whether or not its turn in
          // the report has come; a paused subtest waits in the child.
          if (routine->depth > 0) Fly(*routine, !routine->paused);
          // A continued test is the one running now, innermost again.
          if (!routine->paused) {
            OpenRoutine moved = std::move(*routine);
            child.open.erase(child.open.begin() +
                             (routine - child.open.data()));
            child.open.push_back(std::move(moved));
          }
        }
        break;
      case ChildEvent::Kind::kEnd:
        if (OpenRoutine* routine = FindOpen(child, event)) {
          if (event.timing == Timing::kEarly) {
            routine->ended_early = true;
            routine->early_outcome = event.outcome;
            routine->early_elapsed = event.elapsed;
            // Named as it ended until the report has its end.
            auto& running = routine->in_flight->running;
            if (running &&
                !running->Ended(
                    StatusWord(event.outcome),
                    std::chrono::duration_cast<std::chrono::nanoseconds>(
                        event.elapsed)
                        .count())) {
              running.reset();
            }
          } else {
            child.open.erase(child.open.begin() +
                             (routine - child.open.data()));
          }
        }
        if (event.depth == 0 && event.timing != Timing::kLate) {
          RegisteredEnded(child, event.outcome, now);
        }
        break;
      case ChildEvent::Kind::kVerdict:
        child.verdict = true;
        child.verdict_passed = event.passed;
        break;
      case ChildEvent::Kind::kEnder:
        if (OpenRoutine* routine = FindOpen(child, event)) {
          routine->ended_child = true;
        }
        break;
      default:
        break;
    }
  }

  // A registered routine of `child` ended at `now`.
  void RegisteredEnded(Child& child, Outcome outcome, Clock::time_point now) {
    Restart(child, now);
    if (outcome == Outcome::kFail) NoteFailure(child, child.routines_ended);
    ++child.routines_ended;
  }

  // Registers `routine` as one in flight in this process, or not; a paused
  // test is not, as in process.
  static void Fly(OpenRoutine& routine, bool flying) {
    OpenRoutine::InFlight& in_flight = *routine.in_flight;
    in_flight.running.reset();
    if (!flying) return;
    const std::string display = routine.benchmark
                                    ? DisplayName(routine.name, routine.procs)
                                    : routine.name;
    in_flight.running.emplace(routine.name, display,
                              routine.benchmark ? "benchmark" : "test",
                              routine.procs, routine.depth, &in_flight.log,
                              /*file=*/nullptr, /*line=*/0,
                              /*elsewhere=*/true, routine.serial);
  }

  // Ends the fork server of `slot`, if there is one.
  void DropServer(std::size_t slot) {
    std::unique_ptr<ForkServer>& server = servers_[slot];
    if (server == nullptr) return;
    Untrack(run_servers, server->Process().Pid());
    server.reset();
  }

  // Ends the processes that came to this process as orphans, those of
  // servers that were ended, but the children still followed.
  void SweepOrphans() {
    std::vector<pid_t> keep;
    for (const std::unique_ptr<ForkServer>& server : servers_) {
      if (server != nullptr) keep.push_back(server->Process().Pid());
    }
    for (const Child& child : children_) {
      if (child.process != nullptr) keep.push_back(child.process->Pid());
    }
    EndChildrenExcept(keep.data(), keep.size());
  }

  // The open routine that `event` is about, the latest of that name and
  // depth and serial, or null; with `unkept_start`, of those the report's
  // entries do not start yet.
  static OpenRoutine* FindOpen(Child& child, const ChildEvent& event,
                               bool unkept_start = false) {
    for (auto it = child.open.rbegin(); it != child.open.rend(); ++it) {
      if (SameRun(it->serial, event.serial) && it->name == event.name &&
          it->depth == event.depth && !(unkept_start && it->start_kept)) {
        return &*it;
      }
    }
    return nullptr;
  }

  // With -test.failfast, nothing after the first failure in report order is
  // reported, so children busy beyond it are ended.
  void NoteFailure(const Child& failed, std::uint64_t round) {
    if (!failfast_) return;
    first_failure_ = std::min(first_failure_, Position(Index(failed), round));
    for (Child& child : children_) {
      if (!child.started || child.done || child.discarded) continue;
      if (Position(Index(child), child.routines_ended) > first_failure_) {
        child.discarded = true;
        child.process->Signal(SIGKILL);
      }
    }
  }

  std::string What() const {
    return kind_ == Kind::kTests ? "test" : "benchmark";
  }

  // Why the child ended as it did, for its routine's log.
  std::string Reason(const Child& child, const ChildEnd& end) const {
    switch (child.kill) {
      case Child::Kill::kTime:
        return "process killed after " +
               FormatDuration(isolation_.test_timeout) + " (-test.testtimeout)";
      case Child::Kill::kMemory:
        return "process killed: resident memory above " +
               FormatByteSize(isolation_.memory_limit) + " (-test.memlimit)";
      case Child::Kill::kNone:
        break;
    }
    std::string reason = "process ended: " + DescribeChildEnd(end);
    if (!end.signaled && !end.server_lost) {
      reason += !child.open.empty() ? " before the " + What() + " ended"
                : child.routines_ended == 0
                    ? " before the " + What() + " started"
                    : " after the " + What() + " ended";
    }
    return reason;
  }

  void Ended(Child& child, const ChildEnd& end) {
    --running_;
    child.done = true;
    child.process.reset();
    if (child.server >= 0)
      server_busy_[static_cast<std::size_t>(child.server)] = false;
    SweepOrphans();
    if (child.discarded) return;
    // A server that lost track of its process is of no more use; the next
    // test gets a new one.
    if (end.server_lost && child.server >= 0) {
      DropServer(static_cast<std::size_t>(child.server));
      SweepOrphans();
    }
    const bool expected = child.verdict && !end.signaled && !end.server_lost &&
                          end.code == (child.verdict_passed ? 0 : 1) &&
                          child.kill == Child::Kill::kNone;
    if (expected && child.open.empty()) return;
    const std::string reason = Reason(child, end);
    if (!child.open.empty() || child.routines_ended == 0) {
      Failed(child, reason);
      return;
    }
    // Its routines were reported as they ended; the run fails all the same.
    Keep(child, Entry::Text(Entry::Kind::kError,
                            "testing: " + What() + " " +
                                std::string(child.name) + ": " + reason + "\n",
                            /*fails_run=*/true));
  }

  // Ends every routine the child left open as failed for `reason`, or
  // reports its test or benchmark failed if none began. Each comes as the
  // report would have had it: started, or continued if it paused, with the
  // log entries the report's entries lack, the routines nested in it, and
  // its end, the innermost first. The reason goes in the log of the
  // routines whose thread the child said ended it, as in process; failing
  // that, of those that were running with nothing running nested in them.
  // A routine that had ended in the child ends as it did there.
  void Failed(Child& child, const std::string& reason) {
    if (child.open.empty()) {
      const Clock::time_point spawned = child.since;
      ChildEvent start;
      start.kind = ChildEvent::Kind::kStart;
      start.benchmark = kind_ == Kind::kBenchmarks;
      start.name = child.name;
      start.procs = procs_.front();
      Arrived(child, std::move(start));
      child.open.back().began = spawned;
    }
    std::vector<OpenRoutine> open = std::move(child.open);
    child.open.clear();
    std::sort(open.begin(), open.end(),
              [](const OpenRoutine& a, const OpenRoutine& b) {
                return a.sequence < b.sequence;
              });
    // Each routine's parent among them: the latest of its parent's name one
    // level up, or failing that, the latest one level up; a parent starts
    // before its children.
    const std::size_t none = open.size();
    std::vector<std::size_t> parents(open.size(), none);
    std::vector<bool> runs_nested(open.size(), false);
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (open[i].depth == 0) continue;
      std::size_t by_level = none;
      for (std::size_t j = 0; j < i; ++j) {
        if (open[j].depth + 1 != open[i].depth) continue;
        by_level = j;
        if (open[j].name == open[i].parent) parents[i] = j;
      }
      if (parents[i] == none) parents[i] = by_level;
      if (parents[i] != none && !open[i].paused && !open[i].ended_early) {
        runs_nested[parents[i]] = true;
      }
    }
    const bool ender_known =
        std::any_of(open.begin(), open.end(),
                    [](const OpenRoutine& r) { return r.ended_child; });
    std::vector<bool> gets_reason(open.size(), false);
    bool any_reason = false;
    std::size_t last_running = none;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (open[i].ended_early) continue;
      last_running = i;
      gets_reason[i] = ender_known ? open[i].ended_child
                                   : !open[i].paused && !runs_nested[i];
      any_reason = any_reason || gets_reason[i];
    }
    if (!any_reason && last_running != none) gets_reason[last_running] = true;
    const auto now = Clock::now();
    const auto keep = [&](ChildEvent event) {
      event.timing = ChildEvent::Timing::kInOrder;
      Keep(child, Entry::Event(std::move(event)));
    };
    const auto report = [&](const auto& self, std::size_t at) -> void {
      const OpenRoutine& routine = open[at];
      ChildEvent event;
      event.name = routine.name;
      event.procs = routine.procs;
      event.depth = routine.depth;
      event.serial = routine.serial;
      if (!routine.start_kept) {
        event.kind = ChildEvent::Kind::kStart;
        event.benchmark = routine.benchmark;
        event.parent = routine.parent;
        keep(event);
      } else if (routine.paused_kept) {
        event.kind = ChildEvent::Kind::kContinue;
        keep(event);
      }
      for (const OpenRoutine::Logged& entry : routine.unkept_log) {
        ChildEvent logged = event;
        logged.kind = ChildEvent::Kind::kLog;
        logged.file = entry.file;
        logged.line = entry.line;
        logged.message = entry.message;
        keep(std::move(logged));
      }
      for (std::size_t i = at + 1; i < open.size(); ++i) {
        if (parents[i] == at) self(self, i);
      }
      if (gets_reason[at]) {
        event.kind = ChildEvent::Kind::kLog;
        event.message = reason;
        if (routine.depth == 0 && child.file != nullptr) {
          event.file = child.file;
          event.line = child.line;
        }
        keep(event);
      }
      event.kind = ChildEvent::Kind::kEnd;
      event.outcome =
          routine.ended_early ? routine.early_outcome : Outcome::kFail;
      event.elapsed =
          routine.ended_early ? routine.early_elapsed : now - routine.began;
      keep(std::move(event));
      if (routine.depth == 0 && !routine.ended_early) {
        RegisteredEnded(child, Outcome::kFail, now);
      }
    };
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (parents[i] == none) report(report, i);
    }
  }

  // Reports what can be reported now, in report order.
  void Report() {
    if (kind_ == Kind::kBenchmarks) {
      ReportBenchmarks();
      return;
    }
    waiting_for_ = nullptr;
    const std::size_t heads = count_ * children_.size();
    while (!stopped_ && procs_index_ < procs_.size()) {
      // Each round of each test up to its end or its pause, in registry
      // order; then the tests that paused, in registry order, each to its
      // end, as an in-process run continues them once all have started.
      if (cursor_ < heads) {
        Child& child = children_[cursor_ % children_.size()];
        const Turn turn = child.started ? ReportTurn(child) : Turn::kGoesOn;
        if (turn == Turn::kGoesOn) {
          waiting_for_ = &child;
          return;
        }
        if (turn == Turn::kPaused) ++child.owed_continuations;
        Leave();
        ++cursor_;
        continue;
      }
      if (continuing_ < children_.size()) {
        Child& child = children_[continuing_];
        if (child.owed_continuations == 0) {
          ++continuing_;
          continue;
        }
        const Turn turn = ReportTurn(child);
        if (turn == Turn::kGoesOn) {
          waiting_for_ = &child;
          return;
        }
        // Another pause is the start of the next round, which cannot come
        // before its continuation; a stream that says so is cut short.
        child.owed_continuations =
            turn == Turn::kEnded ? child.owed_continuations - 1 : 0;
        Leave();
        continue;
      }
      ++procs_index_;
      cursor_ = 0;
      continuing_ = 0;
    }
  }

  // Reports `child`'s entries up to the end or pause of a registered test;
  // kGoesOn when more is to come first, or kEnded too when the child has
  // ended with nothing more to say for this turn.
  Turn ReportTurn(Child& child) {
    if (!reached_) Reach(child);
    while (!child.entries.empty() && !stopped_) {
      Entry entry = Next(child);
      const Turn turn = Apply(child, entry);
      if (turn != Turn::kGoesOn) return turn;
    }
    if (stopped_ || (child.done && child.entries.empty())) return Turn::kEnded;
    return Turn::kGoesOn;
  }

  void ReportBenchmarks() {
    waiting_for_ = nullptr;
    while (!stopped_ && cursor_ < children_.size()) {
      Child& child = children_[cursor_];
      waiting_for_ = &child;
      if (!child.started) return;
      if (!reached_) Reach(child);
      while (!child.entries.empty()) {
        Entry entry = Next(child);
        Apply(child, entry);
      }
      if (!child.done) return;
      Leave();
      ++cursor_;
    }
  }

  // The report has come to `child`'s turn: the benchmark is reached, or the
  // test is what the watchdog names, from now on even if its child is
  // still starting.
  void Reach(const Child& child) {
    reached_ = true;
    if (kind_ == Kind::kBenchmarks) {
      reporter_.BenchmarkStarted({.name = child.name});
    } else if (watchdog_ != nullptr) {
      watchdog_->TestStarted(child.name);
    }
  }

  void Leave() {
    if (watchdog_ != nullptr) watchdog_->TestEnded();
    reached_ = false;
  }

  void ReportRest(Child& child) {
    while (!child.entries.empty()) {
      Entry entry = Next(child);
      Apply(child, entry);
    }
  }

  // Reports one entry.
  Turn Apply(Child& child, const Entry& entry) {
    switch (entry.kind) {
      case Entry::Kind::kOutput:
        WriteProgramOutput(entry.text);
        return Turn::kGoesOn;
      case Entry::Kind::kError:
        WriteError(entry.text);
        if (entry.fails_run) passed_ = false;
        return Turn::kGoesOn;
      case Entry::Kind::kEvent:
        return ApplyEvent(child, entry.event);
    }
    return Turn::kGoesOn;
  }

  // The routine being replayed that `event` is about, the latest of its
  // name, depth and serial, or null.
  static ReplayedRoutine* FindReplayed(Child& child, const ChildEvent& event) {
    for (auto it = child.replaying.rbegin(); it != child.replaying.rend();
         ++it) {
      if (SameRun(it->serial, event.serial) && it->name == event.name &&
          it->depth == event.depth) {
        return &*it;
      }
    }
    return nullptr;
  }

  Turn ApplyEvent(Child& child, const ChildEvent& event) {
    const RoutineStart routine{.name = event.name,
                               .procs = event.procs,
                               .depth = event.depth,
                               .serial = event.serial};
    switch (event.kind) {
      case ChildEvent::Kind::kStart: {
        child.replaying.push_back({.name = event.name,
                                   .procs = event.procs,
                                   .depth = event.depth,
                                   .serial = event.serial,
                                   .benchmark = event.benchmark});
        const RoutineStart start{.name = event.name,
                                 .procs = event.procs,
                                 .parent = event.parent,
                                 .depth = event.depth,
                                 .serial = event.serial};
        if (event.benchmark) {
          if (progress_ != nullptr) {
            // The child measures each processor count's repetitions in
            // turn, so its starts under one count are those repetitions.
            const std::uint64_t repetition =
                ++child.measurements_begun[{event.name, event.procs}];
            progress_->Measuring(event.name, event.procs, repetition, count_);
          }
          reporter_.MeasurementStarted(start);
        } else {
          reporter_.TestStarted(start);
        }
        return Turn::kGoesOn;
      }
      case ChildEvent::Kind::kPause:
        reporter_.TestPaused(routine);
        return event.depth == 0 ? Turn::kPaused : Turn::kGoesOn;
      case ChildEvent::Kind::kContinue:
        reporter_.TestContinued(routine);
        return Turn::kGoesOn;
      case ChildEvent::Kind::kBenchmark:
        // The parent reached the registered one itself (Reach).
        if (event.depth > 0) {
          reporter_.BenchmarkStarted(
              {.name = event.name, .depth = event.depth});
        }
        return Turn::kGoesOn;
      case ChildEvent::Kind::kLog: {
        const std::string message = event.message + "\n";
        const char* file = event.file.empty() ? nullptr : event.file.c_str();
        if (LogSink* live = reporter_.LiveLog(); live != nullptr) {
          live->Add({.routine = event.name,
                     .procs = event.procs,
                     .depth = event.depth,
                     .file = file,
                     .line = event.line,
                     .message = message,
                     .serial = event.serial});
        }
        ReplayedRoutine* replayed = FindReplayed(child, event);
        if (replayed != nullptr && reporter_.WantsLogAtEnd()) {
          replayed->log.append(FormatLogEntry(file, event.line, message));
        }
        return Turn::kGoesOn;
      }
      case ChildEvent::Kind::kProbe:
        reporter_.ProbePassed(routine);
        return Turn::kGoesOn;
      case ChildEvent::Kind::kResult: {
        std::vector<CustomMetric> metrics;
        for (const auto& [unit, value] : event.metrics) {
          metrics.push_back({.unit = unit, .value = value});
        }
        reporter_.Measured(
            {.name = event.name,
             .procs = event.procs,
             .n = event.n,
             .ns_per_op = event.ns_per_op,
             .cpu_ns_per_op = event.cpu_ns_per_op,
             .mb_per_s = event.mb_per_s,
             .memory = event.memory,
             .counters = event.counters,
             .metrics = metrics,
             .unoptimised_with_assertions = event.unoptimised_with_assertions});
        return Turn::kGoesOn;
      }
      case ChildEvent::Kind::kEnd: {
        ReplayedRoutine* replayed = FindReplayed(child, event);
        std::string log;
        bool benchmark = kind_ == Kind::kBenchmarks;
        if (replayed != nullptr) {
          log = std::move(replayed->log);
          benchmark = replayed->benchmark;
          child.replaying.erase(child.replaying.begin() +
                                (replayed - child.replaying.data()));
        }
        const RoutineEnd end{.name = event.name,
                             .procs = event.procs,
                             .outcome = event.outcome,
                             .elapsed = event.elapsed,
                             .log = log,
                             .depth = event.depth,
                             .serial = event.serial};
        if (benchmark) {
          reporter_.MeasurementEnded(end);
        } else {
          reporter_.TestEnded(end);
        }
        if (event.depth > 0) return Turn::kGoesOn;
        if (event.outcome == Outcome::kFail) {
          passed_ = false;
          if (failfast_) Stop();
        }
        return Turn::kEnded;
      }
      case ChildEvent::Kind::kVerdict:
      case ChildEvent::Kind::kEnder:
        return Turn::kGoesOn;
    }
    return Turn::kGoesOn;
  }

  // Nothing more is reported: the children still running go.
  void Stop() {
    stopped_ = true;
    for (Child& child : children_) {
      if (child.started && !child.done) {
        child.discarded = true;
        child.process->Signal(SIGKILL);
      }
    }
  }

  const Kind kind_;
  const std::span<const std::int64_t> procs_;
  const std::uint64_t count_;
  const bool failfast_;
  const int max_children_;
  const IsolationSettings& isolation_;
  Reporter& reporter_;
  Watchdog* const watchdog_;
  BenchProgress* const progress_;
  const std::string marker_token_;
  // Declared before the children, whose processes must end first.
  std::vector<std::unique_ptr<ForkServer>> servers_;
  std::vector<bool> server_busy_;
  std::vector<Child> children_;

  std::size_t next_ = 0;  // the next child to start
  int running_ = 0;
  std::uint64_t next_sequence_ = 0;  // of the next routine to start
  std::size_t first_failure_ = std::numeric_limits<std::size_t>::max();
  bool passed_ = true;
  bool stopped_ = false;

  // The report's progress: the processor count, the round and test whose
  // turn it is (round * tests + index), and past the rounds, the test whose
  // paused rounds continue.
  std::size_t procs_index_ = 0;
  std::size_t cursor_ = 0;
  std::size_t continuing_ = 0;
  bool reached_ = false;  // Reach has been called for the turn
  // The child whose turn it is, when the report stopped to wait for it.
  const Child* waiting_for_ = nullptr;
};

}  // namespace

TestRunResult RunTestsIsolated(std::span<const Test> tests,
                               const TestRunSettings& settings,
                               const IsolationSettings& isolation,
                               Reporter& reporter, Watchdog& watchdog) {
  std::vector<Selected> selected;
  std::size_t position = 0;
  for (const Test& test : tests) {
    if (settings.selection.SelectsEntry(test.name, test.labels.Names()) &&
        settings.shard.Holds(position++)) {
      selected.push_back({test.name, test.file, test.line});
    }
  }
  if (settings.shuffle) Shuffle(selected, *settings.shuffle);
  TestRunResult result;
  if (selected.empty() || settings.count == 0) return result;
  result.any_ran = true;
  IsolatedRun run(IsolatedRun::Kind::kTests, selected, settings.procs,
                  settings.count, settings.failfast, isolation, reporter,
                  &watchdog);
  result.passed = run.Run();
  return result;
}

bool RunBenchmarksIsolated(std::span<const Benchmark> benchmarks,
                           const BenchRunSettings& settings,
                           const IsolationSettings& isolation,
                           Reporter& reporter) {
  std::vector<Selected> selected;
  std::size_t position = 0;
  for (const Benchmark& benchmark : benchmarks) {
    if (settings.selection.SelectsEntry(benchmark.name,
                                        benchmark.labels.Names()) &&
        settings.shard.Holds(position++)) {
      selected.push_back({benchmark.name, benchmark.file, benchmark.line});
    }
  }
  if (selected.empty() || settings.count == 0) return true;
  if (settings.shuffle) Shuffle(selected, *settings.shuffle);
  std::vector<std::string_view> names;
  for (const Selected& routine : selected) names.push_back(routine.name);
  const int max_procs =
      *std::max_element(settings.procs.begin(), settings.procs.end());
  PrepareBenchmarks(settings, max_procs);
  reporter.BenchmarksSelected(
      {.names = names, .max_procs = max_procs, .cpu_time = settings.benchcpu});
  // Drawn here, for the child being measured: a child's standard error is
  // not the terminal.
  BenchProgress progress(settings.progress);
  IsolatedRun run(IsolatedRun::Kind::kBenchmarks, selected, settings.procs,
                  settings.count, /*failfast=*/false, isolation, reporter,
                  /*watchdog=*/nullptr, &progress);
  return run.Run();
}

}  // namespace harness::detail
