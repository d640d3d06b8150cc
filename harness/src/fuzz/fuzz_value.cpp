/*
 * Copies arguments into owned values and answers questions about kinds from a single table, so
 * that names and sizes cannot drift apart between functions.
 */
#include "fuzz_value.h"

#include <array>
#include <utility>

namespace harness::detail {

namespace {

struct KindEntry {
  FuzzKind kind;
  std::string_view name;
  std::size_t size;
};

// EntryOf indexes this by the enumerator's value, so the rows must stay in FuzzKind's order; a new
// kind needs a row at its place and a larger array size. Size 0 marks a kind of varying length.
constexpr std::array<KindEntry, 14> kKinds = {{
    {FuzzKind::kString, "string", 0},
    {FuzzKind::kBytes, "bytes", 0},
    {FuzzKind::kBool, "bool", 1},
    {FuzzKind::kChar, "char", 1},
    {FuzzKind::kInt8, "int8", 1},
    {FuzzKind::kInt16, "int16", 2},
    {FuzzKind::kInt32, "int32", 4},
    {FuzzKind::kInt64, "int64", 8},
    {FuzzKind::kUint8, "uint8", 1},
    {FuzzKind::kUint16, "uint16", 2},
    {FuzzKind::kUint32, "uint32", 4},
    {FuzzKind::kUint64, "uint64", 8},
    {FuzzKind::kFloat, "float", 4},
    {FuzzKind::kDouble, "double", 8},
}};

const KindEntry& EntryOf(FuzzKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace

FuzzValue ValueOf(const FuzzArgument& argument) {
  FuzzValue value{argument.kind, {}};
  // Given the length, assign copies zero bytes too, which numbers often contain.
  value.bytes.assign(static_cast<const char*>(argument.data), argument.size);
  return value;
}

std::string_view KindName(FuzzKind kind) { return EntryOf(kind).name; }

// Searches by exact spelling, so "Int8" finds nothing.
std::optional<FuzzKind> KindNamed(std::string_view name) {
  for (const KindEntry& entry : kKinds) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

std::size_t FixedSize(FuzzKind kind) { return EntryOf(kind).size; }

std::vector<FuzzKind> KindsOf(std::span<const FuzzValue> values) {
  std::vector<FuzzKind> kinds;
  kinds.reserve(values.size());
  for (const FuzzValue& value : values) kinds.push_back(value.kind);
  return kinds;
}

// An empty list gives "()".
std::string DescribeKinds(std::span<const FuzzKind> kinds) {
  std::string text = "(";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += ", ";
    text += KindName(kinds[i]);
  }
  text += ")";
  return text;
}

}  // namespace harness::detail
