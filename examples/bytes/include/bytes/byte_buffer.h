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
#include <cstring>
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
  // Defined here so that callers who know the concrete type can inline it:
  // that is the difference the dispatch-cost benchmarks measure.
  WriteResult Write(std::span<const std::uint8_t> data) override {
    const std::size_t n = data.size();
    if (n > capacity_ - size_) Grow(n);
    if (n != 0) std::memcpy(data_ + size_, data.data(), n);
    size_ += n;
    return {static_cast<std::int64_t>(n), {}};
  }

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }

 private:
  // Makes room for `extra` more bytes, or throws std::bad_alloc.
  void Grow(std::size_t extra);

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace bytes

#endif  // BYTES_BYTE_BUFFER_H_
