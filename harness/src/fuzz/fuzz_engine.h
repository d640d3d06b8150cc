// libFuzzer's engine, when the executable was linked with it
// (harness_add_suite's FUZZ option under clang).
#ifndef HARNESS_SRC_FUZZ_FUZZ_ENGINE_H_
#define HARNESS_SRC_FUZZ_FUZZ_ENGINE_H_

#include <cstddef>
#include <cstdint>

namespace harness::detail {

// Whether the engine is linked in, so that -test.fuzz can run.
bool FuzzEngineLinked();

// Runs the engine with the command line `argc`/`argv` on `callback`, which
// it calls with each input; returns only when the engine ends of itself.
// Only when FuzzEngineLinked().
int RunFuzzEngine(int argc, char** argv,
                  int (*callback)(const std::uint8_t*, std::size_t));

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_ENGINE_H_
