// A fuzz target driven by a driver of this file instead of an engine: what
// a FuzzSession gives the engine (fuzz_session.h), shown in the log.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_session.h"
#include "harness/fuzz.h"
#include "harness/harness.h"

namespace {

// Views the text's own storage without copying, so the span is valid only while that storage
// lives. The length comes from the view, which keeps embedded zero bytes.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const char* VerdictName(harness::detail::FuzzSession::Verdict verdict) {
  using Verdict = harness::detail::FuzzSession::Verdict;
  switch (verdict) {
    case Verdict::kRejected:
      return "rejected";
    case Verdict::kPassed:
      return "passed";
    case Verdict::kSkipped:
      return "skipped";
    case Verdict::kFailed:
      return "failed";
  }
  // Reached only for a value outside the four enumerators above.
  return "?";
}

class Probe final : public harness::detail::FuzzDriver {
 public:
  void Drive(harness::TestContext& t,
             harness::detail::FuzzSession& session) override {
    t.Log("driving", session.Target().name, "of", session.Kinds().size(),
          "arguments");
    for (const auto& input : session.StartingInputs()) {
      t.Log("starting input", input.name, "of", input.bytes.size(), "bytes");
    }
    // (string, uint8): a length, its bytes, then one byte.
    for (std::string_view bytes :
         {std::string_view("\x02\x00\x00", 3),
          std::string_view("\x02\x00\x00\x00ok\x01", 7),
          std::string_view("\x04\x00\x00\x00skip\x01", 9),
          std::string_view("\x04\x00\x00\x00"
                           "fail\x07",
                           9),
          std::string_view("\x02\x00\x00\x00ok\x02", 7)}) {
      // The first input has three bytes, one short of the four-byte length. In the third, 4 is the
      // length, "skip" the word and 1 the count, which takes FuzzDriven's body to its Skip call.
      t.Log("verdict", VerdictName(session.RunOnce(Bytes(bytes))));
    }
    // The literal is split because a hex escape takes every hex digit after it: unsplit, \x00
    // would swallow the "fa" of "fail". The explicit 9 (4 + 4 + 1) keeps the zeros, where a plain
    // char pointer would stop at the first.
    const auto text =
        session.Render(Bytes(std::string_view("\x04\x00\x00\x00"
                                              "fail\x07",
                                              9)));
    t.Log("rendered:\n" + text.value_or("none"));
    t.Log("too short:", session.Render(Bytes("")).value_or("none"));
  }
};

// Has static storage because its address is handed over in one case and used in a later one.
Probe probe;

}  // namespace

// First in the file, so first in the run.
HARNESS_TEST_CASE(TestDriveFuzzDriven) {
  // The string must match the name of the case below.
  harness::detail::SetFuzzDriver("FuzzDriven", &probe);
  t.Log("FuzzDriven is driven from now on");
}

HARNESS_FUZZ_CASE(FuzzDriven) {
  f.Add(std::string("seed"), std::uint8_t{1});
  // One argument where the body takes two.
  f.Add(std::string("wrong kinds"));
  f.Fuzz(
      [](harness::TestContext& t, std::string_view word, std::uint8_t count) {
        if (word == "skip") t.Skip("skipped", count);
        if (word == "fail") t.Error("failed on", count);
      });
}

HARNESS_FUZZ_CASE(FuzzReplayed) {
  f.Add(true);
  f.Fuzz([](harness::TestContext& t, bool flag) { t.Log("replayed", flag); });
}
