// What a fuzzing run shows while it runs: the engine's status lines read,
// and one line of progress about once a second.
//
// The engine writes a status line when it finds something and at each
// power of two of its runs, so its own lines come in bursts and then fall
// silent; the progress line instead reads the inputs run from the input
// slot, and the corpus and coverage from the last status line, so that it
// is current each time without flooding a log.
#ifndef HARNESS_SRC_FUZZ_FUZZ_PROGRESS_H_
#define HARNESS_SRC_FUZZ_FUZZ_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

// What a status line says, such as
//   #4096	pulse  cov: 45 ft: 61 corp: 12/204b lim: 43 exec/s: 2048 rss:
//   31Mb
struct EngineStatus {
  std::uint64_t coverage = 0;  // edges covered ("cov:")
  std::uint64_t corpus = 0;    // inputs in the corpus ("corp:")
};

// The status in `line`, one line without its line feed; nullopt when it is
// not a status line.
std::optional<EngineStatus> ParseEngineStatus(std::string_view line);

// "fuzz: elapsed: 3s, inputs: 12345 (4115/s), corpus: 12, coverage: 45"
// with a line feed; the rate over the whole of `elapsed`.
std::string FormatProgress(std::chrono::nanoseconds elapsed,
                           std::uint64_t inputs, const EngineStatus& status);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_PROGRESS_H_
