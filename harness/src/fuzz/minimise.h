// Shrinking a failing input: the engine's bytes, made as short as they can
// be while the body still fails on them, so that the input kept in the
// corpus shows the fault and little else.
#ifndef HARNESS_SRC_FUZZ_MINIMISE_H_
#define HARNESS_SRC_FUZZ_MINIMISE_H_

#include <functional>
#include <string>
#include <string_view>

namespace harness::detail {

// Removes spans of `input`, from halves down to single bytes, wherever
// `fails` still holds without them, and repeats until no single removal
// keeps it failing or `stop` says to stop; returns the shortest input seen
// failing (`input` itself when nothing could go). `input` is taken to fail.
// `accepted` is told each shorter failing input as it is found, for a
// caller that keeps the best one so far where a crash cannot lose it.
std::string MinimiseInput(
    std::string input, const std::function<bool(std::string_view)>& fails,
    const std::function<bool()>& stop,
    const std::function<void(std::string_view)>& accepted = {});

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_MINIMISE_H_
