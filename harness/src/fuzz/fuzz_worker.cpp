#include "fuzz_worker.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "child_process.h"
#include "crash_report.h"
#include "fuzz_engine.h"
#include "fuzz_files.h"
#include "fuzz_request.h"
#include "fuzz_session.h"
#include "fuzz_target.h"
#include "input_slot.h"
#include "minimise.h"
#include "read_file.h"

namespace harness::detail {

namespace {

// A worker ends once it has done what it was asked, however deep in the
// target's routine it is.
constexpr int kWorkerDone = 0;
constexpr int kWorkerBroken = 3;

[[noreturn]] void End(int status) {
  std::fflush(nullptr);
  _exit(status);
}

[[noreturn]] void Broken(const std::string& why) {
  const std::string line = "fuzz worker: " + why + "\n";
  [[maybe_unused]] const ssize_t ignored =
      write(STDERR_FILENO, line.data(), line.size());
  End(kWorkerBroken);
}

// Writes `content` at `path` whole or not at all.
bool WriteFile(const std::string& path, std::string_view content) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class Worker final : public FuzzDriver {
 public:
  Worker(std::string dir, FuzzRequest request, InputSlot slot)
      : dir_(std::move(dir)),
        request_(std::move(request)),
        slot_(std::move(slot)) {}

  void Drive(TestContext&, FuzzSession& session) override {
    session_ = &session;
    if (request_.mode == FuzzRequest::Mode::kFuzz) Fuzz();
    Minimise();
  }

 private:
  static int OneInput(const std::uint8_t* data, std::size_t size);

  // The body's verdict on `input`, with the slot telling the parent which
  // input runs.
  FuzzSession::Verdict Run(std::string_view input) {
    slot_.Begin(input);
    const FuzzSession::Verdict verdict = session_->RunOnce(Bytes(input));
    slot_.Finish();
    return verdict;
  }

  [[noreturn]] void Fuzz();
  [[noreturn]] void Minimise();
  [[noreturn]] void Keep(std::string_view input);

  const std::string dir_;
  const FuzzRequest request_;
  InputSlot slot_;
  FuzzSession* session_ = nullptr;
};

Worker* worker = nullptr;

int Worker::OneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (worker->Run(input) == FuzzSession::Verdict::kFailed) {
    End(kInputFailedStatus);
  }
  if (worker->request_.max_inputs != 0 &&
      worker->slot_.Runs() >= worker->request_.max_inputs) {
    End(kWorkerDone);
  }
  return 0;
}

void Worker::Fuzz() {
  if (!FuzzEngineLinked()) Broken("libFuzzer is not linked in");
  const std::string seeds = SeedsPath(dir_);
  const std::string artifacts = ArtifactsPath(dir_);
  std::error_code error;
  for (const std::string& dir : {seeds, artifacts, request_.cache_directory}) {
    std::filesystem::create_directories(dir, error);
    if (error) Broken("cannot make " + dir + ": " + error.message());
  }
  const std::vector<FuzzStartingInput> inputs = session_->StartingInputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string path = seeds + "/" + std::to_string(i);
    if (!WriteFile(path, inputs[i].bytes)) Broken("cannot write " + path);
  }
  // The harness's own crash report, not the engine's, handles the crash
  // signals, and the parent times each input: the engine need only mutate.
  // Nor does it look for a leak after each input: the target's test keeps
  // a little of each input's subtest until it ends, which the engine would
  // take for a leak and check the whole heap for, every time.
  std::vector<std::string> args = {
      "/proc/self/exe",       "-artifact_prefix=" + artifacts + "/",
      "-timeout=0",           "-detect_leaks=0",
      "-print_final_stats=0",
  };
  for (const char* signal : {"segv", "bus", "abrt", "ill", "fpe", "int", "term",
                             "xfsz", "usr1", "usr2"}) {
    args.push_back(std::string("-handle_") + signal + "=0");
  }
  // A dictionary beside the corpus directory gives the engine words to
  // insert, such as the flags a parser knows.
  const std::string dictionary = CorpusDirectory(session_->Target()) + ".dict";
  if (std::filesystem::is_regular_file(dictionary, error)) {
    args.push_back("-dict=" + dictionary);
  }
  args.push_back(request_.cache_directory);
  args.push_back(seeds);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  RunFuzzEngine(static_cast<int>(args.size()), argv.data(), &OneInput);
  End(kWorkerDone);
}

void Worker::Minimise() {
  std::string input;
  if (!ReadFile(FailingPath(dir_), input)) {
    Broken("cannot read " + FailingPath(dir_));
  }
  const auto deadline =
      std::chrono::steady_clock::now() + request_.minimise_time;
  const std::string best = MinimiseInput(
      std::move(input),
      [&](std::string_view candidate) {
        return Run(candidate) == FuzzSession::Verdict::kFailed;
      },
      [&] { return std::chrono::steady_clock::now() >= deadline; });
  Keep(best);
}

void Worker::Keep(std::string_view input) {
  const std::optional<std::string> text = session_->Render(Bytes(input));
  if (!text) Broken("the failing input no longer decodes");
  const std::string dir = CorpusDirectory(session_->Target());
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) Broken("cannot make " + dir + ": " + error.message());
  const std::string path = dir + "/" + ContentName(*text);
  if (!WriteFile(path, *text)) Broken("cannot write " + path);
  if (!WriteFile(KeptPath(dir_), path + "\n" + *text)) {
    Broken("cannot write " + KeptPath(dir_));
  }
  End(kWorkerDone);
}

}  // namespace

bool BecomeFuzzWorker(const std::string& dir, std::string& error) {
  std::string text;
  if (!ReadFile(RequestPath(dir), text)) {
    error = "cannot read " + RequestPath(dir);
    return false;
  }
  std::optional<FuzzRequest> request = ParseFuzzRequest(text);
  if (!request) {
    error = RequestPath(dir) + " is not a fuzzing request";
    return false;
  }
  std::optional<InputSlot> slot =
      InputSlot::Open(ChildProcess::kExtraDescriptor, error);
  if (!slot) return false;
  SetCrashReportForParent();
  if (!DieWithParent(request->parent)) {
    error = "the fuzzing run has gone";
    return false;
  }
  const std::string target = request->target;
  static Worker the_worker(dir, std::move(*request), std::move(*slot));
  worker = &the_worker;
  SetFuzzDriver(target, worker);
  return true;
}

}  // namespace harness::detail
