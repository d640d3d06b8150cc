#include "prepared_text.h"

#include <sys/mman.h>

#include <cstring>

namespace harness::detail {

namespace {

constexpr std::size_t kFirstCapacity = 256;
// Where a text moves to a mapped block, and that block's size: address
// space only, of which the kernel backs what is written.
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
constexpr std::size_t kMappedCapacity = std::size_t{1} << 34;

}  // namespace

PreparedText::Block::~Block() {
  if (mapped) {
    munmap(bytes, capacity);
  } else {
    delete[] bytes;
  }
}

std::unique_ptr<PreparedText::Block> PreparedText::Grown(std::size_t capacity,
                                                         std::size_t size) {
  if (capacity < kMappedCapacity && size <= kMappedCapacity &&
      capacity * 2 > kMapFrom) {
    void* const mapping =
        mmap(nullptr, kMappedCapacity, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping != MAP_FAILED) {
      return std::make_unique<Block>(kMappedCapacity,
                                     static_cast<char*>(mapping), true);
    }
  }
  // Where the address space is not to be had, the text keeps doubling.
  std::size_t grown = capacity * 2;
  while (grown < size) grown *= 2;
  return std::make_unique<Block>(grown, new char[grown], false);
}

// The first block waits for the first text: most routines log nothing.
PreparedText::PreparedText() : current_(nullptr) {}

PreparedText::~PreparedText() = default;

void PreparedText::Append(std::string_view text) {
  Block* block = current_.load(std::memory_order_relaxed);
  if (block == nullptr) {
    if (text.empty()) return;
    blocks_.push_back(std::make_unique<Block>(kFirstCapacity,
                                              new char[kFirstCapacity], false));
    block = blocks_.back().get();
    current_.store(block, std::memory_order_release);
  }
  const std::size_t size = block->size.load(std::memory_order_relaxed);
  if (size + text.size() > block->capacity) {
    std::unique_ptr<Block> grown = Grown(block->capacity, size + text.size());
    std::memcpy(grown->bytes, block->bytes, size);
    grown->size.store(size, std::memory_order_relaxed);
    block = grown.get();
    blocks_.push_back(std::move(grown));
    current_.store(block, std::memory_order_release);
  }
  std::memcpy(block->bytes + size, text.data(), text.size());
  block->size.store(size + text.size(), std::memory_order_release);
}

void PreparedText::Set(std::string_view text) {
  Clear();
  Append(text);
}

void PreparedText::Clear() {
  Block* block = current_.load(std::memory_order_relaxed);
  if (block == nullptr) return;
  block->size.store(0, std::memory_order_release);
  if (block->mapped) {
    // Its pages would stay the process's: the text starts small again.
    blocks_.push_back(std::make_unique<Block>(kFirstCapacity,
                                              new char[kFirstCapacity], false));
    current_.store(blocks_.back().get(), std::memory_order_release);
  }
  if (blocks_.size() > 1) {
    std::unique_ptr<Block> kept = std::move(blocks_.back());
    blocks_.clear();
    blocks_.push_back(std::move(kept));
  }
}

std::string_view PreparedText::View() const {
  const Block* block = current_.load(std::memory_order_acquire);
  if (block == nullptr) return {};
  return {block->bytes, block->size.load(std::memory_order_acquire)};
}

}  // namespace harness::detail
