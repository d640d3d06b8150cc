// A byte sink is anything that accepts bytes: a buffer, a file, a socket.
//
// The interface is deliberately minimal, one virtual call per batch of bytes,
// so that the cost of reaching a sink through it is the cost of one indirect
// call and nothing else.
#ifndef BYTES_BYTE_SINK_H_
#define BYTES_BYTE_SINK_H_

#include <concepts>
#include <cstdint>
#include <span>
#include <string>

namespace bytes {

// What a Write reports: how many bytes the sink accepted, and why it accepted
// fewer than it was offered. An empty `error` means success.
struct WriteResult {
  std::int64_t count = 0;
  std::string error;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Hands `data` to the sink. The sink does not keep the span after the call
  // returns. A sink that accepts fewer than data.size() bytes says why in
  // `error`.
  virtual WriteResult Write(std::span<const std::uint8_t> data) = 0;
};

// The writer types that generic code takes by value: handles (pointers, smart
// pointers) through which Write with ByteSink's signature can be called.
// Passing the handle rather than the object is what lets a generic routine
// reach the concrete type's Write without a virtual call.
template <typename T>
concept ByteWriter = requires(T w, std::span<const std::uint8_t> data) {
  { w->Write(data) } -> std::same_as<WriteResult>;
};

}  // namespace bytes

#endif  // BYTES_BYTE_SINK_H_
