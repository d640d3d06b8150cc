// Links orvane::bytes and harness::print: writes three bytes to a buffer and
// prints how many it holds.
#include <array>
#include <cstdint>

#include "bytes/byte_buffer.h"
#include "harness/print.h"

int main() {
  bytes::ByteBuffer buffer;
  const std::array<std::uint8_t, 3> data{1, 2, 3};
  (void)buffer.Write(data);
  harness::PrintLine("bytes:", buffer.Size());
}
