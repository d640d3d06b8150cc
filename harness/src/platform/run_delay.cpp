/*
 * Gets a thread's run delay by reading its scheduler statistics into a stack buffer and parsing
 * them as plain text.
 */
#include "run_delay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "take_number.h"

namespace harness::detail {

std::optional<std::chrono::nanoseconds> ParseRunDelay(std::string_view text) {
  std::optional<std::uint64_t> fields[3];
  for (std::optional<std::uint64_t>& field : fields) {
    field = TakeNumber(text);
    if (!field) return std::nullopt;
  }
  constexpr auto kLargest =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A nanoseconds count is signed: 9223372036854775807 still fits, and one more gives nullopt
  // instead of turning negative in the cast.
  if (*fields[1] > kLargest) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(*fields[1]));
}

std::optional<std::chrono::nanoseconds> ThreadRunDelay() {
  // A plain read, without a stream's buffer: this runs around every call and
  // batch of a benchmark.
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Three 64-bit numbers of at most 20 digits, with separators, take 63 bytes.
  char buffer[128];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  if (got <= 0) return std::nullopt;
  return ParseRunDelay(std::string_view(buffer, static_cast<std::size_t>(got)));
}

}  // namespace harness::detail
