#include "bytes/byte_buffer.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace bytes {

namespace {

// Small buffers start at a cache line's worth so that the first few appends
// do not each reallocate.
constexpr std::size_t kMinCapacity = 64;

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::Grow(std::size_t extra) {
  if (extra > SIZE_MAX - size_) throw std::bad_alloc();
  const std::size_t min_capacity = size_ + extra;
  // Doubling keeps appends amortised O(1); realloc keeps the peak near the
  // final size because large blocks are remapped rather than copied.
  std::size_t capacity = capacity_ < kMinCapacity ? kMinCapacity : capacity_;
  while (capacity < min_capacity) {
    capacity = capacity > SIZE_MAX / 2 ? min_capacity : capacity * 2;
  }
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(grown);
  capacity_ = capacity;
}

}  // namespace bytes
