#include "fuzz_driver.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "child_process.h"
#include "fuzz_progress.h"
#include "fuzz_request.h"
#include "input_slot.h"
#include "pattern.h"
#include "read_file.h"
#include "result_line.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How much of the end of a worker's report is kept, for a worker that ran
// no input.
constexpr std::size_t kOutputKept = 16 * 1024;
// How many of a worker's last lines of diagnostics a failure shows.
constexpr std::size_t kDiagnosticLines = 40;
// How long the replay of a kept input may take, beyond one input's bound.
constexpr std::chrono::seconds kReplayMargin{5};

// A work directory of the run's own, removed with everything in it.
class WorkDirectory {
 public:
  WorkDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
    pattern += "/harness-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = std::move(pattern);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;
  ~WorkDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

bool WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out.flush());
}

// A worker's or the replay's command line: the run's own, then what makes
// it an ordinary run of `run_pattern` alone that reports nowhere else.
std::vector<std::string> ChildArgs(const FuzzingSettings& settings,
                                   const std::string& run_pattern) {
  std::vector<std::string> args = settings.args;
  for (const char* flag :
       {"-test.skip=", "-test.bench=", "-test.labels=", "-test.count=1",
        "-test.shuffle=off", "-test.v=false",
        "-test.junit=", "-test.failfast=false", "-test.isolate=false",
        "-test.timeout=0", "-test.fuzz="}) {
    args.emplace_back(flag);
  }
  args.push_back("-test.run=" + run_pattern);
  return args;
}

// How a worker's watch ended.
struct Watched {
  enum class Why { kEnded, kBudget, kHung };
  Why why = Why::kEnded;
  ChildEnd end = {};
  // Its last lines on standard error that are not the engine's chatter,
  // and the end of its report.
  std::deque<std::string> diagnostics = {};
  std::string output = {};
};

// A line the engine writes about itself: its settings, its statistics, the
// functions it sees run for the first time, and the sanitizer hooks it
// looks for in a build without a sanitizer.
bool EngineNote(std::string_view line) {
  return line.empty() || line.starts_with("INFO: ") || line.starts_with('#') ||
         line.starts_with("\tNEW_FUNC[") ||
         line.starts_with("WARNING: Failed to find function ");
}

class Watcher {
 public:
  Watcher(const FuzzingSettings& settings, const InputSlot& slot)
      : settings_(settings), slot_(slot) {}

  // Watches `child` until it ends, stopping it at `deadline` (when there is
  // one) or when an input hangs; with `progress`, writes the progress line
  // about once a second, timed from `start`.
  Watched Watch(ChildProcess& child, std::optional<Clock::time_point> deadline,
                bool progress, Clock::time_point start) {
    Watched watched;
    std::string output;
    std::string error;
    auto last_line = Clock::now();
    bool stopped = false;
    while (true) {
      ChildProcess* const children[] = {&child};
      ChildProcess::WaitForAny(children, std::chrono::milliseconds(100));
      child.Read(ChildProcess::Stream::kOutput, output);
      if (output.size() > kOutputKept) {
        output.erase(0, output.size() - kOutputKept);
      }
      child.Read(ChildProcess::Stream::kError, error);
      TakeLines(error, watched.diagnostics, false);
      if (const std::optional<ChildEnd> end = child.Ended(output, error)) {
        TakeLines(error, watched.diagnostics, true);
        watched.end = *end;
        watched.output = std::move(output);
        return watched;
      }
      const auto now = Clock::now();
      if (!stopped && deadline && now >= *deadline) {
        watched.why = Watched::Why::kBudget;
        stopped = true;
        child.Signal(SIGKILL);
      }
      const std::optional<std::int64_t> since = slot_.RunningSince();
      if (!stopped && since &&
          now.time_since_epoch() - std::chrono::nanoseconds(*since) >
              settings_.input_timeout) {
        watched.why = Watched::Why::kHung;
        stopped = true;
        child.Signal(SIGKILL);
      }
      if (progress && now - last_line >= std::chrono::seconds(1)) {
        last_line = now;
        WriteProgress(now - start);
      }
    }
  }

  void WriteProgress(Clock::duration elapsed) const {
    WriteError(FormatProgress(elapsed, slot_.Runs(), status_));
  }

 private:
  // Moves the whole lines of `text` (and, at `end`, the rest) out of it:
  // status lines into the status, the others, but for the engine's notes
  // about itself, to the end of `diagnostics`.
  void TakeLines(std::string& text, std::deque<std::string>& diagnostics,
                 bool end) {
    std::size_t start = 0;
    while (true) {
      std::size_t stop = text.find('\n', start);
      if (stop == std::string::npos) {
        if (!end || start == text.size()) break;
        stop = text.size();
      }
      const std::string_view line(text.data() + start, stop - start);
      if (const std::optional<EngineStatus> status = ParseEngineStatus(line)) {
        status_ = *status;
      } else if (!EngineNote(line)) {
        diagnostics.emplace_back(line);
        if (diagnostics.size() > kDiagnosticLines) diagnostics.pop_front();
      }
      start = stop + 1;
      if (start > text.size()) break;
    }
    text.erase(0, std::min(start, text.size()));
  }

  const FuzzingSettings& settings_;
  const InputSlot& slot_;
  EngineStatus status_;
};

std::unique_ptr<ChildProcess> StartWorker(const FuzzingSettings& settings,
                                          const std::string& dir,
                                          const FuzzRequest& request,
                                          const InputSlot& slot,
                                          std::string& error) {
  if (!WriteFile(RequestPath(dir), FormatFuzzRequest(request))) {
    error = "cannot write " + RequestPath(dir);
    return nullptr;
  }
  std::vector<std::string> args =
      ChildArgs(settings, ExactNamePattern(settings.target));
  args.push_back("-test.fuzzworker=" + dir);
  return ChildProcess::Start(settings.executable, args, error, -1,
                             slot.Descriptor());
}

// What went wrong with the input that failed, as the failure says first.
std::string DescribeFailure(const Watched& watched,
                            const FuzzingSettings& settings,
                            std::uint64_t inputs) {
  const std::string after = " (after " + std::to_string(inputs) + " inputs)";
  if (watched.why == Watched::Why::kHung) {
    return "fuzzing found an input that runs longer than " +
           FormatSeconds(settings.input_timeout) + after;
  }
  if (!watched.end.signaled && watched.end.code == kInputFailedStatus) {
    return "fuzzing found an input that fails" + after;
  }
  std::string text = "fuzzing found an input that ends the process with " +
                     DescribeChildEnd(watched.end) + after;
  if (!watched.diagnostics.empty()) {
    text += "; the process wrote:";
    for (const std::string& line : watched.diagnostics) text += "\n" + line;
  }
  return text;
}

bool Crashed(const Watched& watched) {
  return watched.why == Watched::Why::kEnded &&
         (watched.end.signaled || watched.end.code != kInputFailedStatus);
}

// The input kept in the corpus directory: its path and its text, or why
// there is none.
struct Kept {
  std::string path = {};
  std::string text = {};
  std::string error = {};
};

Kept Minimise(const FuzzingSettings& settings, const std::string& dir,
              FuzzRequest request, const InputSlot& slot, std::string failing) {
  request.mode = FuzzRequest::Mode::kMinimise;
  const auto deadline = Clock::now() + settings.minimise_time;
  Watcher watcher(settings, slot);
  while (true) {
    if (!WriteFile(FailingPath(dir), failing)) {
      return {.error = "cannot write " + FailingPath(dir)};
    }
    request.minimise_time = std::max<Clock::duration>(Clock::duration::zero(),
                                                      deadline - Clock::now());
    std::string error;
    std::unique_ptr<ChildProcess> worker =
        StartWorker(settings, dir, request, slot, error);
    if (worker == nullptr) return {.error = error};
    const Watched watched = watcher.Watch(
        *worker, deadline + settings.input_timeout + kReplayMargin, false,
        Clock::now());
    worker.reset();
    std::string kept;
    if (ReadFile(KeptPath(dir), kept)) {
      const std::size_t newline = kept.find('\n');
      return {.path = kept.substr(0, newline),
              .text = kept.substr(std::min(newline + 1, kept.size()))};
    }
    // A candidate that crashed or hung the worker fails too, and is
    // shorter than what it was cut from: the next worker starts from it.
    const std::optional<std::string> candidate = slot.LastInput();
    if (watched.why == Watched::Why::kBudget || !candidate ||
        candidate->size() >= failing.size()) {
      std::string why =
          "the input could not be kept: the minimising process "
          "ended with " +
          DescribeChildEnd(watched.end);
      for (const std::string& line : watched.diagnostics) why += "\n" + line;
      return {.error = why};
    }
    failing = *candidate;
  }
}

// The report of an ordinary run of the kept file alone.
std::string Replay(const FuzzingSettings& settings, const std::string& path,
                   std::string& pattern) {
  pattern = ExactNamePattern(settings.target) + "/" +
            ExactNamePattern(std::filesystem::path(path).filename().string());
  std::string error;
  std::unique_ptr<ChildProcess> child = ChildProcess::Start(
      settings.executable, ChildArgs(settings, pattern), error);
  if (child == nullptr) return "cannot run it: " + error + "\n";
  std::string output;
  std::string errors;
  const auto deadline = Clock::now() + settings.input_timeout + kReplayMargin;
  bool stopped = false;
  while (true) {
    ChildProcess* const children[] = {child.get()};
    ChildProcess::WaitForAny(children, std::chrono::milliseconds(100));
    child->Read(ChildProcess::Stream::kOutput, output);
    child->Read(ChildProcess::Stream::kError, errors);
    if (const std::optional<ChildEnd> end = child->Ended(output, errors)) {
      std::string text = output + errors;
      if (end->signaled || end->code != 1) {
        text += "(the run ended with " + DescribeChildEnd(*end) + ")\n";
      }
      return text;
    }
    if (!stopped && Clock::now() >= deadline) {
      stopped = true;
      child->Signal(SIGKILL);
      output += "(stopped after " +
                FormatSeconds(settings.input_timeout + kReplayMargin) + ")\n";
    }
  }
}

// The target's failure, reported as a test's with its log entries.
void ReportFailure(const FuzzingSettings& settings, Reporter& reporter,
                   const std::vector<std::string>& messages,
                   std::chrono::nanoseconds elapsed) {
  reporter.TestStarted({.name = settings.target});
  std::string log;
  LogSink* live = reporter.LiveLog();
  for (const std::string& message : messages) {
    const std::string text = message + "\n";
    if (live != nullptr) {
      live->Add({.routine = settings.target,
                 .file = settings.file,
                 .line = settings.line,
                 .message = text});
    }
    log += FormatLogEntry(settings.file, settings.line, text);
  }
  reporter.TestEnded({.name = settings.target,
                      .outcome = Outcome::kFail,
                      .elapsed = elapsed,
                      .log = reporter.WantsLogAtEnd() ? log : ""});
}

// The lines of `text` after its first (the format's), which show the
// arguments one a line.
std::string Arguments(std::string_view text) {
  const std::size_t newline = text.find('\n');
  std::string_view rest =
      newline == std::string_view::npos ? "" : text.substr(newline + 1);
  while (rest.ends_with('\n')) rest.remove_suffix(1);
  return std::string(rest);
}

}  // namespace

int RunFuzzing(const FuzzingSettings& settings, Reporter& reporter) {
  const auto start = Clock::now();
  const WorkDirectory work;
  std::string error;
  std::optional<InputSlot> slot = InputSlot::Create(error);
  if (work.Path().empty()) error = "cannot make a work directory";
  if (!slot || !error.empty()) {
    ReportFailure(settings, reporter, {"cannot fuzz: " + error},
                  Clock::now() - start);
    return 2;
  }
  FuzzRequest request{.mode = FuzzRequest::Mode::kFuzz,
                      .target = settings.target,
                      .parent = getpid(),
                      .cache_directory = settings.cache_directory,
                      .max_inputs = settings.max_inputs};
  std::unique_ptr<ChildProcess> worker =
      StartWorker(settings, work.Path(), request, *slot, error);
  if (worker == nullptr) {
    ReportFailure(settings, reporter, {"cannot fuzz: " + error},
                  Clock::now() - start);
    return 2;
  }
  Watcher watcher(settings, *slot);
  std::optional<Clock::time_point> deadline;
  if (settings.max_time > std::chrono::nanoseconds::zero()) {
    deadline = start + settings.max_time;
  }
  const Watched watched = watcher.Watch(*worker, deadline, true, start);
  worker.reset();
  const std::uint64_t inputs = slot->Runs();
  watcher.WriteProgress(Clock::now() - start);
  const bool ended_well = watched.why == Watched::Why::kEnded &&
                          !watched.end.signaled && watched.end.code == 0;
  if (inputs == 0 && watched.why != Watched::Why::kBudget) {
    // The target's routine did not reach f.Fuzz, or the worker could not
    // start the engine: what it wrote says why.
    std::string why = "fuzzing ran no input: the fuzzing process ended with " +
                      DescribeChildEnd(watched.end);
    if (!watched.output.empty()) {
      why += "; its report ends:\n" + watched.output;
      while (why.ends_with('\n')) why.pop_back();
    }
    for (const std::string& line : watched.diagnostics) why += "\n" + line;
    ReportFailure(settings, reporter, {why}, Clock::now() - start);
    return ended_well ? 1 : 2;
  }
  if (watched.why == Watched::Why::kBudget || ended_well) return 0;
  std::vector<std::string> messages = {
      DescribeFailure(watched, settings, inputs)};
  const int status = Crashed(watched) ? 2 : 1;
  const std::optional<std::string> failing = slot->LastInput();
  if (!failing) {
    messages.push_back("the input is too large to keep (over " +
                       std::to_string(InputSlot::kCapacity) + " bytes)");
    ReportFailure(settings, reporter, messages, Clock::now() - start);
    return status;
  }
  WriteError("fuzz: minimising the failing input (" +
             std::to_string(failing->size()) + " bytes)\n");
  const Kept kept = Minimise(settings, work.Path(), request, *slot, *failing);
  if (!kept.error.empty()) {
    messages.push_back(kept.error);
    ReportFailure(settings, reporter, messages, Clock::now() - start);
    return status;
  }
  messages.push_back("the failing input is written to " + kept.path +
                     "; its arguments:\n" + Arguments(kept.text));
  std::string pattern;
  const std::string replay = Replay(settings, kept.path, pattern);
  std::string shown =
      "an ordinary run of it (-test.run='" + pattern + "') reports:\n" + replay;
  while (shown.ends_with('\n')) shown.pop_back();
  messages.push_back(std::move(shown));
  ReportFailure(settings, reporter, messages, Clock::now() - start);
  return status;
}

}  // namespace harness::detail
