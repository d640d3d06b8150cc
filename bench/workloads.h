// Loop bodies with nothing but the work in them, for comparing the precision
// of our figures with the reference library's.
//
// The dispatch-cost benchmarks grow a buffer and free it when the call
// returns, and the two harnesses disagree on whether that falls inside the
// timed span. These bodies have no set-up or teardown at all, so every
// difference between the two figures is the harnesses' own. Each is compiled
// into both programs and called from each harness's loop.
#ifndef BENCH_WORKLOADS_H_
#define BENCH_WORKLOADS_H_

#include <array>
#include <cstdint>

#include "bytes/byte_sink.h"
#include "harness/keep.h"

namespace workloads {

// One step of a chain of dependent multiply-adds: each step needs the last
// one's result, so a step costs the latency of a 64-bit multiply plus an add
// (3 + 1 cycles on current x86 cores) whatever else the loop does.
inline std::uint64_t MulAdd(std::uint64_t x) {
  return x * 6364136223846793005u + 1442695040888963407u;
}

// A sink that counts the bytes it is handed and keeps none, so that a virtual
// call into it costs the same on the first and the billionth call. Defined in
// a source of its own: the caller sees only a ByteSink and must make the
// indirect call.
bytes::ByteSink& CountingSink();

inline void WriteOneByte(bytes::ByteSink& sink) {
  const std::array<std::uint8_t, 1> byte{42};
  (void)sink.Write(byte);
}

// One allocation and its release. The pointer is seen as read, so the pair
// cannot be elided.
inline void NewDelete(std::int64_t i) {
  auto* p = new std::int64_t(i);
  harness::Keep(p);
  delete p;
}

}  // namespace workloads

#endif  // BENCH_WORKLOADS_H_
