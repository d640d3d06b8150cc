// The four single-byte write routines that dispatch-cost.test times.
//
// Each does the same work, one Write of a one-byte sequence, and they differ
// only in how the call reaches the writer: through the ByteSink interface (a
// virtual call the compiler cannot see through) or through a template
// parameter naming the concrete writer type (a direct call it can inline),
// each in a form that may be inlined into the caller and in one that never
// is. The result of the write is ignored.
#ifndef EXAMPLES_DISPATCH_COST_WRITE_ROUTINES_H_
#define EXAMPLES_DISPATCH_COST_WRITE_ROUTINES_H_

#include <array>
#include <cstdint>

#include "bytes/byte_sink.h"

namespace dispatch_cost {

inline void WriteSingleWithInterface(bytes::ByteSink& w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w.Write(bytes);
}

[[gnu::noinline]] inline void WriteSingleWithInterfaceNoInline(
    bytes::ByteSink& w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w.Write(bytes);
}

template <bytes::ByteWriter T>
inline void WriteSingleWithGeneric(T w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w->Write(bytes);
}

template <bytes::ByteWriter T>
[[gnu::noinline]] inline void WriteSingleWithGenericNoInline(
    T w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w->Write(bytes);
}

}  // namespace dispatch_cost

#endif  // EXAMPLES_DISPATCH_COST_WRITE_ROUTINES_H_
