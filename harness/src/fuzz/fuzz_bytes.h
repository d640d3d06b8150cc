// The flat bytes of a fuzz target's input, as the fuzzing engine mutates
// them, and the arguments they stand for.
//
// The arguments are laid out in the body's order. A number takes its size
// in little-endian order (a bool one byte, whose lowest bit is the value; a
// float or double the bits of its IEEE value). A byte string takes the rest
// of the input when it is the last argument; otherwise a 4-byte
// little-endian length comes first, then that many bytes, or fewer when the
// input is too short to hold them and the arguments after it: the length
// is cut to what leaves room for those. Bytes after the last argument are
// not read.
//
// So every input of at least MinimumFuzzBytes bytes decodes, and shorter
// ones are rejected, never misread; encoding any arguments and decoding the
// bytes gives them back. The layout is stable: a cached input keeps its
// meaning from one build to the next, as long as the body's argument kinds
// stay the same.
#ifndef HARNESS_SRC_FUZZ_FUZZ_BYTES_H_
#define HARNESS_SRC_FUZZ_FUZZ_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz_value.h"

namespace harness::detail {

// The bytes that decode to `values`.
std::string EncodeFuzzBytes(std::span<const FuzzValue> values);

// The fewest bytes that decode to arguments of `kinds`.
std::size_t MinimumFuzzBytes(std::span<const FuzzKind> kinds);

// The arguments of `kinds` that `bytes` stands for; none when it is shorter
// than MinimumFuzzBytes(kinds).
std::optional<FuzzValues> DecodeFuzzBytes(std::span<const FuzzKind> kinds,
                                          std::span<const std::uint8_t> bytes);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_BYTES_H_
