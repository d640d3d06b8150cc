// ByteBuffer: a growable, contiguous, in-memory byte sink.
//
// Storage comes from the C allocator rather than operator new so that growth
// can use realloc: for large blocks glibc moves or extends the mapping in
// place (mremap), so a buffer that grows to a gigabyte never holds its old and
// new storage at once and peaks near its final size.
#ifndef BYTES_BYTE_BUFFER_H_
#define BYTES_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "bytes/byte_sink.h"

namespace bytes {

class ByteBuffer final : public ByteSink {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() override;

  // Appends all of `data` and returns {data.size(), ""}. Throws std::bad_alloc
  // when the storage cannot grow; the contents are then unchanged.
  WriteResult Write(std::span<const std::uint8_t> data) override;

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }

 private:
  void Grow(std::size_t min_capacity);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace bytes

#endif  // BYTES_BYTE_BUFFER_H_
