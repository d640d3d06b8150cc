#include "fuzz_engine.h"

// The engine's entry point, left undefined unless the executable links the
// engine: the library is built once for every suite, fuzzed or not.
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const std::uint8_t*,
                                                   std::size_t))
    __attribute__((weak));

namespace harness::detail {

bool FuzzEngineLinked() { return &LLVMFuzzerRunDriver != nullptr; }

int RunFuzzEngine(int argc, char** argv,
                  int (*callback)(const std::uint8_t*, std::size_t)) {
  return LLVMFuzzerRunDriver(&argc, &argv, callback);
}

}  // namespace harness::detail
