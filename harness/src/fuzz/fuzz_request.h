// What a fuzzing run asks of each process it starts: the file that the
// parent writes into the run's work directory and its worker reads.
//
// A worker either fuzzes the target, starting from its seeds and corpus
// files and the inputs cached from earlier runs, or shrinks an input known
// to fail and keeps the result in the target's corpus directory.
#ifndef HARNESS_SRC_FUZZ_FUZZ_REQUEST_H_
#define HARNESS_SRC_FUZZ_FUZZ_REQUEST_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace harness::detail {

struct FuzzRequest {
  enum class Mode { kFuzz, kMinimise };
  Mode mode = Mode::kFuzz;
  std::string target = {};  // the fuzz target's name
  pid_t parent = 0;         // the worker dies with it
  // kFuzz: where the engine keeps the interesting inputs, and the inputs
  // run at most (0: no bound).
  std::string cache_directory = {};
  std::uint64_t max_inputs = 0;
  // kMinimise: how long it may shrink before it keeps what it has.
  std::chrono::nanoseconds minimise_time{0};
};

// The request file's text: "key value" lines, the values as they are
// (a path may hold spaces; none may hold a line feed).
std::string FormatFuzzRequest(const FuzzRequest& request);
// The request `text` holds, or nullopt when it is not one.
std::optional<FuzzRequest> ParseFuzzRequest(std::string_view text);

// The files of the work directory `dir`.
std::string RequestPath(const std::string& dir);    // the request
std::string SeedsPath(const std::string& dir);      // starting inputs, bytes
std::string ArtifactsPath(const std::string& dir);  // the engine's own files
std::string FailingPath(const std::string& dir);    // the input to shrink
std::string KeptPath(const std::string& dir);       // corpus file written, then
                                                    // its text

// Status of a worker whose body failed on the input in its slot.
inline constexpr int kInputFailedStatus = 86;

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_REQUEST_H_
