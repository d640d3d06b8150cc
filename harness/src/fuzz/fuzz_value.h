// The arguments of a fuzz target's body as the library keeps them: each a
// kind and the bytes it owns, the characters of a byte string or the object
// representation of a number (harness/fuzz.h's FuzzArgument, owned). Seeds,
// corpus files and the engine's inputs all become lists of these before the
// body sees them.
#ifndef HARNESS_SRC_FUZZ_FUZZ_VALUE_H_
#define HARNESS_SRC_FUZZ_FUZZ_VALUE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz.h"

namespace harness::detail {

struct FuzzValue {
  FuzzKind kind = FuzzKind::kString;
  std::string bytes;

  FuzzArgument View() const { return {kind, bytes.data(), bytes.size()}; }
  friend bool operator==(const FuzzValue&, const FuzzValue&) = default;
};

using FuzzValues = std::vector<FuzzValue>;

// The value `argument` shows, copied.
FuzzValue ValueOf(const FuzzArgument& argument);

// The number `value` of a fixed-size kind (every kind but kString and
// kBytes), as the library keeps it.
template <typename T>
FuzzValue NumberValue(T value) {
  return ValueOf(SeedArgument(value));
}

// The name a corpus file gives `kind`: "string", "bytes", "bool", "char",
// "int8" ... "int64", "uint8" ... "uint64", "float", "double".
std::string_view KindName(FuzzKind kind);

// The kind named `name` as KindName spells it; none for any other text.
std::optional<FuzzKind> KindNamed(std::string_view name);

// The size of a value of `kind`, or 0 for the byte strings, whose size
// varies.
std::size_t FixedSize(FuzzKind kind);

std::vector<FuzzKind> KindsOf(std::span<const FuzzValue> values);

// "(string, int32)": the kinds' names for a message.
std::string DescribeKinds(std::span<const FuzzKind> kinds);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_FUZZ_VALUE_H_
