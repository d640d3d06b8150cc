// One run of a fuzz target's test: its routine gives seeds and the body,
// and f.Fuzz replays the seeds and the corpus files as subtests, or hands
// the body to the driver that -test.fuzz set.
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "context_link.h"
#include "corpus_dir.h"
#include "fuzz_bytes.h"
#include "fuzz_session.h"
#include "fuzz_target.h"
#include "fuzz_value.h"
#include "harness/fuzz.h"
#include "run_state.h"

namespace harness::detail {

// The state of one run, shared by RunFuzzTarget and the FuzzContext that the routine gets. `seeds`
// grows in the order of the f.Add calls until f.Fuzz sets `fuzzed`, which then rules out further
// seeds and a second body.
class FuzzRun {
 public:
  FuzzRun(TestContext& t, const FuzzTarget& target) : t(t), target(target) {}

  TestContext& t;
  const FuzzTarget& target;
  std::vector<FuzzValues> seeds;
  bool fuzzed = false;
};

namespace {

// The driver is borrowed, so it must outlive the f.Fuzz call that uses it; the name is a copy.
struct DriverSlot {
  std::string target;
  FuzzDriver* driver = nullptr;
};

DriverSlot& Driver() {
  static DriverSlot slot;
  return slot;
}

// The paths that log entries name as their place, which must outlive the
// entries; a set, whose elements never move, and which keeps each path once
// however often its file is replayed.
const char* KeptPath(const std::string& path) {
  // The set is shared by the whole process, so insertion takes a lock. The pointer returned needs
  // none, as no path is ever erased.
  static std::mutex mutex;
  static std::set<std::string> paths;
  std::lock_guard lock(mutex);
  return paths.insert(path).first->c_str();
}

constexpr std::string_view kInputName = "input";

// Replay and StartingInputs both name seeds here, so a seed has one name in either mode; the third
// one added is "seed#2".
std::string SeedName(std::size_t index) {
  return "seed#" + std::to_string(index);
}

// This form of std::equal compares the lengths too, so a missing or extra argument is a mismatch
// and neither range is read past its end.
bool SameKinds(const FuzzValues& values, std::span<const FuzzKind> kinds) {
  return std::equal(
      values.begin(), values.end(), kinds.begin(), kinds.end(),
      [](const FuzzValue& value, FuzzKind kind) { return value.kind == kind; });
}

// The arguments are views into `values`, which must stay alive and unchanged during the call. The
// kinds must already match the body's: Replay checks them, and RunOnce decodes by them.
void CallBody(TestContext& t, const FuzzBody& body, const FuzzValues& values) {
  std::vector<FuzzArgument> arguments;
  arguments.reserve(values.size());
  for (const FuzzValue& value : values) arguments.push_back(value.View());
  body.Call(t, arguments.data());
}

// Gives, for example, "seed#0 holds (string, int32), but the body takes (string)".
std::string Mismatch(std::string_view what, const FuzzValues& values,
                     const FuzzBody& body) {
  const std::vector<FuzzKind> kinds = KindsOf(values);
  return std::string(what) + " holds " + DescribeKinds(kinds) +
         ", but the body takes " + DescribeKinds(body.Kinds());
}

// Checks each seed and file inside its own subtest, so that a bad one fails under its own name.
// The call to the body after a failed check relies on Fatal not returning.
void Replay(FuzzRun& run, const FuzzBody& body) {
  const FuzzTarget& target = run.target;
  for (std::size_t i = 0; i < run.seeds.size(); ++i) {
    const FuzzValues& seed = run.seeds[i];
    run.t.Run(SeedName(i), [&](TestContext& st) {
      if (!SameKinds(seed, body.Kinds())) {
        st.Fatal(Located(Mismatch(SeedName(i), seed, body), target.file,
                         target.line));
      }
      CallBody(st, body, seed);
    });
  }
  const std::string directory = CorpusDirectory(target);
  const CorpusListing listing = ListCorpus(directory);
  // Reported on the target itself, as no subtest stands for the directory; files that were listed
  // still run.
  if (!listing.error.empty()) {
    run.t.Error(Located(listing.error, target.file, target.line));
  }
  for (const CorpusFile& file : listing.files) {
    run.t.Run(file.name, [&](TestContext& st) {
      const CorpusParse parsed = ReadCorpusFile(file.path);
      const char* place = KeptPath(file.path);
      if (!parsed.error.empty()) {
        st.Fatal(Located("cannot decode the corpus file: " + parsed.error,
                         place, parsed.line));
      }
      if (!SameKinds(parsed.values, body.Kinds())) {
        st.Fatal(Located(Mismatch("the corpus file", parsed.values, body),
                         place, 1));
      }
      CallBody(st, body, parsed.values);
    });
  }
}

}  // namespace

void RunFuzzTarget(TestContext& t, FuzzFunction routine) {
  const FuzzTarget* target = FindFuzzTarget(routine);
  // The dereference below relies on Fatal not returning.
  if (target == nullptr) {
    t.Fatal(Located("this fuzz target was never recorded by HARNESS_FUZZ",
                    nullptr, 0));
  }
  FuzzRun run(t, *target);
  FuzzContext f(run);
  routine(f);
  // Without this a routine that forgets f.Fuzz would pass having tested nothing.
  if (!run.fuzzed) {
    t.Error(Located(std::string(target->name) +
                        " returned without calling f.Fuzz, so nothing ran",
                    target->file, target->line));
  }
}

void SetFuzzDriver(std::string_view target, FuzzDriver* driver) {
  // Replaces name and driver together, so one target at most is driven and the others replay.
  Driver() = {std::string(target), driver};
}

std::vector<FuzzStartingInput> FuzzSession::StartingInputs() const {
  std::vector<FuzzStartingInput> inputs;
  for (std::size_t i = 0; i < seeds_.size(); ++i) {
    // Names keep the seed's original index: if seed#0 does not fit the body, the list starts at
    // "seed#1".
    if (SameKinds(seeds_[i], Kinds())) {
      inputs.push_back({SeedName(i), EncodeFuzzBytes(seeds_[i])});
    }
  }
  for (const CorpusFile& file : ListCorpus(CorpusDirectory(target_)).files) {
    const CorpusParse parsed = ReadCorpusFile(file.path);
    if (parsed.error.empty() && SameKinds(parsed.values, Kinds())) {
      inputs.push_back({file.name, EncodeFuzzBytes(parsed.values)});
    }
  }
  return inputs;
}

FuzzSession::Verdict FuzzSession::RunOnce(std::span<const std::uint8_t> bytes) {
  const std::optional<FuzzValues> values = DecodeFuzzBytes(Kinds(), bytes);
  if (!values) return Verdict::kRejected;
  bool skipped = false;
  const bool passed = t_.Run(kInputName, [&](TestContext& st) {
    // A destructor notes the skip because it runs however the body is left, by an exception too,
    // where a statement after CallBody would be missed.
    struct NoteSkip {
      TestContext& st;
      bool& skipped;
      ~NoteSkip() { skipped = st.Skipped(); }
    } note{st, skipped};
    CallBody(st, body_, *values);
  });
  // Each input is reported under the same name, and the target's test does
  // not keep one name per input for the whole fuzzing run.
  if (const ContextLink::Call call(t_.Link()); call) {
    call->ReleaseChildName(kInputName);
  }
  // Failure is tested first, so an input that both failed and skipped counts as failed.
  if (!passed) return Verdict::kFailed;
  return skipped ? Verdict::kSkipped : Verdict::kPassed;
}

// Decodes just as RunOnce does, so the text holds the values that the body gets for the same
// bytes.
std::optional<std::string> FuzzSession::Render(
    std::span<const std::uint8_t> bytes) const {
  const std::optional<FuzzValues> values = DecodeFuzzBytes(Kinds(), bytes);
  if (!values) return std::nullopt;
  return RenderCorpus(*values);
}

}  // namespace harness::detail

namespace harness {

void FuzzContext::AddSeed(const detail::FuzzArgument* arguments,
                          std::size_t count) {
  if (run_.fuzzed) {
    run_.t.Error(detail::Located(
        "f.Add after f.Fuzz: the seed comes too late to run; add seeds "
        "first",
        run_.target.file, run_.target.line));
    return;
  }
  // The arguments only point at the caller's data, so the seed takes copies that last until
  // f.Fuzz.
  detail::FuzzValues seed;
  seed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    seed.push_back(detail::ValueOf(arguments[i]));
  }
  run_.seeds.push_back(std::move(seed));
}

void FuzzContext::RunBody(const detail::FuzzBody& body) {
  if (run_.fuzzed) {
    run_.t.Error(
        detail::Located("f.Fuzz is called a second time; a target has one body",
                        run_.target.file, run_.target.line));
    return;
  }
  // Set before the body runs, so that an f.Add or f.Fuzz made from inside the body is caught as
  // well.
  run_.fuzzed = true;
  const detail::DriverSlot& slot = detail::Driver();
  if (slot.driver != nullptr && slot.target == run_.target.name) {
    // The session holds references and lives on this stack frame, so a driver must not keep it
    // after Drive returns.
    detail::FuzzSession session(run_.t, run_.target, body, run_.seeds);
    slot.driver->Drive(run_.t, session);
    return;
  }
  detail::Replay(run_, body);
}

}  // namespace harness
