// What a fuzzing engine gets of a target while the target's f.Fuzz runs:
// the body, to run on one input at a time, and the inputs to start from.
//
// The body lives only as long as the routine's call to f.Fuzz, so an engine
// does not fetch it: it asks to be called from there. SetFuzzDriver names
// the target; when the test of that target runs (as any test does, under the
// ordinary runner), its f.Fuzz hands the driver a FuzzSession instead of
// replaying the seeds and corpus, and returns when the driver does.
#ifndef HARNESS_SRC_FUZZ_FUZZ_SESSION_H_
#define HARNESS_SRC_FUZZ_FUZZ_SESSION_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "fuzz_value.h"
#include "harness/fuzz.h"

namespace harness::detail {

// A starting input: a seed ("seed#0") or a corpus file (its file name), as
// the engine's bytes.
struct FuzzStartingInput {
  std::string name;
  std::string bytes;
};

class FuzzSession {
 public:
  // Made by f.Fuzz; `seeds` are the routine's, `t` the target's context.
  FuzzSession(TestContext& t, const FuzzTarget& target, const FuzzBody& body,
              const std::vector<FuzzValues>& seeds)
      : t_(t), target_(target), body_(body), seeds_(seeds) {}
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  const FuzzTarget& Target() const { return target_; }
  // The kinds of the body's arguments, in order.
  std::span<const FuzzKind> Kinds() const { return body_.Kinds(); }

  // The seeds, then the corpus directory's files in byte order of their
  // names, each encoded (fuzz_bytes.h). Those that an ordinary run fails
  // (kinds that differ from the body's, a file that cannot be read or
  // decoded) are left out.
  std::vector<FuzzStartingInput> StartingInputs() const;

  enum class Verdict {
    kRejected,  // too short to decode; the body did not run
    kPassed,
    kSkipped,
    kFailed,  // Error, Fatal, a failed check or an escaped exception
  };

  // Decodes `bytes` and runs the body on them once, as a subtest of the
  // target's test named "input", with a fresh TestContext: the subtest is
  // reported as any is (a failing one with its log). On the thread that
  // Drive was called on.
  Verdict RunOnce(std::span<const std::uint8_t> bytes);

  // The corpus file (corpus_text.h) that `bytes` decode to; none when they
  // are too short.
  std::optional<std::string> Render(std::span<const std::uint8_t> bytes) const;

 private:
  TestContext& t_;
  const FuzzTarget& target_;
  const FuzzBody& body_;
  const std::vector<FuzzValues>& seeds_;
};

// An engine that takes over a target's f.Fuzz.
class FuzzDriver {
 public:
  // Runs the fuzzing on `session`, on the thread of the target's routine,
  // whose context is `t`; the test of the target ends as `t` says once this
  // returns.
  virtual void Drive(TestContext& t, FuzzSession& session) = 0;

 protected:
  ~FuzzDriver() = default;
};

// From now on, the f.Fuzz of the target named `target` calls `driver`;
// a null driver goes back to replaying. Call it before the tests run.
void SetFuzzDriver(std::string_view target, FuzzDriver* driver);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_SESSION_H_
