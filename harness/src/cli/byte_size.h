// Amounts of memory on the command line: -test.memlimit.
#ifndef HARNESS_SRC_CLI_BYTE_SIZE_H_
#define HARNESS_SRC_CLI_BYTE_SIZE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

// A decimal count of bytes, optionally followed by K, M or G for 2^10, 2^20
// or 2^30 of them: "4096", "64M", "2G". nullopt for anything else (a sign,
// white space, another suffix) and for amounts beyond 2^64 - 1.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);

// The amount in the largest of those units that holds it exactly: "64M",
// "1536K", "1000".
std::string FormatByteSize(std::uint64_t bytes);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CLI_BYTE_SIZE_H_
