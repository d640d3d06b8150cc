/*
 * Packs fuzz arguments into one flat byte string and unpacks them again by a list of kinds.
 * Numbers are little-endian on any host. A byte string has a 4-byte length before it unless it is
 * the last argument, in which case it runs to the end. The kinds are not stored, so both sides
 * must use the same list in the same order.
 */
#include "fuzz_bytes.h"

#include <algorithm>
#include <bit>

namespace harness::detail {

namespace {

constexpr std::size_t kLengthSize = 4;

bool IsByteString(FuzzKind kind) {
  return kind == FuzzKind::kString || kind == FuzzKind::kBytes;
}

// What the argument at `index` of `kinds` takes at the least.
std::size_t LeastSize(std::span<const FuzzKind> kinds, std::size_t index) {
  if (!IsByteString(kinds[index])) return FixedSize(kinds[index]);
  return index + 1 == kinds.size() ? 0 : kLengthSize;
}

// `bytes` in little-endian order from the host's, or back.
std::string LittleEndian(std::string bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    std::reverse(bytes.begin(), bytes.end());
  }
  return bytes;
}

}  // namespace

std::string EncodeFuzzBytes(std::span<const FuzzValue> values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const FuzzValue& value = values[i];
    if (!IsByteString(value.kind)) {
      out += LittleEndian(value.bytes);
      continue;
    }
    if (i + 1 < values.size()) {
      const auto length = static_cast<std::uint32_t>(value.bytes.size());
      for (std::size_t shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((length >> shift) & 0xff));
      }
    }
    out += value.bytes;
  }
  return out;
}

std::size_t MinimumFuzzBytes(std::span<const FuzzKind> kinds) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) size += LeastSize(kinds, i);
  return size;
}

std::optional<FuzzValues> DecodeFuzzBytes(std::span<const FuzzKind> kinds,
                                          std::span<const std::uint8_t> bytes) {
  // The least size of the arguments still to come; each step takes off its own share first, so a
  // byte string knows how much to leave for the rest.
  std::size_t rest_least = MinimumFuzzBytes(kinds);
  if (bytes.size() < rest_least) return std::nullopt;
  FuzzValues values;
  values.reserve(kinds.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const FuzzKind kind = kinds[i];
    rest_least -= LeastSize(kinds, i);
    FuzzValue value{kind, {}};
    if (!IsByteString(kind)) {
      const std::size_t size = FixedSize(kind);
      value.bytes = LittleEndian(
          std::string(reinterpret_cast<const char*>(bytes.data() + at), size));
      // Any input byte becomes 0 or 1, so 0xfe reads as false.
      if (kind == FuzzKind::kBool) value.bytes[0] &= 1;
      at += size;
    } else {
      std::size_t length = bytes.size() - at - rest_least;
      if (i + 1 < kinds.size()) {
        std::uint32_t given = 0;
        for (std::size_t k = 0; k < kLengthSize; ++k) {
          given |= static_cast<std::uint32_t>(bytes[at + k]) << (8 * k);
        }
        at += kLengthSize;
        // A length that is too large is cut, not refused. For a string then an int32 in 12 bytes,
        // 12 - 0 - 4 = 8 remain, less 4 for the length; a given 100 becomes 4, and the int32 still
        // has its 4 bytes.
        length = std::min<std::size_t>(given, length - kLengthSize);
      }
      value.bytes.assign(reinterpret_cast<const char*>(bytes.data() + at),
                         length);
      at += length;
    }
    values.push_back(std::move(value));
  }
  // Bytes left over after a last argument of fixed size are ignored.
  return values;
}

}  // namespace harness::detail
